/*
 * Builds the running program and decides whether it may run at all. start takes the lock on the
 * data folder; without it, the turn is handed to the program that holds it and this one exits once
 * the answer is known. With it, the settings are checked and the splash is shown, which gets
 * loadMain as its callback for building the main window, the broadcast and the import wizard.
 * These work on the same state_ and on the ports held here, so the Application must outlive the
 * windows.
 */
#include "app/application.h"

#include <QApplication>

#include "addresses/address_rules.h"
#include "config/config_store.h"
#include "config/options_dialog.h"
#include "config/start_checks.h"
#include "database/list_database.h"
#include "import/wizard_launcher.h"
#include "mail/dkim_settings.h"
#include "net/mail_client.h"
#include "requests/subscription_download.h"
#include "shell/main_window.h"
#include "shell/splash.h"

namespace kestrom::app {

// The lock and the handover read the data folder out of state_, so state_ must stay declared
// before them: members are built in the order of the class, not of this list.
Application::Application()
    : help_(QStringLiteral(":/help/kestrom.html")),
      state_(database::DefaultApplicationFolder(), config::DefaultConfigPath()),
      instance_(state_.dbs.dataFolder()),
      handover_(state_.dbs.dataFolder()) {
    state_.store.setKeyring(&keyring_);
}

// Defined here because the header only declares the splash, main window and wizard launcher types,
// and unique_ptr needs them complete to delete them.
Application::~Application() = default;

void Application::start() {
    // Two programs on one set of files would overwrite each other's work.
    if (!instance_.acquire()) {
        // The running program comes forward; this one ends either way.
        QObject::connect(&handover_, &InstanceHandover::answered, [this](bool cameForward) {
            if (!cameForward) {
                ui_.messageBox(QCoreApplication::translate("kestrom::app::Application",
                                                           "Kestrom is already running."),
                               QStringLiteral("Kestrom"), Icon::Information, Buttons::Ok,
                               Answer::Ok);
            }
            QCoreApplication::exit(0);
        });
        // The answer is connected before the request goes out, so that even an immediate one is
        // received.
        handover_.handTurn();
        // The event loop that main enters next keeps this program alive until the answer calls
        // exit.
        return;
    }
    // Without it a second start only says that this one runs.
    handover_.listen();
    QObject::connect(&handover_, &InstanceHandover::turnHandedOver, [this] { comeForward(); });
    // Only the one program that runs may repair its settings.
    config::CheckSettingsAtStart(state_.store, ui_);
    splash_ = std::make_unique<shell::frmIntro>(
        ui_, [this] { return loadMain(); }, [] { QCoreApplication::exit(1); });
    splash_->show();
}

void Application::comeForward() {
    // The main window is tried first, and the splash gets its turn only while the main window is
    // missing or hidden.
    for (QWidget* window :
         {static_cast<QWidget*>(main_.get()), static_cast<QWidget*>(splash_.get())}) {
        if (window == nullptr || !window->isVisible()) continue;
        // Only the minimized bit is cleared, so a maximized window comes back maximized.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->raise();
        window->activateWindow();
        break;
    }
    // A dialog open over it stays in front.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

shell::frmMain* Application::loadMain() {
    shell::AvailableWindows windows;
    windows.send = true;
    windows.newMailList = true;
    windows.listProperties = true;
    windows.importWizard = true;
    windows.exportWizard = true;
    windows.attachments = true;
    windows.importRemoves = true;
    windows.importBounces = true;
    windows.processRemoves = true;
    // main_ is still null here. The function reads it when it is called, so it must not run before
    // the window below is made.
    windows.showOptions = [this] {
        config::ShowOptionsDialog(state_.store, ui_, help_, *main_, addresses::IsMailboxAddress,
                                  mail::CheckDkimKey);
    };
    const Ports ports{ui_, clock_, pause_, random_, help_, shell_};
    main_ = std::make_unique<shell::frmMain>(state_, ports, std::move(windows));
    main_->SetHideSplash([this] {
        if (splash_) splash_->hide();
    });
    broadcast_ = std::make_unique<mail::Broadcast>(
        mail::MailContext{state_.dbs, state_.store, ports, *main_,
                          [] { return std::make_unique<net::MailClient>(); }});
    // The window gets a plain pointer; the broadcast stays owned here, as does the wizard launcher
    // below.
    main_->SetBroadcast(broadcast_.get());
    importWizard_ = std::make_unique<import::ImportWizardLauncher>(
        import::ImportContext{state_.dbs, state_.store, ports, *main_},
        [](const import::ImportContext& context) {
            import::ImportSources sources =
                import::ImportWizardLauncher::StandardImportSources(context);
            sources.subscriptions = std::make_unique<requests::SubscriptionDownload>(
                context.dbs, context.store, context.ports.ui, std::make_unique<net::MailClient>());
            return sources;
        });
    main_->SetImportWizard(importWizard_.get());
    if (!main_->Form_Load()) {
        // Both helpers hold a reference to the main window, so they go first, and a failed load
        // leaves none of the three behind.
        importWizard_.reset();
        broadcast_.reset();
        main_.reset();
        return nullptr;
    }
    return main_.get();
}

}  // namespace kestrom::app
