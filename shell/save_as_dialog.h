#pragma once

#include <QDialog>
#include <array>

class QLineEdit;
class QPushButton;

namespace kestrom {
class Ui;
}

namespace kestrom::shell {

struct AppState;

// Asks for the name a message is saved under: OK takes the trimmed name
// into MessageName, Cancel or Escape sets SaveCancelled.
class frmSaveAS : public QDialog {
    Q_OBJECT

public:
    frmSaveAS(AppState& state, Ui& ui, QWidget* mainWindow);

    QLineEdit* txtSave;
    std::array<QPushButton*, 2> cmdSave{};

    void cmdSave_Click(int Index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    AppState& state_;
    Ui& ui_;
};

}  // namespace kestrom::shell
