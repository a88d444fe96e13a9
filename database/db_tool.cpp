/*
 * Shows a small modal window, waits for one timer tick so that it can paint, then runs the
 * database maintenance on the same thread and closes itself. The constructor ends in Form_Load,
 * which starts the timer; the tick leads to DoDbOperation, which moves the progress bar, reports
 * success or failure and calls done. Since reject does nothing, done is how the window ends.
 */
#include "database/db_tool.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::database {

frmDBTool::frmDBTool(Databases& dbs, int DbOperation, Ui& ui, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      dbs_(dbs),
      DbOperation_(DbOperation),
      ui_(ui) {
    setObjectName(QStringLiteral("frmDBTool"));
    setWindowTitle(tr("Database Tool"));
    setModal(true);

    lblDB = new QLabel(this);
    lblDB->setObjectName(QStringLiteral("lblDB"));
    pbDB = new QProgressBar(this);
    pbDB->setObjectName(QStringLiteral("pbDB"));
    pbDB->setRange(0, 100);
    pbDB->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDB);
    layout->addWidget(pbDB);

    tmrDB = new QTimer(this);
    tmrDB->setObjectName(QStringLiteral("tmrDB"));
    tmrDB->setInterval(250);
    connect(tmrDB, &QTimer::timeout, this, &frmDBTool::tmrDB_Timer);

    Form_Load(mainWindow);
}

void frmDBTool::Form_Load(QWidget* mainWindow) {
    lblDB->setText(DbOperation_ == kCompact ? tr("Compacting Lists Database.  Please wait...")
                                            : tr("Repairing Lists Database.  Please wait..."));
    // The size is fixed before centring, which needs the final measures.
    FixSizeGrowing(*this, Twips(5400), Twips(1500));
    CentreOver(*this, mainWindow);
    ui_.setPointer(this, Pointer::Hourglass);
    tmrDB->start();
}

void frmDBTool::tmrDB_Timer() { DoDbOperation(); }

void frmDBTool::DoDbOperation() {
    // Stopped first, so the operation runs once however long it takes.
    tmrDB->stop();
    ui_.setPointer(this, Pointer::Hourglass);
    try {
        RaiseIfFailed(RunDbMaintenance(dbs_, DbOperation_, [this](int value) {
            SetProgressValue(*pbDB, value);
            // No event loop turns during the maintenance, so the bar must be painted at once; a
            // mere update() would wait until the work is over.
            pbDB->repaint();
        }));
        hide();
        ui_.beep();
        ui_.messageBox(DbOperation_ == kCompact ? tr("Lists Database compacted successfully")
                                                : tr("Lists Database repaired successfully"),
                       tr("Database Tool"), Icon::Information);
    } catch (const KestromError& e) {
        // A database held open elsewhere is something the user can put right, so it gets advice in
        // place of the general error report.
        if (e.number() == err::OpenedExclusively) {
            ui_.beep();
            ui_.messageBox(tr("The database is already in use by another application.\n"
                              "Make sure the database is closed, then try again."),
                           tr("Database Tool"), Icon::Critical);
        } else {
            ReportError(ui_, e, QStringLiteral("DoDbOperation()"), Icon::Critical);
        }
    }
    ui_.setPointer(this, Pointer::Default);
    // Accepted is the result after a failure too; the caller cannot tell the outcome from it.
    done(QDialog::Accepted);
}

// The window has no control box: neither Escape nor the window manager
// closes it while the operation is pending.
void frmDBTool::reject() {}

// Refuses to close while the tick is still to come, as the operation would otherwise be dropped
// unnoticed.
void frmDBTool::closeEvent(QCloseEvent* event) {
    if (tmrDB->isActive()) event->ignore();
}

}  // namespace kestrom::database
