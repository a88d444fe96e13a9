#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "config/config_store.h"
#include "database/list_database.h"
#include "import/import_wizard.h"
#include "import/wizard_launcher.h"
#include "platform/main_window_link.h"
#include "tests/support/fakes.h"

namespace kestrom::import::test {

// Replaces the box's text as a user would type it; QTest types ASCII only,
// the rest is pasted.
void TypeInto(QLineEdit& box, const QString& text);

// The main window as the wizard sees it: a window to centre over, the Mail
// Lists of the real lists database, and a count of what was asked of it.
class FakeMainWindow final : public MainWindowLink {
public:
    explicit FakeMainWindow(database::Databases& dbs) : dbs_(dbs) {
        window.setGeometry(100, 80, 1000, 700);
    }

    QWidget* mainWindow() override { return &window; }
    void GetResourceList() override { ++rebuilds; }
    void GetMailListTree(QTreeWidget&) override {}
    void GetMailListTree(QListWidget& list) override;
    void ClearToolbarHighlight() override { ++highlightsCleared; }

    QMainWindow window;
    int rebuilds = 0;
    int highlightsCleared = 0;

private:
    database::Databases& dbs_;
};

// A source of an import type still to come, scripted by the test: it
// records its calls and answers as told.
class StubSource final : public ImportSource {
public:
    struct Call {
        QString what;
        int page = -1;
        int newPage = -1;
    };

    void Attach(frmImport& form) override;
    bool LeavePage(int oldPage, int newPage) override;
    bool PreparePage(int page) override;
    void StartResults() override;
    void Run() override;
    void NetTimer() override;
    bool Busy() const override { return busy; }
    void AdvancedOptions() override { calls.push_back({QStringLiteral("advanced")}); }
    bool Unload() override;

    QStringList names() const;

    std::vector<Call> calls;
    // Entries its preparation puts into the page's list (data sources,
    // tables, fields).
    QStringList entries;
    // The page whose preparation fails, with this error (0: refused quietly).
    int failPage = -1;
    int failWith = 0;
    // The results page ends the import at once, as a finished harvest does.
    bool endAtOnce = true;
    bool ownTimer = false;  // ticks of tmrNet are the source's own
    bool busy = false;
    bool running = false;
    int ticks = 0;
    int* unloads = nullptr;  // counts Unload calls across sources
};

// A wizard over real database files and settings in a temporary folder,
// the fakes for the ports, and stubs for the sources still to come.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:  // for the cases of a table, which get the fixture as an argument
    // The stubs of the news, data source and subscription imports; the
    // text file import is the real one.
    ImportSources sources();
    ImportContext context();
    frmImport& open();
    // The wizard over the given sources.
    frmImport& open(ImportSources sources);

    template <class Widget = QWidget>
    Widget* find(const QString& name) const {
        auto* widget = wizard_->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QPushButton* button(int index) const;
    QLabel* results(int index) const;
    int page() const;
    // Clicks Next (1) or Back (0) with the mouse, as a user would.
    void click(int index);
    void next() { click(1); }
    void back() { click(0); }
    void chooseType(int type);
    // Clicks an option button on its round mark.
    void clickOption(const QString& name);
    // Fills in what the page asks for before Next may leave it.
    void satisfy(int page);
    // Waits, answering events, until the import has ended.
    bool waitForDone(int timeoutMs = 5000);
    // Next from the page before the target page, a new list of the name,
    // Next to the results page.
    void toResults(const QString& target);
    // Addresses found, duplicate/illegal, percentage, imported, as shown.
    QStringList figures() const;
    // Closes the wizard and lets its deletion happen.
    void closeWizard();

    QString writeFile(const QString& name, const QByteArray& bytes);
    void makeList(const QString& name, const QStringList& addresses);
    QStringList addresses(const QString& list);
    QStringList tables();
    // lp_count of the list's properties row; -1 without one.
    long storedCount(const QString& list);
    int propertiesRows();

    // The last box shown, or an empty event.
    kestrom::test::UiEvent lastBox() const;
    std::vector<QString> boxTexts() const;

    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    std::unique_ptr<config::ConfigStore> store_;
    kestrom::test::FakePorts fakes_;
    std::unique_ptr<FakeMainWindow> main_;
    QPointer<frmImport> wizard_;
    std::array<StubSource*, kImportTypes> stubs_{};
    int unloads_ = 0;
    QString textFile_;  // a small file of addresses for the text import
};

}  // namespace kestrom::import::test
