#include "mail/removes_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "mail/remove_processing.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

frmRemoves::frmRemoves(database::Databases& dbs, Ports ports, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      dbs_(dbs),
      ports_(ports) {
    setObjectName(QStringLiteral("frmRemoves"));
    setWindowTitle(QStringLiteral("Processing Remove Requests..."));
    setModal(true);
    setCursor(Qt::WaitCursor);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/filecopy.gif")));
    lblRemove[0] = new QLabel(QStringLiteral("Mail List name:  "), this);
    lblRemove[0]->setObjectName(QStringLiteral("lblRemove(0)"));
    lblRemove[1] = new QLabel(this);
    lblRemove[1]->setObjectName(QStringLiteral("lblRemove(1)"));
    pbRemove = new QProgressBar(this);
    pbRemove->setObjectName(QStringLiteral("pbRemove"));
    pbRemove->setRange(0, 100);
    pbRemove->setValue(0);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1);
    grid->addWidget(lblRemove[0], 0, 1);
    grid->addWidget(lblRemove[1], 0, 2);
    grid->addWidget(pbRemove, 1, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    setFixedSize(QSize(Twips(5600), Twips(1500)).expandedTo(minimumSizeHint()));
    CentreOver(*this, owner);
    tmrRemove = new QTimer(this);
    tmrRemove->setObjectName(QStringLiteral("tmrRemove"));
    tmrRemove->setInterval(250);
    connect(tmrRemove, &QTimer::timeout, this, &frmRemoves::tmrRemove_Timer);
    tmrRemove->start();
}

void frmRemoves::tmrRemove_Timer() {
    tmrRemove->stop();
    DoRemoves(dbs_, ports_.ui, ports_.clock, [this](const QString& list, int bar) {
        lblRemove[1]->setText(list);
        SetProgressValue(*pbRemove, bar);
        ports_.ui.setPointer(this, Pointer::Hourglass);
    });
    ports_.ui.setPointer(this, Pointer::Default);
    done(QDialog::Accepted);
}

void ProcessRemoveRequests(database::Databases& dbs, Ports ports, QWidget* mainWindow,
                           int startDelayMs) {
    frmRemoves window(dbs, ports, mainWindow);
    window.tmrRemove->setInterval(startDelayMs);
    ports.ui.showModal(window);
}

}  // namespace kestrom::mail
