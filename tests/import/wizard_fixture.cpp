/*
 * Drives the import wizard through its widgets while scripted sources stand in for news, data
 * source, subscription and directory access. The stubs record their calls and answer with preset
 * entries or failures, the asynchronous ones from zero timers, so a test must let the event loop
 * run before it looks at the outcome. WizardTest sets up databases, settings and a text file in
 * its own folder, hands the stubs to a new wizard, and offers helpers to fill pages, click and
 * read results back from the widgets and the databases.
 */
#include "tests/import/wizard_fixture.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include "config/configuration.h"
#include "database/mail_list_table.h"
#include "import/news_session.h"
#include "import/text_file_import.h"
#include "net/nntp_client.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/window_helpers.h"
#include "platform/wizard_helpers.h"
#include "tests/support/mail_lists.h"

namespace kestrom::import::test {

using kestrom::test::UiEvent;

// Clears the box and types with key events, so the box reacts as it would to a user. A single
// character of 128 or above sends the whole text through insert() instead, as keyClicks() is meant
// for plain ASCII. Empty text just leaves the box empty.
void TypeInto(QLineEdit& box, const QString& text) {
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(&box, text);
    } else {
        box.insert(text);
    }
}

void FakeMainWindow::GetMailListTree(QListWidget& list) {
    list.clear();
    for (const QString& table : dbs_.ListDb->tableNames()) {
        if (!database::IsSystemTable(table)) list.addItem(table);
    }
}

// ---------------------------------------------------------------------------
// The scripted sources

QStringList StubCalls::names() const {
    QStringList out;
    for (const Call& c : calls) out << c.what;
    return out;
}

// On success the entries arrive before the end signal; on failure only the end signal comes, with
// false. loadFails and entries are read when the timer fires, so a test can still change them
// after this call returns. With this as the timer's context, a stub destroyed in the meantime gets
// no callback.
void StubNews::LoadGroups(const GroupListRequest& request) {
    record(QStringLiteral("load"), request.server.host);
    // A real source answers later, from its own events.
    QTimer::singleShot(0, this, [this] {
        if (!loadFails) Q_EMIT groupsLoaded(entries);
        Q_EMIT groupListEnded(!loadFails, std::nullopt);
    });
}

// A set harvestFailure wins over endAtOnce. With neither, nothing is emitted and running stays
// true, which lets a test hold the wizard in mid-harvest. running is cleared before finished goes
// out, so a slot sees the harvest as over.
void StubNews::Harvest(const NewsHarvestRequest& request, database::RecordsetTarget&) {
    record(QStringLiteral("harvest"), request.groups.join(u' '));
    lastHarvest = request;
    running = true;
    if (harvestFailure) {
        QTimer::singleShot(0, this, [this] {
            running = false;
            Q_EMIT finished({ImportEnd::NotStarted, {}, harvestFailure});
        });
    } else if (endAtOnce) {
        QTimer::singleShot(0, this, [this] {
            running = false;
            Q_EMIT finished({});
        });
    }
}

// Tells whether a harvest was running and ends it without emitting finished; a second call in a
// row therefore returns false.
bool StubNews::TimedOut() {
    record(QStringLiteral("timed out"));
    const bool was = running;
    running = false;
    return was;
}

// The call name must match failAt exactly. With failAt set to "list tables", ListDataSources still
// returns 0 and the entries, while ListTables returns failWith and an empty list.
int StubDataSource::answer(const QString& call, QStringList& list) {
    list = entries;
    if (call != failAt) return 0;
    list.clear();
    return failWith;
}

int StubDataSource::ListDataSources(QStringList& names) {
    record(QStringLiteral("list sources"));
    return answer(QStringLiteral("list sources"), names);
}

int StubDataSource::ListTables(int source, QWidget*, QStringList& tables) {
    record(QStringLiteral("list tables"), QString::number(source));
    return answer(QStringLiteral("list tables"), tables);
}

int StubDataSource::ListFields(const QString& table, QStringList& fields) {
    record(QStringLiteral("list fields"), table);
    return answer(QStringLiteral("list fields"), fields);
}

void StubDataSource::Start(const DataSourceRequest& request, database::RecordsetTarget&) {
    record(QStringLiteral("start"), request.table);
    lastRequest = request;
    QTimer::singleShot(0, this, [this] { Q_EMIT finished({}); });
}

// Naming contexts and attributes both answer with the same entries; only the first argument of
// listed tells them apart.
void StubDirectory::ListNamingContexts(const ServerEndpoint& server) {
    record(QStringLiteral("list contexts"), server.host);
    QTimer::singleShot(0, this,
                       [this] { Q_EMIT listed(DirectoryList::NamingContexts, entries, {}); });
}

void StubDirectory::ListAttributes(const DirectoryRequest& request) {
    record(QStringLiteral("list attributes"), request.base);
    QTimer::singleShot(0, this, [this] { Q_EMIT listed(DirectoryList::Attributes, entries, {}); });
}

void StubDirectory::Start(const DirectoryRequest& request, database::RecordsetTarget&) {
    record(QStringLiteral("start"), request.base);
    lastRequest = request;
    QTimer::singleShot(0, this, [this] { Q_EMIT finished({}); });
}

void StubSubscriptions::Start(const SubscriptionRequest& request, database::RecordsetTarget&) {
    record(QStringLiteral("start"), request.profile);
    lastRequest = request;
    running = true;
    // Without endAtOnce the run stays open, and the test has to emit its end.
    if (!endAtOnce) return;
    QTimer::singleShot(0, this, [this] {
        running = false;
        Q_EMIT finished({});
    });
}

// ---------------------------------------------------------------------------
// WizardTest

void WizardTest::SetUp() {
    // A failed ASSERT here leaves SetUp early; GoogleTest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(folder_.isValid());
    dbs_ = std::make_unique<database::Databases>(folder_.filePath(QStringLiteral("app")));
    ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
    store_ =
        std::make_unique<config::ConfigStore>(folder_.filePath(QStringLiteral("Kestrom.conf")));
    store_->EnsureInstalledSections();
    main_ = std::make_unique<FakeMainWindow>(*dbs_);
    textFile_ = writeFile(QStringLiteral("list.txt"), "Anne <anne@example.org>\nbob@example.net\n");
}

// The order matters: the wizard works with the main window and the databases, and the main window
// with the databases, so each goes before what it uses. dbs_ is still null if SetUp stopped at its
// first check.
void WizardTest::TearDown() {
    closeWizard();
    main_.reset();
    if (dbs_) database::CloseDatabases(*dbs_);
}

// Starts from the standard sources and replaces four of them with stubs. Ownership moves into the
// result and on to the wizard, while news_, odbc_, subscriptions_ and directory_ stay as plain
// pointers for the test; they dangle once that wizard is gone, and a later call points them at new
// stubs.
ImportSources WizardTest::sources() {
    ImportSources s = ImportWizardLauncher::StandardImportSources(context());
    const QStringList entries = {QStringLiteral("Contacts"), QStringLiteral("email")};
    auto news = std::make_unique<StubNews>();
    news->entries = entries;
    news->unloads = &unloads_;
    news_ = news.get();
    s.news = std::move(news);
    auto odbc = std::make_unique<StubDataSource>();
    odbc->entries = entries;
    odbc->unloads = &unloads_;
    odbc_ = odbc.get();
    s.dataSource = std::move(odbc);
    auto subscriptions = std::make_unique<StubSubscriptions>();
    subscriptions->unloads = &unloads_;
    subscriptions_ = subscriptions.get();
    s.subscriptions = std::move(subscriptions);
    auto directory = std::make_unique<StubDirectory>();
    directory->entries = entries;
    directory->unloads = &unloads_;
    directory_ = directory.get();
    s.directory = std::move(directory);
    return s;
}

// Keeps the standard sources but gives the news session a client with a 3-second timeout. It sets
// none of the stub pointers, so news_ and its siblings say nothing about a wizard opened with
// these.
ImportSources WizardTest::realSources() {
    ImportSources s = ImportWizardLauncher::StandardImportSources(context());
    auto client = std::make_unique<net::NntpClient>();
    client->setTimeout(std::chrono::seconds(3));
    s.news = std::make_unique<NewsSession>(*dbs_, fakes_.ui, std::move(client));
    return s;
}

ImportContext WizardTest::context() {
    return ImportContext{*dbs_, *store_, fakes_.ports(), *main_};
}

frmImport& WizardTest::open() { return open(sources()); }

frmImport& WizardTest::open(ImportSources s) {
    // No owner is kept here: closeWizard() relies on the window deleting itself once closed, and
    // wizard_ turns null when it does.
    wizard_ = new frmImport(context(), std::move(s));
    wizard_->show();
    wizard_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(wizard_));
    return *wizard_;
}

QPushButton* WizardTest::button(int index) const {
    return find<QPushButton>(Indexed("cmdWiz", index));
}

// Runs the timer's handlers at once instead of waiting for its interval. timeout is a private
// signal of QTimer, so it is invoked by name.
void WizardTest::tick() const { QMetaObject::invokeMethod(netTimer(), "timeout"); }

QTimer* WizardTest::netTimer() const { return find<QTimer>(QStringLiteral("tmrNet")); }

QLabel* WizardTest::results(int index) const { return find<QLabel>(Indexed("lblResults", index)); }

int WizardTest::page() const {
    return find<QStackedWidget>(QStringLiteral("vstImport"))->currentIndex();
}

void WizardTest::click(int index) { QTest::mouseClick(button(index), Qt::LeftButton); }

void WizardTest::chooseType(int type) { clickOption(Indexed("optImportType", type)); }

void WizardTest::clickOption(const QString& name) {
    auto* option = find<QRadioButton>(name);
    // Aims at the round indicator near the left edge, since a radio button wider than its label
    // may ignore a click at its centre. At a height of 20 the point is (6, 10).
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// Fills in page p but does not leave it. Pages without a case need no input here.
void WizardTest::satisfy(int p) {
    auto select = [&](const QString& name) {
        auto* list = find<QListWidget>(name);
        // An empty list is left without a selection and raises no failure here.
        if (list->count() > 0) list->setCurrentRow(0);
    };
    switch (p) {
        case kNewsServerPage:
            find<QLineEdit>(Indexed("txtImport", 0))->setText(QStringLiteral("news.example.com"));
            break;
        case kNewsGroupsPage:
            // The list comes from the source's events.
            EXPECT_TRUE(QTest::qWaitFor([this] { return button(1)->isEnabled(); }));
            // This must follow the wait: before the groups have arrived, select() would find an
            // empty list and do nothing.
            select(Indexed("lstImport", 0));
            break;
        case kDataSourcesPage:
            select(QStringLiteral("lstDataSource"));
            break;
        case kTablesPage:
            select(Indexed("lstImport", 2));
            break;
        case kFieldsPage:
            select(Indexed("lstImport", 3));
            break;
        case kTargetPage:
            find<QLineEdit>(QStringLiteral("txtTarget"))->setText(QStringLiteral("Imported"));
            break;
        case kTextFilePage:
            find<QLineEdit>(QStringLiteral("txtImpFile"))->setText(textFile_);
            break;
        case kDirServerPage:
            find<QLineEdit>(QStringLiteral("txtLdapHost"))->setText(QStringLiteral("127.0.0.1"));
            break;
        case kDirBasePage:
            find<QLineEdit>(QStringLiteral("txtLdapBase"))
                ->setText(QStringLiteral("dc=example,dc=com"));
            break;
        case kDirAttributePage:
            // The attributes come from the source's events.
            EXPECT_TRUE(QTest::qWaitFor([this] { return button(1)->isEnabled(); }));
            break;
        default:
            break;
    }
}

bool WizardTest::waitForDone(int timeoutMs) {
    // The null test comes first, so the button is not looked up in a wizard that has already gone.
    return QTest::qWaitFor(
        [this] { return wizard_ == nullptr || button(1)->text() == QStringLiteral("&Done"); },
        timeoutMs);
}

// Expects to start on the page just before the target page. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void WizardTest::toResults(const QString& target) {
    next();
    ASSERT_EQ(page(), kTargetPage);
    find<QLineEdit>(QStringLiteral("txtTarget"))->setText(target);
    next();
    ASSERT_EQ(page(), kResultsPage);
}

QStringList WizardTest::figures() const {
    QStringList out;
    for (int i = 4; i <= 7; ++i) out << results(i)->text();
    return out;
}

void WizardTest::closeWizard() {
    if (wizard_) wizard_->close();
    // Deferred deletion normally waits for an event loop, so it is carried out here; otherwise the
    // window would outlive this call and the check below would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard_.isNull());
}

// Switches the fixture to the databases in another folder. The wizard and main window go first
// because they refer to the old Databases object, which is destroyed when dbs_ is reassigned.
// store_ is kept, and a wizard opened later gets the new objects through context().
void WizardTest::moveData(const QString& folder) {
    closeWizard();
    main_.reset();
    database::CloseDatabases(*dbs_);
    dbs_ = std::make_unique<database::Databases>(folder);
    ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
    main_ = std::make_unique<FakeMainWindow>(*dbs_);
}

// Replaces a file of the same name. The bytes are flushed when the QFile closes on return, so the
// path can be read right away.
QString WizardTest::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    return path;
}

void WizardTest::makeList(const QString& name, const QStringList& list) {
    kestrom::test::MakeMailList(*dbs_->ListDb, name, list);
}

QStringList WizardTest::addresses(const QString& list) {
    return kestrom::test::ListAddresses(*dbs_->ListDb, list);
}

QStringList WizardTest::tables() {
    QStringList out;
    for (const QString& t : dbs_->ListDb->tableNames()) {
        if (!database::IsSystemTable(t)) out << t;
    }
    return out;
}

long WizardTest::storedCount(const QString& list) {
    const QVariant v = dbs_->MainDb->scalar(
        QStringLiteral("SELECT lp_count FROM ListProperties WHERE lp_name = ?1"), {list});
    // -1 stands for a missing or null count, which keeps it apart from a stored 0.
    return v.isValid() && !v.isNull() ? v.toLongLong() : -1;
}

int WizardTest::propertiesRows() {
    return dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM ListProperties")).toInt();
}

UiEvent WizardTest::lastBox() const {
    const auto boxes = fakes_.ui.boxes();
    // With no box shown, an empty event is returned, because back() on an empty container is
    // undefined; a test then fails on the text instead of crashing.
    return boxes.empty() ? UiEvent{UiEvent::Kind::Box, {}, {}} : boxes.back();
}

std::vector<QString> WizardTest::boxTexts() const {
    std::vector<QString> out;
    for (const UiEvent& e : fakes_.ui.boxes()) out.push_back(e.text);
    return out;
}

}  // namespace kestrom::import::test
