#include "mail/test_send_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "pictures/pictures.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

frmTestSend::frmTestSend(MailContext& context, QWidget& owner, QString address)
    : QDialog(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      c_(context),
      address_(std::move(address)) {
    setObjectName(QStringLiteral("frmTestSend"));
    setWindowTitle(QStringLiteral("Send..."));
    setModal(true);
    setCursor(Qt::WaitCursor);
    imgSend = new QLabel(this);
    imgSend->setObjectName(QStringLiteral("imgSend"));
    imgSend->setPixmap(pictures::Pixmap(QStringLiteral("send"), QSize(48, 48)));
    vseSend = new QLabel(this);
    vseSend->setObjectName(QStringLiteral("vseSend"));
    pbSend = new QProgressBar(this);
    pbSend->setObjectName(QStringLiteral("pbSend"));
    pbSend->setRange(0, 100);
    pbSend->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(imgSend, 0, Qt::AlignCenter);
    layout->addWidget(vseSend);
    layout->addWidget(pbSend);
    setFixedSize(QSize(Twips(4800), Twips(2000)).expandedTo(minimumSizeHint()));
    CentreOver(*this, &owner);

    transport_ = c_.makeTransport();
    mitMail = transport_.get();
    connect(mitMail, &net::MailTransport::Done, this, &frmTestSend::mitMail_Done);
    connect(mitMail, &net::MailTransport::AsyncError, this, &frmTestSend::mitMail_AsyncError);
    connect(mitMail, &net::MailTransport::Progress, this, &frmTestSend::mitMail_Progress);

    tmrNet = new QTimer(this);
    tmrNet->setObjectName(QStringLiteral("tmrNet"));
    tmrNet->setInterval(c_.netInterval);
    connect(tmrNet, &QTimer::timeout, this, &frmTestSend::tmrNet_Timer);
    tmrNet->start();
}

frmTestSend::~frmTestSend() {
    // Late signals of the transport die with the window.
    tmrNet->stop();
    if (mitMail != nullptr) mitMail->Reset();
}

void frmTestSend::tmrNet_Timer() {
    if (ticks_ == 2 && start_) {
        start_ = false;
        tmrNet->stop();
        c_.ports.ui.setPointer(this, Pointer::Hourglass);
        SetTestSend();
        return;
    }
    if (ticks_ == 15) {
        tmrNet->stop();
        mitMail->Reset();
        c_.ports.ui.beep();
        c_.ports.ui.messageBox(ConnectionTimedOutMessage(), QStringLiteral("Connection timed out"),
                               Icon::Exclamation);
        c_.state.TestSendOk = false;
        unload();
        return;
    }
    ++ticks_;
}

void frmTestSend::SetTestSend() {
    Ui& ui = c_.ports.ui;
    try {
        mitMail->Reset();
        message_ = OutgoingMessage{};
        RaiseIfFailed(SetMessageHeader(c_.store, ui, c_.ports.clock, c_.ports.random,
                                       c_.host.subject(), message_));
        RaiseIfFailed(SetMessageBody(c_.store, c_.host.body(), message_));
        RaiseIfFailed(SetAttachments(c_.host.attachmentList(), c_.ports.random, message_));
        file_ = std::make_unique<MessageFile>(message_);
        c_.state.MailState = kConnecting;
        tmrNet->start();
        mitMail->Connect(OutgoingServer(c_.store, message_), false);
    } catch (const KestromError& e) {
        const int n = e.number();
        if (n == err::AlreadyExists || n == kNoSenderAddress) {
            ui.beep();
            ui.messageBox(n == err::AlreadyExists ? NoServerMessage() : NoSenderMessage(),
                          QStringLiteral("SetTestSend()"), Icon::Exclamation);
        } else {
            ReportError(ui, e, QStringLiteral("SetTestSend()"));
        }
        c_.state.TestSendOk = false;
        unload();
    }
}

void frmTestSend::mitMail_Done() {
    switch (c_.state.MailState) {
        case kConnecting:
            tmrNet->stop();
            c_.state.MailState = kSending;
            mitMail->Send({message_.fromAddr, {address_}, file_->path()});
            return;
        case kSending:
            c_.state.MailState = kClosing;
            mitMail->Close();
            return;
        case kClosing:
            c_.state.TestSendOk = true;
            unload();
            return;
        default:
            return;
    }
}

void frmTestSend::mitMail_AsyncError(const KestromError& error) {
    tmrNet->stop();
    mitMail->Reset();
    Ui& ui = c_.ports.ui;
    ui.beep();
    const int n = error.number();
    if (n == err::HostNotFound || n == err::HostNotFoundTryAgain ||
        n == err::HostNotFoundNoRecovery) {
        ui.messageBox(HostMessage(mitMail->host().isEmpty() ? message_.host : mitMail->host()),
                      QStringLiteral("Kestrom Send"), Icon::Exclamation);
    } else {
        ui.messageBox(ErrorText(n, error.description()), QStringLiteral("Mail Async Error"),
                      Icon::Exclamation);
    }
    c_.state.TestSendOk = false;
    unload();
}

void frmTestSend::mitMail_Progress(qint64 done, qint64 total) {
    // Nothing is known of the share before the total is.
    const int percent =
        total > 0 ? static_cast<int>(std::lround(100.0 * static_cast<double>(done) / total)) : 0;
    if (c_.state.MailState == kSending) SetProgressValue(*pbSend, percent);
}

void frmTestSend::reject() {
    c_.state.TestSendOk = false;
    unload();
}

void frmTestSend::unload() {
    tmrNet->stop();
    mitMail->Reset();
    file_.reset();
    c_.ports.ui.setPointer(this, Pointer::Default);
    done(QDialog::Rejected);
}

}  // namespace kestrom::mail
