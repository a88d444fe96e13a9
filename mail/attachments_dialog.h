#pragma once

#include <QDialog>
#include <array>

#include "mail/send_host.h"

class QListWidget;
class QPushButton;

namespace kestrom {
class Ui;
}

namespace kestrom::mail {

// Edits the files attached to the current message.
class frmAttach : public QDialog {
    Q_OBJECT

public:
    frmAttach(SendHost& host, Ui& ui);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void cmdAttach_MouseUp(int Index);
    void AddFile();
    void DeleteFile();
    void Ok();
    void Cancel();

    SendHost& host_;
    Ui& ui_;
    QString lastFolder_;
    QListWidget* lstAttach = nullptr;
    std::array<QPushButton*, 4> cmdAttach{};
};

// The main window's "&Attachments": the dialog, modal, under the hourglass.
void cmdAttach_Click(SendHost& host, Ui& ui);

}  // namespace kestrom::mail
