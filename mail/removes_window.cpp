/*
 * Shows a modal progress window while the remove requests are processed, then reports how the run
 * ended. ProcessRemoveRequests turns the user away if a list is held, otherwise it opens the
 * window, whose timer starts the run. Progress signals update the list name and the bar, and the
 * finished signal leads to ended, which closes the window.
 */
#include "mail/removes_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "mail/mail_errors.h"
#include "mail/remove_processing.h"
#include "platform/error_report.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

frmRemoves::frmRemoves(database::Databases& dbs, Ports ports, QWidget* owner, int startDelayMs)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      ports_(ports) {
    setObjectName(QStringLiteral("frmRemoves"));
    setWindowTitle(tr("Processing Remove Requests..."));
    setModal(true);
    setCursor(Qt::WaitCursor);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/filecopy.gif")));
    lblRemove[0] = new QLabel(tr("Mail List name:  "), this);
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
    // Takes the larger of the set size and what the layout needs, so longer translated texts still
    // fit.
    setFixedSize(QSize(Twips(5600), Twips(1500)).expandedTo(minimumSizeHint()));
    CentreOver(*this, owner);

    // A child of the window, so Qt deletes the run along with it.
    run_ = new RemoveProcessing(dbs, ports_.ui, ports_.clock, this);
    connect(run_, &RemoveProcessing::progress, this, [this](const QString& list, int bar) {
        lblRemove[1]->setText(list);
        SetProgressValue(*pbRemove, bar);
        ports_.ui.setPointer(this, Pointer::Hourglass);
    });
    connect(run_, &RemoveProcessing::finished, this, &frmRemoves::ended);
    tmrRemove = new QTimer(this);
    tmrRemove->setObjectName(QStringLiteral("tmrRemove"));
    tmrRemove->setInterval(startDelayMs);
    connect(tmrRemove, &QTimer::timeout, this, &frmRemoves::tmrRemove_Timer);
    tmrRemove->start();
}

void frmRemoves::tmrRemove_Timer() {
    // The timer repeats by default; stopping it first keeps it to a single start.
    tmrRemove->stop();
    run_->start();
}

// An empty request table gets an information box, another error a report, and 0 closes the window
// without a message.
void frmRemoves::ended(int error, const QString& description) {
    Ui& ui = ports_.ui;
    if (error == kNoRemoveRequests) {
        ui.beep();
        ui.messageBox(description, tr("Process Remove Requests"), Icon::Information);
    } else if (error != 0) {
        ReportError(ui, error, description, QStringLiteral("DoRemoves()"));
    }
    ui.setPointer(this, Pointer::Default);
    // Calls done directly because reject is overridden to do nothing. The result is Accepted after
    // an error too, so it does not tell the caller whether the run succeeded.
    done(QDialog::Accepted);
}

void ProcessRemoveRequests(database::Databases& dbs, Ports ports, QWidget* mainWindow,
                           int startDelayMs) {
    // An import or a broadcast is reading or writing its lists.
    if (database::AnyListHeld(dbs)) {
        ports.ui.beep();
        ports.ui.messageBox(frmRemoves::tr("Remove requests cannot be processed while a Mail List "
                                           "is being imported or sent to.\nWait until the "
                                           "import or the broadcast has ended, then try again."),
                            frmRemoves::tr("Process Remove Requests"), Icon::Exclamation);
        return;
    }
    // The window lives on the stack, so this relies on showModal returning only after the window
    // has closed.
    frmRemoves window(dbs, ports, mainWindow, startDelayMs);
    ports.ui.showModal(window);
}

}  // namespace kestrom::mail
