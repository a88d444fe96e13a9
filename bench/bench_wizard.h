#pragma once

// The import wizard for a benchmark: the program's own sources over the
// databases and settings given, ports that show nothing (a box is counted),
// and a main window to centre over. Controls are found by their design
// names, as a user finds them by sight.

#include <QCoreApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QString>

#include "bench/quiet_ui.h"
#include "config/config_store.h"
#include "import/import_wizard.h"
#include "import/wizard_launcher.h"
#include "platform/clock.h"
#include "platform/main_window_link.h"
#include "platform/pause.h"
#include "platform/random.h"

namespace kestrom::bench {

class BenchWizard {
public:
    BenchWizard(database::Databases& dbs, config::ConfigStore& store)
        : context_{dbs, store, Ports{ui, clock_, pause_, random_, help_, shell_}, main_} {
        wizard_ = new import::frmImport(
            context_, import::ImportWizardLauncher::StandardImportSources(context_));
        wizard_->show();
    }
    ~BenchWizard() {
        wizard_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    BenchWizard(const BenchWizard&) = delete;
    BenchWizard& operator=(const BenchWizard&) = delete;

    template <class Widget>
    Widget* find(const char* name) const {
        return wizard_->findChild<Widget*>(QString::fromLatin1(name));
    }
    QPushButton* next() const { return find<QPushButton>("cmdWiz(1)"); }

    QuietUi ui;

private:
    class MainWindow final : public MainWindowLink {
    public:
        QWidget* mainWindow() override { return &window; }
        void GetResourceList() override {}
        void GetMailListTree(QTreeWidget&) override {}
        void GetMailListTree(QListWidget&) override {}
        QMainWindow window;
    };

    SystemClock clock_;
    ThreadPause pause_;
    SystemRandom random_;
    NoHelp help_;
    NoShell shell_;
    MainWindow main_;
    import::ImportContext context_;
    import::frmImport* wizard_;
};

}  // namespace kestrom::bench
