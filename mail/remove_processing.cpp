/*
 * Deletes the requested addresses from the Mail Lists in small steps driven by a Job. RemoveRun
 * holds the requests, the lists and the position between steps, with open_ telling whether a
 * list's transaction is under way. RemoveProcessing puts the run inside a workspace batch: start
 * begins it, and a failed construction, the end of the job or the destructor ends it. After an
 * error the open list must be rolled back before the batch ends.
 */
#include "mail/remove_processing.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "database/engine.h"
#include "database/mail_lists.h"
#include "mail/mail_errors.h"
#include "platform/error_catalogue.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::mail {

// Reads requests and list names once, so those added during the run are not processed. Having no
// requests throws before any list is touched.
RemoveRun::RemoveRun(database::Databases& dbs, Ui& ui, const Clock& clock)
    : dbs_(dbs), ui_(ui), clock_(clock) {
    auto rs =
        database::Opened(dbs_.MainDb)
            .openQuery(QStringLiteral("SELECT Removes FROM Remove"),
                       database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    for (; !rs->isEOF(); rs->moveNext())
        requests_ << rs->field(QStringLiteral("Removes")).toString();
    if (requests_.isEmpty()) {
        throw KestromError(kNoRemoveRequests,
                           QCoreApplication::translate("kestrom::mail::SendTexts",
                                                       "There are no Remove Requests to process."));
    }
    for (const QString& name : database::Opened(dbs_.ListDb).tableNames()) {
        if (!database::IsSystemTable(name)) lists_ << Trim(name);
    }
}

RemoveRun::~RemoveRun() = default;

void RemoveRun::startList() {
    current_ = lists_[list_];
    pct_ = 0;
    bar_ = 0;
    request_ = 0;
    deleteSql_ = QStringLiteral("DELETE FROM ") + database::QuoteIdentifier(current_) +
                 QStringLiteral(" WHERE email_address = ?1");
    dbs_.workspace.BeginTrans();
    // Set only once BeginTrans has succeeded, so abandon does not roll back a transaction that
    // never began.
    open_ = true;
}

void RemoveRun::endList() {
    if (open_) {
        open_ = false;
        dbs_.workspace.CommitTrans();
    }
    database::SetProperties(dbs_, ui_, clock_, current_);
}

// Each list takes one step to open, one per request and one to commit. Two lists with three
// requests take ten steps, the tenth returning false; with no lists the first call returns false.
bool RemoveRun::step() {
    if (!open_) {
        if (++list_ >= lists_.size()) return false;
        startList();
        return true;
    }
    if (request_ >= requests_.size()) {
        endList();
        return list_ + 1 < lists_.size();
    }
    database::Opened(dbs_.ListDb).execute(deleteSql_, {requests_[request_]});
    const double n = static_cast<double>(requests_.size());
    // Raises the bar by at most 10 a step. With 20 requests it first moves at request_ 3 (0.1 * 20
    // = 2 < 3) and reaches 90 at the last, 19.
    if ((pct_ + 10) / 100.0 * n < static_cast<double>(request_)) {
        pct_ += 10;
        if (pct_ <= 100) bar_ = pct_;
    }
    ++request_;
    return true;
}

void RemoveRun::abandon() {
    if (!open_) return;
    open_ = false;
    dbs_.workspace.Rollback();
    database::SetProperties(dbs_, ui_, clock_, current_);
}

RemoveProcessing::RemoveProcessing(database::Databases& dbs, Ui& ui, const Clock& clock,
                                   QObject* parent)
    : QObject(parent), dbs_(dbs), ui_(ui), clock_(clock) {}

RemoveProcessing::~RemoveProcessing() {
    if (job_ == nullptr) return;
    // Disconnected before the cancel, so that a finished signal cannot run ended() on an object
    // being destroyed.
    job_->disconnect(this);
    job_->cancel();
    try {
        run_->abandon();
        dbs_.workspace.EndBatch();
    } catch (const KestromError&) {
        // Going away unfinished: the open list is rolled back or stays so.
    }
}

void RemoveProcessing::start() {
    if (job_ != nullptr) return;
    dbs_.workspace.BeginBatch();
    try {
        run_ = std::make_unique<RemoveRun>(dbs_, ui_, clock_);
    } catch (const KestromError& e) {
        dbs_.workspace.EndBatch();
        // With this object as context, Qt drops the queued call if the object is destroyed before
        // it is delivered.
        QMetaObject::invokeMethod(
            this, [this, e] { Q_EMIT finished(e.number(), e.description()); },
            Qt::QueuedConnection);
        return;
    }
    job_ = new Job([this] { return run_->step(); }, this);
    job_->setProgress([this] { Q_EMIT progress(run_->currentList(), run_->bar()); });
    connect(job_, &Job::finished, this, &RemoveProcessing::ended);
    job_->start();
}

void RemoveProcessing::ended() {
    std::exception_ptr error = job_->error();
    // This slot runs from the job's own signal, so the job is deleted later, from the event loop.
    job_->deleteLater();
    job_ = nullptr;
    // The first error is the one reported; a failure while cleaning up counts only if the run
    // itself had none. Call it only inside a catch block, where current_exception has a value.
    const auto keepFirst = [&error] {
        if (!error) error = std::current_exception();
    };
    if (error) {
        try {
            run_->abandon();
        } catch (...) {
            keepFirst();
        }
    }
    try {
        dbs_.workspace.EndBatch();
    } catch (...) {
        keepFirst();
    }
    // Run and job are both gone before finished is emitted, so a slot sees isRunning() false and
    // can start again.
    run_.reset();
    int number = 0;
    QString description;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const KestromError& e) {
        number = e.number();
        description = e.description();
    } catch (const std::exception& e) {
        number = err::EngineError;
        description = QString::fromLocal8Bit(e.what());
    }
    Q_EMIT finished(number, description);
}

}  // namespace kestrom::mail
