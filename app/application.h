#pragma once

#include <memory>

#include "config/desktop_keyring.h"
#include "mail/broadcast.h"
#include "platform/instance_handover.h"
#include "platform/instance_lock.h"
#include "platform/ports.h"
#include "platform/qt_ui.h"
#include "shell/app_state.h"

namespace kestrom::import {
class ImportWizardLauncher;
}
namespace kestrom::shell {
class frmIntro;
class frmMain;
}  // namespace kestrom::shell

namespace kestrom::app {

// Owns everything the program runs on: the ports, the application-wide
// state, the splash, the main window, the broadcast and the import wizard.
class Application {
public:
    Application();
    ~Application();
    // Shows the splash, which takes it from there. When another Kestrom
    // of this user runs, that one is asked to come forward instead, the
    // user is told when it does not answer, and this one ends.
    void start();

private:
    shell::frmMain* loadMain();
    void comeForward();

    QtUi ui_;
    SystemClock clock_;
    ThreadPause pause_;
    SystemRandom random_;
    QtHelpViewer help_;
    QtShell shell_;
    // Before the state: its store keeps passwords there.
    config::DesktopKeyring keyring_;
    shell::AppState state_;
    InstanceLock instance_;
    InstanceHandover handover_;
    std::unique_ptr<shell::frmIntro> splash_;
    std::unique_ptr<shell::frmMain> main_;
    // They act for the main window: made after it, they go before it.
    std::unique_ptr<mail::Broadcast> broadcast_;
    std::unique_ptr<import::ImportWizardLauncher> importWizard_;
};

}  // namespace kestrom::app
