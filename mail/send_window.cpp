/*
 * Shows a running broadcast and passes the user's wish to stop back to it. The constructor builds
 * the widgets and connects them to two sources: the BroadcastRun, for the lists being read and the
 * share sent, and its SendRun, for the state, the current recipient and the waits. Those signals
 * feed the captions, the bar and the animation; in the other direction goes cancel. The run is
 * held by reference and must outlive the window.
 */
#include "mail/send_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "mail/broadcast_run.h"
#include "platform/text.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

namespace {
QString ReadingCaption(const QString& list) {
    return QStringLiteral("Adding recipients from Mail List ") + Trim(list) +
           QStringLiteral(".  Please wait...");
}

QString Duration(qint64 seconds) {
    // Hours appear only when there are some, and minutes are padded to two digits only behind
    // them: 65 seconds give "1:05", 3725 give "1:02:05".
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString ms =
        QStringLiteral("%1:%2").arg(m, h > 0 ? 2 : 1, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return h > 0 ? QString::number(h) + u':' + ms : ms;
}
}  // namespace

frmSend::frmSend(QWidget* owner, BroadcastRun& run, const QString& firstList)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      run_(run) {
    setObjectName(QStringLiteral("frmSend"));
    setWindowTitle(QStringLiteral("Send"));
    setCursor(Qt::WaitCursor);
    vseSend = new QLabel(ReadingCaption(firstList), this);
    vseSend->setObjectName(QStringLiteral("vseSend"));
    vseSend->setWordWrap(true);
    lblSend = new QLabel(this);
    lblSend->setObjectName(QStringLiteral("lblSend"));
    anim1 = new QLabel(this);
    anim1->setObjectName(QStringLiteral("anim1"));
    anim1->setAlignment(Qt::AlignCenter);
    anim1->hide();
    movie_ = new QMovie(QStringLiteral(":/pictures/filecopy.gif"), QByteArray(), this);
    anim1->setMovie(movie_);
    pbSend = new QProgressBar(this);
    pbSend->setObjectName(QStringLiteral("pbSend"));
    pbSend->setRange(0, 100);
    pbSend->setValue(0);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // The window carries the wait cursor; the arrow shows that the button can still be used.
    cmdCancel->setCursor(Qt::ArrowCursor);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSend::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vseSend);
    layout->addWidget(lblSend);
    layout->addWidget(anim1);
    layout->addWidget(pbSend);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // Measured once the layout holds the widgets, so that the hint covers them and the fixed size
    // grows where they need more than the twips give.
    setFixedSize(QSize(Twips(5400), Twips(2200)).expandedTo(minimumSizeHint()));
    CentreOver(*this, owner);

    // Recipients are handed over far faster than anyone reads: the label
    // shows the latest one some twenty times a second.
    labelTimer_ = new QTimer(this);
    // showRecipient starts it again when an address comes, so it does not run while nothing is
    // handed over.
    labelTimer_->setSingleShot(true);
    labelTimer_->setInterval(50);
    connect(labelTimer_, &QTimer::timeout, this, [this] { lblSend->setText(shownRecipient_); });

    connect(&run_, &BroadcastRun::readingList, this, [this](const QString& list, int bar) {
        vseSend->setText(ReadingCaption(list));
        SetProgressValue(*pbSend, bar);
    });
    connect(&run_, &BroadcastRun::sentShare, this, [this](int sent, int recipients) {
        // An empty broadcast has no share to divide out. The cast drops the fraction: 3 of 8 gives
        // 37.
        if (recipients > 0) SetProgressValue(*pbSend, static_cast<int>(100.0 * sent / recipients));
    });
    connect(&run_.send(), &SendRun::stateChanged, this, &frmSend::showState);
    connect(&run_.send(), &SendRun::recipientShown, this, &frmSend::showRecipient);
    connect(&run_.send(), &SendRun::waiting, this, &frmSend::showWait);
}

void frmSend::showState(MailState state) {
    // Other states leave the window as it is; a wait gets its caption from showWait.
    if (state != MailState::Sending) return;
    vseSend->setText(QStringLiteral("Sending to ") + run_.send().host() + QStringLiteral("..."));
    // After a wait the bar goes on where it was.
    if (!std::exchange(sent_, true)) pbSend->setValue(0);
    anim1->show();
    movie_->start();
}

void frmSend::showWait(const SendWait& wait) {
    const QString why =
        wait.reason == SendWait::Reason::Limit
            ? QStringLiteral("Waiting for the sending limits of ") + run_.send().host()
            : QStringLiteral("Waiting to try the deferred recipients again");
    vseSend->setText(why + QStringLiteral(": ") + Duration(wait.secondsLeft) +
                     QStringLiteral(" left.\nExpected end: ") +
                     QLocale().toString(wait.expectedEnd, QLocale::ShortFormat) +
                     QStringLiteral("."));
    // showState starts the animation again when sending goes on.
    movie_->stop();
    anim1->hide();
}

void frmSend::showRecipient(const QString& address) {
    // Addresses that come while the timer runs replace one another here. The timer is not
    // restarted for them: that would push its end back each time, and the label would stand still
    // as long as they came faster than every 50 ms.
    shownRecipient_ = address;
    if (!labelTimer_->isActive()) labelTimer_->start();
}

// The base class's reject is not called, so this does not by itself hide the dialog or set its
// result.
void frmSend::reject() { run_.cancel(); }

void frmSend::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps the window open; the close box only stops the run, as Cancel does.
    event->ignore();
    run_.cancel();
}

}  // namespace kestrom::mail
