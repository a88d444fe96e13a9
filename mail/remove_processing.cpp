#include "mail/remove_processing.h"

#include "database/engine.h"
#include "database/mail_lists.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::mail {

RemoveRun::RemoveRun(database::Databases& dbs, Ui& ui, const Clock& clock)
    : dbs_(dbs), ui_(ui), clock_(clock) {
    auto rs =
        database::Opened(dbs_.MainDb)
            .openQuery(QStringLiteral("SELECT Removes FROM Remove"),
                       database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    for (; !rs->isEOF(); rs->moveNext())
        requests_ << rs->field(QStringLiteral("Removes")).toString();
    if (requests_.isEmpty()) Raise(err::AlreadyExists);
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
    open_ = true;
}

void RemoveRun::endList() {
    if (open_) {
        open_ = false;
        dbs_.workspace.CommitTrans();
    }
    database::SetProperties(dbs_, ui_, clock_, current_);
}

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

void DoRemoves(database::Databases& dbs, Ui& ui, const Clock& clock,
               const std::function<void(const QString& list, int bar)>& progress) {
    std::unique_ptr<RemoveRun> run;
    try {
        database::Workspace::Batch batch(dbs.workspace);
        run = std::make_unique<RemoveRun>(dbs, ui, clock);
        Job job([&] { return run->step(); });
        job.setProgress([&] { progress(run->currentList(), run->bar()); });
        try {
            job.exec();
        } catch (const KestromError&) {
            run->abandon();
            dbs.workspace.EndBatch();
            throw;
        }
        dbs.workspace.EndBatch();
    } catch (const KestromError& e) {
        if (e.number() == err::AlreadyExists) {
            ui.beep();
            ui.messageBox(QStringLiteral("There are no Remove Requests to process."),
                          QStringLiteral("Process Remove Requests"), Icon::Information);
            return;
        }
        ReportError(ui, e, QStringLiteral("DoRemoves()"));
    }
}

}  // namespace kestrom::mail
