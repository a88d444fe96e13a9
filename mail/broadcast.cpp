#include "mail/broadcast.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>

#include "config/configuration.h"
#include "mail/send_options_dialog.h"
#include "mail/send_window.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

namespace {
const QChar kQuote = u'"';
bool IsHostError(int e) {
    return e == err::HostNotFound || e == err::HostNotFoundTryAgain ||
           e == err::HostNotFoundNoRecovery;
}
}  // namespace

Broadcast::Broadcast(MailContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)) {
    tmrNet = new QTimer(this);
    tmrNet->setObjectName(QStringLiteral("tmrNet"));
    tmrNet->setInterval(c_.netInterval);
    connect(tmrNet, &QTimer::timeout, this, &Broadcast::tmrNet_Timer);
    labelTimer_ = new QTimer(this);
    labelTimer_->setSingleShot(true);
    labelTimer_->setInterval(50);
    connect(labelTimer_, &QTimer::timeout, this, [this] {
        if (sendWindow) sendWindow->lblSend->setText(shownRecipient_);
    });
    transport_ = c_.makeTransport();
    mitMail = transport_.get();
    connect(mitMail, &net::MailTransport::Done, this, &Broadcast::mitMail_Done);
    connect(mitMail, &net::MailTransport::AsyncError, this, &Broadcast::mitMail_AsyncError);
    connect(mitMail, &net::MailTransport::Debug, this, &Broadcast::mitMail_Debug);
    connect(mitMail, &net::MailTransport::Progress, this, &Broadcast::mitMail_Progress);
    connect(mitMail, &net::MailTransport::Accepted, this, &Broadcast::mitMail_Accepted);
}

Broadcast::~Broadcast() {
    if (sendWindow) delete sendWindow;
}

void Broadcast::pointer(Pointer p) { c_.ports.ui.setPointer(c_.host.mainWindow(), p); }

int Broadcast::SendCurrentMessage() {
    SendState& s = c_.state;
    // One broadcast at a time.
    if (s.SendBusy) return 0;
    if (config::GetShowTestSend(c_.store) > 0) {
        s.SendConfirmed = false;
        frmSendOpts dialog(c_);
        c_.ports.ui.showModal(dialog);
    } else {
        s.SendConfirmed = true;
    }
    if (!s.SendConfirmed) {
        pointer(Pointer::Default);
        return 0;
    }
    mitMail->Reset();
    tmrNet->stop();
    s.SendBusy = true;
    c_.host.setSendBusy(true);
    accepted_ = 0;
    markFailed_ = false;
    stopped_ = false;
    file_.reset();
    Ui& ui = c_.ports.ui;
    try {
        RaiseIfFailed(GetToList());
        // Stopped while the lists were read: nothing is to be sent.
        if (stopped_) return 0;
        message_ = OutgoingMessage{};
        RaiseIfFailed(SetMessageHeader(c_.store, ui, c_.ports.clock, c_.ports.random,
                                       c_.host.subject(), message_));
        RaiseIfFailed(SetMessageBody(c_.store, c_.host.body(), message_));
        RaiseIfFailed(SetAttachments(c_.host.attachmentList(), c_.ports.random, message_));
        if (recipients_.addresses.isEmpty()) {
            unloadSendWindow();
            ui.beep();
            ui.messageBox(QStringLiteral("There are no recipients to send to: the Mail Lists are "
                                         "empty, or every address\nin them has a remove request."),
                          QStringLiteral("Send"), Icon::Exclamation);
            pointer(Pointer::Default);
            return 0;
        }
        file_ = std::make_unique<MessageFile>(message_);
        pointer(Pointer::Hourglass);
        s.MailState = kConnecting;
        NetTicks = 0;
        tmrNet->start();
        mitMail->Connect(OutgoingServer(c_.store, message_), false);
        return 0;
    } catch (const KestromError& e) {
        unloadSendWindow();
        if (e.number() == err::AlreadyExists || e.number() == kNoSenderAddress) {
            ui.beep();
            ui.messageBox(e.number() == err::AlreadyExists ? NoServerMessage() : NoSenderMessage(),
                          QStringLiteral("Send"), Icon::Exclamation);
            pointer(Pointer::Default);
            return 0;
        }
        ReportError(ui, e, QStringLiteral("Send"));
        pointer(Pointer::Default);
        return e.number();
    }
}

int Broadcast::GetToList() {
    RecipientCount = 0;
    if (sendWindow) delete sendWindow;
    sendWindow = new frmSend(c_.host.mainWindow());
    // Closing the progress window ends the broadcast; what the server
    // accepted stays marked.
    connect(sendWindow, &frmSend::closedByUser, this, &Broadcast::stop);
    const QStringList names = c_.host.recipientLists();
    sendWindow->vseSend->setText(QStringLiteral("Adding recipients from Mail List ") +
                                 (names.isEmpty() ? QString() : Trim(names.first())) +
                                 QStringLiteral(".  Please wait..."));
    sendWindow->show();
    SendLists.clear();
    recipients_ = RecipientList{};
    try {
        ToListBuilder builder(c_.dbs, names);
        Job job([&] { return builder.step(); });
        job.setProgress([&] {
            if (sendWindow) SetProgressValue(*sendWindow->pbSend, builder.bar());
        });
        listJob_ = &job;
        const auto forget = qScopeGuard([this] { listJob_ = nullptr; });
        if (!job.exec()) return 0;
        recipients_ = std::move(builder.result());
        SendLists = recipients_.lists;
        RecipientCount = static_cast<int>(recipients_.addresses.size());
        return 0;
    } catch (const KestromError& e) {
        ReportError(c_.ports.ui, e, QStringLiteral("GetToList()"));
        return StatusOf(e);
    }
}

void Broadcast::mitMail_Done() {
    SendState& s = c_.state;
    try {
        switch (s.MailState) {
            case kConnecting: {
                tmrNet->stop();
                s.MailState = kSending;
                if (sendWindow) {
                    sendWindow->vseSend->setText(QStringLiteral("Sending to ") + mitMail->host() +
                                                 QStringLiteral("..."));
                    sendWindow->pbSend->setValue(0);
                    sendWindow->PlayAnimation();
                }
                mitMail->Send({message_.fromAddr, recipients_.addresses, file_->path()});
                break;
            }
            case kSending:
                s.MailState = kClosing;
                mitMail->Close();
                break;
            case kClosing:
                if (sendWindow) sendWindow->hide();
                s.SendBusy = false;
                UpdateSentCounts();
                unloadSendWindow();
                finish();
                c_.ports.ui.beep();
                c_.ports.ui.messageBox(
                    QStringLiteral("Sent ") + kQuote + Trim(c_.host.messageName()) + kQuote +
                        QStringLiteral(" to ") + QString::number(RecipientCount) +
                        QStringLiteral(" recipients"),
                    QStringLiteral("Kestrom Send"), Icon::Information);
                c_.host.refreshLists();
                pointer(Pointer::Default);
                break;
            default:
                break;
        }
    } catch (const KestromError& e) {
        ReportError(c_.ports.ui, e, QStringLiteral("Mail_Done()"));
        mitMail->Reset();
        s.SendBusy = false;
        unloadSendWindow();
        finish();
        pointer(Pointer::Default);
    }
}

void Broadcast::mitMail_AsyncError(const KestromError& error) {
    const int e = error.number();
    if (e == err::RecipientRefused) {
        --RecipientCount;
        return;
    }
    const QString host = mitMail->host();
    tmrNet->stop();
    mitMail->Reset();
    unloadSendWindow();
    // Recipients of transactions the server took before the failure did
    // get the message: their lists record the send.
    if (accepted_ > 0) UpdateSentCounts();
    Ui& ui = c_.ports.ui;
    ui.beep();
    if (IsHostError(e)) {
        ui.messageBox(HostMessage(host), QStringLiteral("Send"), Icon::Exclamation);
    } else if (e == err::MailTimedOut) {
        ui.messageBox(QStringLiteral("Send operation timed out. This may be due to\n"
                                     "a disruption of your network connection."),
                      QStringLiteral("Send"), Icon::Exclamation);
    } else {
        ui.messageBox(ErrorText(e, error.description()), QStringLiteral("Mail Send Error"),
                      Icon::Exclamation);
    }
    c_.host.refreshLists();
    pointer(Pointer::Default);
}

void Broadcast::mitMail_Debug(const QString& line) {
    const QString a = GetRcptAddress(Trim(line));
    if (a.isEmpty() || !sendWindow) return;
    // Recipients are handed over far faster than anyone reads: the label
    // shows the latest one some twenty times a second.
    shownRecipient_ = a;
    if (!labelTimer_->isActive()) labelTimer_->start();
}

void Broadcast::mitMail_Progress(qint64, qint64) {}

void Broadcast::mitMail_Accepted(const QList<int>& recipients) {
    accepted_ += static_cast<int>(recipients.size());
    const int status = MarkSent(c_.dbs, recipients_, recipients);
    if (status != 0 && !markFailed_) {
        // The message went out all the same; the box tells once that the
        // marks are missing.
        markFailed_ = true;
        ReportError(c_.ports.ui, KestromError(status, ErrorDescription(status)),
                    QStringLiteral("GetToList()"));
    }
    if (sendWindow && !recipients_.addresses.isEmpty()) {
        SetProgressValue(*sendWindow->pbSend,
                         static_cast<int>(100.0 * accepted_ / recipients_.addresses.size()));
    }
}

void Broadcast::tmrNet_Timer() {
    if (NetTicks == 15) {
        // The timer stops before its box shows, and the connection attempt
        // is dropped so that a late Done sends nothing.
        tmrNet->stop();
        mitMail->Reset();
        unloadSendWindow();
        c_.ports.ui.beep();
        c_.ports.ui.messageBox(ConnectionTimedOutMessage(), QStringLiteral("Connection timed out"),
                               Icon::Exclamation);
        pointer(Pointer::Default);
        return;
    }
    ++NetTicks;
}

void Broadcast::Cancel() {
    if (!c_.state.SendBusy) return;
    stop();
    c_.state.SendBusy = false;
    finish();
}

void Broadcast::stop() {
    stopped_ = true;
    if (listJob_ != nullptr) listJob_->cancel();
    tmrNet->stop();
    mitMail->Reset();
    if (accepted_ > 0) UpdateSentCounts();
    unloadSendWindow();
    c_.host.refreshLists();
    pointer(Pointer::Default);
}

void Broadcast::UpdateSentCounts() { mail::UpdateSentCounts(c_.dbs, c_.ports.clock, SendLists); }

void Broadcast::unloadSendWindow() {
    if (sendWindow) {
        sendWindow->hide();
        sendWindow->deleteLater();
        sendWindow = nullptr;
    }
    file_.reset();
    QTimer::singleShot(c_.unloadPause, this, [this] {
        if (c_.state.SendBusy) {
            c_.state.SendBusy = false;
            finish();
            pointer(Pointer::Default);
        }
    });
}

void Broadcast::finish() { c_.host.setSendBusy(false); }

}  // namespace kestrom::mail
