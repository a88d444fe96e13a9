/*
 * Runs one test send behind a modal dialog. A one-second timer first gives the window time to
 * appear, then tmrNet_Timer calls SetTestSend, which has the caller's prepare function fill the
 * request and starts the run. The run's progress and waiting signals drive the bar and the
 * caption, and its finished signal reaches ended, which chooses the box to show. Success, failure
 * and giving up meet in unload, which sets the dialog's result.
 */
#include "mail/test_send_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

#include "mail/outgoing.h"
#include "mail/send_run.h"
#include "mail/send_texts.h"
#include "pictures/pictures.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

frmTestSend::frmTestSend(QWidget& owner, Ui& ui, std::unique_ptr<SendRun> run,
                         const MakeTimer& timers, QString address,
                         std::function<int(SendRequest&)> prepare)
    : QDialog(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(ui),
      run_(std::move(run)),
      tmrNet_(timers(QStringLiteral("tmrNet"), std::chrono::milliseconds(1000))),
      address_(std::move(address)),
      prepare_(std::move(prepare)) {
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

    connect(run_.get(), &SendRun::finished, this, &frmTestSend::ended);
    connect(run_.get(), &SendRun::progress, this, [this](qint64 done, qint64 total) {
        // Nothing is known of the share before the total is.
        if (total <= 0 || run_->state() != MailState::Sending) return;
        // Rounded to the nearest whole percent, so 200 of 300 bytes show as 67.
        SetProgressValue(*pbSend, static_cast<int>(std::lround(100.0 * static_cast<double>(done) /
                                                               static_cast<double>(total))));
    });
    // A test send waits for the relay's limits like a broadcast.
    connect(run_.get(), &SendRun::waiting, this, [this](const SendWait& wait) {
        vseSend->setText(QStringLiteral("Waiting for the sending limits of ") + run_->host() +
                         QStringLiteral(": ") + QString::number(wait.secondsLeft) +
                         QStringLiteral(" s left."));
    });
    // The timer has a parent and a unique_ptr. The member is destroyed before the QObject base
    // deletes its children, and a deleted child leaves its parent's list, so it is deleted once.
    tmrNet_->setParent(this);
    connect(tmrNet_.get(), &RunTimer::timeout, this, &frmTestSend::tmrNet_Timer);
    tmrNet_->start();
}

frmTestSend::~frmTestSend() {
    // Late signals of the run die with the window.
    tmrNet_->stop();
    // run_ is destroyed after this body; without the disconnect, a signal it sent then could reach
    // a window already half gone.
    run_->disconnect(this);
}

// The test starts on the third tick, once the window has shown itself; the
// run's own watchdog takes over from there.
void frmTestSend::tmrNet_Timer() {
    // ticks_ is 2 after two ticks, so the third, about three seconds after the constructor, starts
    // the test.
    if (ticks_ == 2 && start_) {
        // Both are settled before SetTestSend, which may show a box: the event loop of a box would
        // let further ticks in.
        start_ = false;
        tmrNet_->stop();
        ui_.setPointer(this, Pointer::Hourglass);
        SetTestSend();
        return;
    }
    ++ticks_;
}

void frmTestSend::SetTestSend() {
    SendRequest request;
    const int status = prepare_(request);
    // Without a usable request the run is not started, so ended will not be called and the window
    // has to be closed here.
    if (status != 0) {
        ShowPrepareFailure(ui_, status, request, QStringLiteral("SetTestSend()"));
        unload(false);
        return;
    }
    // Set after prepare_, so that these two hold whatever it put there.
    request.recipients = {address_};
    request.timeoutTicks = 14;
    run_->start(std::move(request));
}

void frmTestSend::ended(const SendOutcome& o) {
    const auto box = [this](const QString& text, const QString& title) {
        ui_.beep();
        ui_.messageBox(text, title, Icon::Exclamation);
    };
    // This signal comes from inside reject's call of cancel, and reject unloads the window itself
    // once that returns.
    if (o.end == SendEnd::Cancelled) return;
    if (o.end == SendEnd::Sent && o.counters.sent == 1) {
        unload(true);
        return;
    }
    // A refusal for good is reported in preference to one for now.
    const std::vector<Refusal>& refused =
        o.refusedForGood.empty() ? o.refusedForNow : o.refusedForGood;
    // Asked before the way the run ended, because a run whose recipient was refused can still end
    // as Sent.
    if (o.counters.sent == 0 && !refused.empty()) {
        box(ErrorText(err::RecipientRefused,
                      refused.front().address + QStringLiteral(": ") + refused.front().reply),
            QStringLiteral("Mail Async Error"));
    } else if (o.end == SendEnd::TimedOut) {
        box(ConnectionTimedOutMessage(), QStringLiteral("Connection timed out"));
    } else if (o.error == err::HostNotFound || o.error == err::HostNotFoundTryAgain ||
               o.error == err::HostNotFoundNoRecovery) {
        box(HostMessage(o.host), QStringLiteral("Kestrom Send"));
    } else {
        box(ErrorText(o.error, o.description), QStringLiteral("Mail Async Error"));
    }
    unload(false);
}

void frmTestSend::reject() {
    run_->cancel();
    unload(false);
}

void frmTestSend::unload(bool sent) {
    // A window given up before the third tick would otherwise start its test after closing.
    tmrNet_->stop();
    ui_.setPointer(this, Pointer::Default);
    // done is used because reject, as overridden here, would cancel the run and come back to
    // unload.
    done(sent ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace kestrom::mail
