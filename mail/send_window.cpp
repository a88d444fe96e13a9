#include "mail/send_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/window_helpers.h"

namespace kestrom::mail {

frmSend::frmSend(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSend"));
    setWindowTitle(QStringLiteral("Send"));
    setCursor(Qt::WaitCursor);
    vseSend = new QLabel(this);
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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vseSend);
    layout->addWidget(lblSend);
    layout->addWidget(anim1);
    layout->addWidget(pbSend);
    setFixedSize(QSize(Twips(5400), Twips(2200)).expandedTo(minimumSizeHint()));
    CentreOver(*this, owner);
}

void frmSend::PlayAnimation() {
    anim1->show();
    movie_->start();
}

void frmSend::closeEvent(QCloseEvent* event) {
    event->ignore();
    Q_EMIT closedByUser();
}

}  // namespace kestrom::mail
