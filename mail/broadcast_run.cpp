#include "mail/broadcast_run.h"

#include <QMetaObject>

#include "platform/error_catalogue.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"

namespace kestrom::mail {

namespace {
BroadcastOutcome ListsFailed(const KestromError& e) {
    BroadcastOutcome o;
    o.listsFailed = true;
    o.send.end = SendEnd::Failed;
    o.send.error = e.number();
    o.send.description = e.description();
    return o;
}
}  // namespace

BroadcastRun::BroadcastRun(database::Databases& dbs, const Clock& clock,
                           std::unique_ptr<SendRun> send, QObject* parent)
    : QObject(parent), dbs_(dbs), clock_(clock), send_(std::move(send)) {
    send_->setParent(this);
    connect(send_.get(), &SendRun::accepted, this, &BroadcastRun::onAccepted);
    connect(send_.get(), &SendRun::finished, this, &BroadcastRun::onSent);
}

BroadcastRun::~BroadcastRun() {
    stopReading();
    if (running_) {
        for (const QString& name : request_.lists) database::ReleaseList(dbs_, name, database::ListUse::Broadcast);
    }
}

void BroadcastRun::start(BroadcastRequest request) {
    if (running_) return;
    running_ = true;
    marksFailed_ = false;
    request_ = std::move(request);
    recipients_ = RecipientList{};
    // Rename and delete of these lists are refused until the end.
    for (const QString& name : request_.lists) database::HoldList(dbs_, name, database::ListUse::Broadcast);
    try {
        builder_ = std::make_unique<ToListBuilder>(dbs_, request_.lists);
    } catch (const KestromError& e) {
        QMetaObject::invokeMethod(
            this, [this, o = ListsFailed(e)] { finish(o); }, Qt::QueuedConnection);
        return;
    }
    job_ = new Job([this] { return builder_->step(); }, this);
    job_->setProgress([this] { Q_EMIT readingList(builder_->currentList(), builder_->bar()); });
    connect(job_, &Job::finished, this, &BroadcastRun::listsRead);
    job_->start();
}

void BroadcastRun::stopReading() {
    if (job_ == nullptr) return;
    // The job may still end its slice: it reports to nobody.
    job_->disconnect(this);
    job_->setProgress({});
    job_->cancel();
    job_->deleteLater();
    job_ = nullptr;
}

void BroadcastRun::listsRead() {
    const std::exception_ptr error = job_->error();
    stopReading();
    try {
        if (error) std::rethrow_exception(error);
    } catch (const KestromError& e) {
        finish(ListsFailed(e));
        return;
    } catch (const std::exception& e) {
        finish(ListsFailed(KestromError(err::EngineError, QString::fromLocal8Bit(e.what()))));
        return;
    }
    recipients_ = std::move(builder_->result());
    builder_.reset();
    SendRequest send = request_.send;
    send.recipients = recipients_.addresses;
    send_->start(std::move(send));
}

void BroadcastRun::onAccepted(const QList<int>& recipients) {
    const int status = MarkSent(dbs_, recipients_, recipients);
    if (status != 0 && !marksFailed_) {
        marksFailed_ = true;
        Q_EMIT markFailed(KestromError(status, ErrorDescription(status)));
    }
    Q_EMIT sentShare(send_->counters().sent, send_->counters().recipients);
}

void BroadcastRun::onSent(const SendOutcome& outcome) {
    // Lists whose recipients the server took record the send.
    if (outcome.end == SendEnd::Sent || outcome.counters.sent > 0) {
        UpdateSentCounts(dbs_, clock_, recipients_.lists);
    }
    BroadcastOutcome o;
    o.send = outcome;
    finish(o);
}

void BroadcastRun::cancel() {
    if (!running_) return;
    if (send_->isRunning()) {
        send_->cancel();
        return;
    }
    stopReading();
    builder_.reset();
    BroadcastOutcome o;
    o.send.end = SendEnd::Cancelled;
    finish(o);
}

void BroadcastRun::finish(const BroadcastOutcome& outcome) {
    if (!running_) return;
    running_ = false;
    builder_.reset();
    for (const QString& name : request_.lists) database::ReleaseList(dbs_, name, database::ListUse::Broadcast);
    Q_EMIT finished(outcome);
}

}  // namespace kestrom::mail
