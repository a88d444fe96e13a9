#pragma once

// "Import remove requests": global remove requests, or the unsubscribe
// requests of one subscription list, downloaded in frmPopImport.

#include <QDialog>
#include <array>

#include "requests/pop_import_window.h"

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrom::requests {

class frmRemoveList : public QDialog {
    Q_OBJECT

public:
    frmRemoveList(RequestsContext context, QWidget* mainWindow);

private:
    void Form_Load();
    void cmdRemove_Click(int Index);
    void Go();
    void CancelDialog();

    RequestsContext context_;
    QWidget* mainWindow_;
    QLabel* vseCaption = nullptr;
    std::array<QRadioButton*, 2> optRemove{};
    QComboBox* cboRemove = nullptr;
    std::array<QPushButton*, 2> cmdRemove{};
};

// The List Manager's "&Import remove requests": the dialog, modal.
void ImportRemoveRequests(RequestsContext context, QWidget* mainWindow);

}  // namespace kestrom::requests
