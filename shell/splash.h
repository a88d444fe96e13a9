#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

namespace kestrom {
class Ui;
}

namespace kestrom::shell {

class frmMain;

// The splash window that starts everything: its ticks load the main window
// at about 1 s, show it at 1.5 s and close the splash at 2 s.
class frmIntro : public QWidget {
    Q_OBJECT

public:
    // loadMain gives the loaded main window, or nullptr after a failed load,
    // which ends the program through endProgram.
    frmIntro(Ui& ui, std::function<frmMain*()> loadMain, std::function<void()> endProgram);

private Q_SLOTS:
    void Timer1_Timer();

private:
    void Form_Load();

    QLabel* vseForm = nullptr;
    QTimer* Timer1 = nullptr;
    Ui& ui_;
    std::function<frmMain*()> loadMain_;
    std::function<void()> endProgram_;
    frmMain* main_ = nullptr;
    int counter_ = 0;
};

}  // namespace kestrom::shell
