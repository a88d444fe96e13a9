#pragma once

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace kestrom {
class Ui;
}

namespace kestrom::shell {

// Asks for the name a message is saved under. After OK, name() is the
// trimmed name typed; Cancel or Escape rejects the dialog.
class frmSaveAS : public QDialog {
    Q_OBJECT

public:
    // The current message name is offered unless the message has none yet.
    frmSaveAS(const QString& messageName, Ui& ui, QWidget* mainWindow);

    QString name() const { return name_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void cmdSave_Click(int Index);

private:
    void Ok();
    void Cancel();

    QLineEdit* txtSave = nullptr;
    std::array<QPushButton*, 2> cmdSave{};
    Ui& ui_;
    QString name_;
};

}  // namespace kestrom::shell
