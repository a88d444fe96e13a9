/*
 * Runs the start of the program as a small state machine driven by a 500 ms timer. counter_ holds
 * the step, and each tick does one step and moves on: wait, load and show the main window, show it
 * again, then close the splash. If loading fails, the splash closes and endProgram_ is called
 * instead.
 */
#include "shell/splash.h"

#include <QLabel>
#include <QTimer>

#include "pictures/pictures.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"
#include "shell/main_window.h"

namespace kestrom::shell {

frmIntro::frmIntro(Ui& ui, std::function<frmMain*()> loadMain, std::function<void()> endProgram)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      ui_(ui),
      loadMain_(std::move(loadMain)),
      endProgram_(std::move(endProgram)) {
    setObjectName(QStringLiteral("frmIntro"));
    setFixedSize(Twips(4704), Twips(1896));
    vseForm = new QLabel(this);
    vseForm->setObjectName(QStringLiteral("vseForm"));
    vseForm->setGeometry(rect());
    vseForm->setPixmap(pictures::Pixmap(QStringLiteral("splash"), QSize(313, 126)));
    vseForm->setScaledContents(true);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmIntro::Timer1_Timer);
    // Comes last because it starts Timer1, which must already exist and be connected.
    Form_Load();
}

void frmIntro::Form_Load() {
    CentreOnScreen(*this);
    ui_.setPointer(this, Pointer::Hourglass);
    counter_ = 0;
    Timer1->start();
}

void frmIntro::Timer1_Timer() {
    switch (counter_) {
        // The first tick loads nothing, which gives the event loop half a second to paint the
        // splash before the load begins.
        case 0:
            counter_ = 1;
            break;
        case 1:
            main_ = loadMain_();
            if (main_ == nullptr) {
                // counter_ is still 1 here, so a timer left running would try the load again on
                // its next tick.
                Timer1->stop();
                close();
                endProgram_();
                return;
            }
            main_->show();
            main_->raise();
            main_->activateWindow();
            counter_ = 2;
            break;
        case 2:
            main_->show();
            counter_ = 3;
            break;
        default:
            Timer1->stop();
            hide();
            close();
            break;
    }
}

}  // namespace kestrom::shell
