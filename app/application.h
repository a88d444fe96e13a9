#pragma once

#include <memory>

#include "platform/instance_lock.h"
#include "platform/ports.h"
#include "platform/qt_ui.h"
#include "shell/app_state.h"

namespace kestrom::shell {
class frmIntro;
class frmMain;
}  // namespace kestrom::shell

namespace kestrom::app {

// Owns everything the program runs on: the ports, the application-wide
// state, the splash and the main window.
class Application {
public:
    Application();
    ~Application();
    // Shows the splash, which takes it from there; false when another
    // Kestrom of this user is running, after saying so.
    bool start();

private:
    shell::frmMain* loadMain();

    QtUi ui_;
    SystemClock clock_;
    ThreadPause pause_;
    SystemRandom random_;
    QtHelpViewer help_;
    QtShell shell_;
    shell::AppState state_;
    InstanceLock instance_;
    std::unique_ptr<shell::frmIntro> splash_;
    std::unique_ptr<shell::frmMain> main_;
};

}  // namespace kestrom::app
