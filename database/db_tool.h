#pragma once

#include <QDialog>

#include "database/list_database.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrom {
class Ui;
}

namespace kestrom::database {

// The Database Tool: a modal progress window that compacts or repairs both
// database files once it has painted.
class frmDBTool : public QDialog {
    Q_OBJECT

public:
    frmDBTool(Databases& dbs, int DbOperation, Ui& ui, QWidget* mainWindow);

    QLabel* lblDB;
    QProgressBar* pbDB;
    QTimer* tmrDB;

public Q_SLOTS:
    void tmrDB_Timer();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load(QWidget* mainWindow);
    void DoDbOperation();

    Databases& dbs_;
    int DbOperation_;
    Ui& ui_;
};

}  // namespace kestrom::database
