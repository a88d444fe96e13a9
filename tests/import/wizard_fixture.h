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
#include <QTimer>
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

// What a scripted source was asked, in order.
struct StubCalls {
    struct Call {
        QString what;
        QString detail;  // the table or page asked for, if any
    };
    std::vector<Call> calls;
    QStringList names() const;
    void record(const QString& what, const QString& detail = {}) {
        calls.push_back({what, detail});
    }
    // What Unload does: recorded, counted, and the run, if any, stopped.
    bool unload(bool& running) {
        record(QStringLiteral("unload"));
        if (unloads != nullptr) ++*unloads;
        const bool was = running;
        running = false;
        return was;
    }
    int* unloads = nullptr;  // counts Unload calls across sources
};

// The news import, scripted: the group list is `entries`; a harvest ends at
// once unless told not to, and fails to start with `harvestFailure`.
class StubNews final : public NewsImport, public StubCalls {
public:
    void LoadGroups(const GroupListRequest& request) override;
    void Harvest(const NewsHarvestRequest& request, database::RecordsetTarget& target) override;
    bool TimedOut() override;
    bool Busy() const override { return busy || running; }
    bool Unload() override { return unload(running); }

    QStringList entries;
    bool loadFails = false;
    bool endAtOnce = true;
    std::optional<ImportFailure> harvestFailure;
    bool busy = false;
    bool running = false;
    NewsHarvestRequest lastHarvest;
};

// The data source import, scripted: every list is `entries`; the call
// named `failAt` answers `failWith`; an import ends at once.
class StubDataSource final : public DataSourceImport, public StubCalls {
public:
    int ListDataSources(QStringList& names) override;
    int ListTables(int source, QWidget* window, QStringList& tables) override;
    int ListFields(const QString& table, QStringList& fields) override;
    void Start(const DataSourceRequest& request, database::RecordsetTarget& target) override;
    bool Busy() const override { return false; }
    bool Unload() override {
        bool running = false;
        return unload(running);
    }

    QStringList entries;
    QString failAt;
    int failWith = 0;
    DataSourceRequest lastRequest;

private:
    int answer(const QString& call, QStringList& list);
};

// The directory import, scripted: every listing answers `entries`, an
// import ends at once.
class StubDirectory final : public DirectoryImport, public StubCalls {
public:
    void ListNamingContexts(const ServerEndpoint& server) override;
    void ListAttributes(const DirectoryRequest& request) override;
    void Start(const DirectoryRequest& request, database::RecordsetTarget& target) override;
    bool Busy() const override { return false; }
    bool Unload() override {
        bool running = false;
        return unload(running);
    }

    QStringList entries;
    DirectoryRequest lastRequest;
};

// The subscription download, scripted: it ends at once unless told not
// to, counting the ticks it gets meanwhile.
class StubSubscriptions final : public SubscriptionImport, public StubCalls {
public:
    void Start(const SubscriptionRequest& request, database::RecordsetTarget& target) override;
    void Tick() override { ++ticks; }
    bool Busy() const override { return running; }
    bool Unload() override { return unload(running); }

    bool endAtOnce = true;
    bool running = false;
    int ticks = 0;
    SubscriptionRequest lastRequest;
};

// A wizard over real database files and settings in a temporary folder,
// the fakes for the ports, and stubs for the sources still to come.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:  // for the cases of a table, which get the fixture as an argument
    // The stubs of the news, data source, directory and subscription
    // imports; the text file import is the real one.
    ImportSources sources();
    // The program's own sources; the news client answers within 3 s.
    ImportSources realSources();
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
    // A tick of tmrNet, as its timer would give it.
    void tick() const;
    QTimer* netTimer() const;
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

    // The databases move to a fresh data folder below the given one.
    void moveData(const QString& folder);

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
    StubNews* news_ = nullptr;
    StubDataSource* odbc_ = nullptr;
    StubSubscriptions* subscriptions_ = nullptr;
    StubDirectory* directory_ = nullptr;
    int unloads_ = 0;
    QString textFile_;  // a small file of addresses for the text import
};

}  // namespace kestrom::import::test
