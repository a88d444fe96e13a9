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

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    void tmrDB_Timer();

private:
    void Form_Load(QWidget* mainWindow);
    void DoDbOperation();

    QLabel* lblDB = nullptr;
    QProgressBar* pbDB = nullptr;
    QTimer* tmrDB = nullptr;
    Databases& dbs_;
    int DbOperation_;
    Ui& ui_;
};

}  // namespace kestrom::database
