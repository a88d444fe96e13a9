/*
 * Sends the current message to its recipient lists, resumes an earlier broadcast, or makes a test
 * send. The first two fill a request, show the send window and hand over to run_, which works on
 * its own and reports back through finished. ended then undoes what showWindow set up and tells
 * the user the result. A test send has its own SendRun and modal window and does not pass through
 * run_ or ended.
 */
#include "mail/broadcast.h"

#include "config/configuration.h"
#include "config/send_limits.h"
#include "config/server_settings.h"
#include "mail/broadcast_run.h"
#include "mail/mail_errors.h"
#include "mail/outgoing.h"
#include "mail/send_options_dialog.h"
#include "mail/send_pace.h"
#include "mail/send_texts.h"
#include "mail/send_window.h"
#include "mail/test_send_window.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"

namespace kestrom::mail {

namespace {
// The three ways a host name lookup can fail; they share one message that names the host.
bool IsHostError(int e) {
    return e == err::HostNotFound || e == err::HostNotFoundTryAgain ||
           e == err::HostNotFoundNoRecovery;
}
}  // namespace

Broadcast::Broadcast(MailContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)) {
    // One run object serves every broadcast of this object, which is why IsBusy can simply ask it.
    run_ = new BroadcastRun(c_.dbs, c_.ports.clock, makeSendRun(), this);
    connect(run_, &BroadcastRun::finished, this, &Broadcast::ended);
    // Only reported: the window and the busy state stay until finished arrives.
    connect(run_, &BroadcastRun::markFailed, this, [this](const KestromError& e) {
        ReportError(c_.ports.ui, e, QStringLiteral("GetToList()"));
    });
}

// The window works on *run_, a child that is destroyed after this body, so the window has to go
// first.
Broadcast::~Broadcast() { delete window_; }

std::unique_ptr<SendRun> Broadcast::makeSendRun() {
    return std::make_unique<SendRun>(c_.makeTransport(), c_.makeTimer);
}

bool Broadcast::IsBusy() const { return run_->isRunning(); }

void Broadcast::pointer(Pointer p) { c_.ports.ui.setPointer(c_.host.mainWindow(), p); }

void Broadcast::SendCurrentMessage() {
    // One broadcast at a time.
    if (IsBusy()) return;
    Ui& ui = c_.ports.ui;
    // The options dialog comes first when the setting is above 0. It can make test sends through
    // the callback, and leaving it without accepting drops the broadcast.
    if (config::GetShowTestSend(c_.store) > 0) {
        frmSendOpts dialog(
            c_.host.mainWindow(), c_.store, ui, c_.host.messageName(),
            [this](QWidget& owner, const QString& address) { return TestSend(owner, address); });
        if (ui.showModal(dialog) != QDialog::Accepted) {
            pointer(Pointer::Default);
            return;
        }
    }
    BroadcastRequest request;
    request.lists = c_.host.recipientLists();
    request.messageName = c_.host.messageName();
    request.limits = config::GetSendLimits(c_.store);
    // Anything but 0 means the message could not be prepared; nothing has been shown or marked
    // busy by then.
    const int status =
        PrepareSend(c_.store, c_.ports.clock, c_.ports.random,
                    {c_.host.subject(), c_.host.body(), c_.host.attachmentList()}, request.send);
    if (status != 0) {
        ShowPrepareFailure(ui, status, request.send, QStringLiteral("Send"));
        pointer(Pointer::Default);
        return;
    }
    // The window comes before the start, so that ended finds it even if the run were to finish at
    // once.
    showWindow(request.lists.isEmpty() ? QString() : request.lists.first());
    run_->start(std::move(request));
}

// The busy flag, the window and the hourglass set here are all taken back in ended, so each call
// must be followed by a start or resume of run_.
void Broadcast::showWindow(const QString& firstList) {
    c_.host.setSendBusy(true);
    window_ = new frmSend(c_.host.mainWindow(), *run_, firstList);
    window_->show();
    pointer(Pointer::Hourglass);
}

// Only the broadcast's number is handed over, with the server and limits as they are set now. The
// message open in the main window plays no part, so PrepareSend is not called and the server is
// checked here.
void Broadcast::ResumeBroadcast(qint64 broadcast, bool inDoubtToo) {
    if (IsBusy()) return;
    ResumeRequest request;
    request.broadcast = broadcast;
    request.inDoubtToo = inDoubtToo;
    request.limits = config::GetSendLimits(c_.store);
    request.send.server = config::GetOutgoingServer(c_.store);
    if (request.send.server.host.isEmpty()) {
        ShowPrepareFailure(c_.ports.ui, kNoServer, request.send, QStringLiteral("Send"));
        return;
    }
    showWindow({});
    run_->resume(std::move(request));
}

// The callback prepares the request from the message as it stands in the main window. It returns 0
// when the send may go ahead and otherwise the status of the failure.
bool Broadcast::TestSend(QWidget& owner, const QString& address) {
    frmTestSend test(
        owner, c_.ports.ui, makeSendRun(), c_.makeTimer, address, [this](SendRequest& request) {
            const int status =
                PrepareSend(c_.store, c_.ports.clock, c_.ports.random,
                            {c_.host.subject(), c_.host.body(), c_.host.attachmentList()}, request);
            if (status != 0) return status;
            // A test send counts against the relay's limits like a broadcast.
            const config::SendLimits limits = config::GetSendLimits(c_.store);
            try {
                request.pace = OpenSendPace(c_.dbs, c_.ports.clock, request.server, limits);
                request.clock = &c_.ports.clock;
            } catch (const KestromError& e) {
                // Without a pace the limits could not be kept, so the failure stops the test if
                // any limit is set. With no limits it goes ahead, leaving pace and clock unset.
                if (limits.any()) return StatusOf(e);
            }
            return 0;
        });
    return c_.ports.ui.showModal(test) == QDialog::Accepted;
}

void Broadcast::Cancel() {
    if (!IsBusy()) return;
    // Set before the cancel, so that ended sees it even when it is called from within cancel().
    quiet_ = true;
    run_->cancel();
}

void Broadcast::ended(const BroadcastOutcome& outcome) {
    if (window_) {
        // Hidden at once but deleted later, since the signal being handled may still have to reach
        // the window.
        window_->hide();
        window_->deleteLater();
        window_ = nullptr;
    }
    c_.host.setSendBusy(false);
    // Read and reset in one step; otherwise the next broadcast would end in silence too.
    const bool quiet = std::exchange(quiet_, false);
    const SendOutcome& o = outcome.send;
    const SendCounters& c = o.counters;
    Ui& ui = c_.ports.ui;
    const QString kestromSend = QStringLiteral("Kestrom Send");
    // Asked of the run, since the main window may by now hold a different message.
    const QString name = run_->messageName();
    // After Cancel() every end counts as cancelled, so even a failure shows no message.
    switch (quiet ? SendEnd::Cancelled : o.end) {
        case SendEnd::Sent:
            ui.beep();
            // A broadcast that reached nobody is no success.
            ui.messageBox(SentMessage(name, o), kestromSend,
                          c.sent == 0 ? Icon::Exclamation : Icon::Information);
            break;
        case SendEnd::Empty:
            ui.beep();
            ui.messageBox(outcome.resumed
                              ? QStringLiteral("Nobody is left to send to: the server has taken "
                                               "everyone else, and those in doubt\nwere left out.")
                              : QStringLiteral("There are no recipients to send to: the Mail Lists "
                                               "are empty, or every address\nin them has a remove "
                                               "request or was refused for good."),
                          QStringLiteral("Send"), Icon::Exclamation);
            break;
        case SendEnd::Cancelled:
            // The user stopped it: a word only when the server had answered.
            if (!quiet && c.sent + c.refusedForGood + c.refusedForNow > 0) {
                ui.beep();
                ui.messageBox(CancelledMessage(name, o), kestromSend, Icon::Information);
            }
            break;
        case SendEnd::TimedOut:
            ui.beep();
            ui.messageBox(ConnectionTimedOutMessage(), QStringLiteral("Connection timed out"),
                          Icon::Exclamation);
            break;
        case SendEnd::Failed:
            // The flags are tested before the error number because they tell where the failure
            // arose; the same number could otherwise be taken for a mail error.
            if (outcome.journalFailed) {
                ui.beep();
                ui.messageBox(JournalFailedMessage(o), QStringLiteral("Send"), Icon::Exclamation);
            } else if (outcome.listsFailed) {
                ReportError(ui, o.error, o.description, QStringLiteral("GetToList()"));
            } else if (IsHostError(o.error)) {
                ui.beep();
                ui.messageBox(HostMessage(o.host), QStringLiteral("Send"), Icon::Exclamation);
            } else if (o.error == err::MailTimedOut) {
                ui.beep();
                ui.messageBox(SendTimedOutMessage() + AcceptedBefore(o), QStringLiteral("Send"),
                              Icon::Exclamation);
            } else {
                ui.beep();
                ui.messageBox(ErrorText(o.error, o.description) + AcceptedBefore(o),
                              QStringLiteral("Mail Send Error"), Icon::Exclamation);
            }
            break;
    }
    // Reached after every end, including a silent one.
    c_.host.refreshLists();
    pointer(Pointer::Default);
}

}  // namespace kestrom::mail
