#pragma once

#include <QDialog>
#include <array>

#include "database/list_database.h"
#include "platform/ports.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrom::mail {

class RemoveProcessing;

// Shows the progress of remove processing; its timer starts the run once
// the window has painted, and the window closes when the run has ended,
// after the box that says why it ended early.
class frmRemoves : public QDialog {
    Q_OBJECT

public:
    frmRemoves(database::Databases& dbs, Ports ports, QWidget* owner, int startDelayMs);

protected:
    // No control box: the run ends the window, nothing else.
    void reject() override {}

private:
    void tmrRemove_Timer();
    void ended(int error, const QString& description);

    Ports ports_;
    RemoveProcessing* run_ = nullptr;
    QLabel* Image1 = nullptr;
    std::array<QLabel*, 2> lblRemove{};
    QProgressBar* pbRemove = nullptr;
    QTimer* tmrRemove = nullptr;
};

// The List Manager's "&Process remove requests"; refused while an import
// or a broadcast holds a Mail List.
void ProcessRemoveRequests(database::Databases& dbs, Ports ports, QWidget* mainWindow,
                           int startDelayMs = 250);

}  // namespace kestrom::mail
