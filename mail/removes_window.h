#pragma once

#include <QDialog>
#include <array>

#include "database/list_database.h"
#include "platform/ports.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrom::mail {

// Shows the progress of remove processing; its timer starts the run once
// the window has painted, and the window closes when the run has ended.
class frmRemoves : public QDialog {
    Q_OBJECT

public:
    frmRemoves(database::Databases& dbs, Ports ports, QWidget* owner);

    QLabel* Image1 = nullptr;
    std::array<QLabel*, 2> lblRemove{};
    QProgressBar* pbRemove = nullptr;
    QTimer* tmrRemove = nullptr;

    void tmrRemove_Timer();

protected:
    // No control box: the run ends the window, nothing else.
    void reject() override {}

private:
    database::Databases& dbs_;
    Ports ports_;
};

// The List Manager's "&Process remove requests".
void ProcessRemoveRequests(database::Databases& dbs, Ports ports, QWidget* mainWindow,
                           int startDelayMs = 250);

}  // namespace kestrom::mail
