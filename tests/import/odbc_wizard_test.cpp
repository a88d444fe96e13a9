// The External Data Source import driven through the real wizard, by its
// controls, against real SQLite and PostgreSQL data sources.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "database/list_database.h"
#include "import/odbc_import_source.h"
#include "import/odbc_options_dialog.h"
#include "platform/window_helpers.h"
#include "tests/import/wizard_fixture.h"
#include "tests/servers/odbc_sources.h"
#include "tests/support/controls.h"

namespace kestrom::import::test {
namespace {

using kestrom::test::Find;
using kestrom::test::UiEvent;
using kestrom::test::servers::IniEntries;
using kestrom::test::servers::kSqliteDriver;
using kestrom::test::servers::OdbcFiles;
using kestrom::test::servers::PostgresServer;
using kestrom::test::servers::SqliteExec;
using kestrom::test::servers::SqliteSource;

const QString kHostile = QStringLiteral("x'; DROP TABLE members; --");
const int kManyRows = 50000;

// A table, its fields and a value outside ASCII, on both servers.
const QString kForeignTable = QStringLiteral("Kunden \u00dcbersicht");
const QString kForeignRows = QStringLiteral(
    "CREATE TABLE \"Kunden \u00dcbersicht\" (\"E-Mail\" text, \"Stra\u00dfe\" text);"
    "INSERT INTO \"Kunden \u00dcbersicht\" VALUES ('joerg@example.com', 'Hauptstra\u00dfe'),"
    " ('anna@example.com', 'Gasse');");

// The same rows on both servers: the city picks five of them, and the
// address field holds an address in angle brackets, a text without one,
// a NULL and a duplicate in capitals.
const QString kMembersRows = QStringLiteral(
    "INSERT INTO members (email, name, city) VALUES"
    " ('ann@example.com', 'Ann', 'Oslo'),"
    " ('Bob Berg <bob@example.com>', 'Bob', 'Oslo'),"
    " ('carl@example.com', 'Carl', 'Bergen'),"
    " ('not an address', 'Dan', 'Oslo'),"
    " (NULL, 'Eve', 'Oslo'),"
    " ('ANN@example.com', 'Ann again', 'Oslo'),"
    " ('obrien@example.com', 'x''; DROP TABLE members; --', 'Oslo'),"
    " ('grete@beispiel.de', 'Grete', 'Troms\u00f8');");

const QString& SqliteFile() {
    static const QString path = [] {
        const QString p = OdbcFiles::instance().file(QStringLiteral("wizard.db"));
        QFile::remove(p);
        EXPECT_TRUE(SqliteExec(
            p, QStringLiteral("CREATE TABLE members (email TEXT, name TEXT, city TEXT);") +
                   kMembersRows + kForeignRows +
                   QStringLiteral(
                       "CREATE TABLE other (v TEXT);"
                       "CREATE TABLE many (email TEXT);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "%1) INSERT INTO many SELECT 'user' || i || '@example.com' FROM n;")
                       .arg(kManyRows)));
        return p;
    }();
    return path;
}

// The data sources every test may list; each name always has the same
// entries, since the driver manager keeps what it read for a while.
const QString kSqliteName = QStringLiteral("Wizard SQLite");
const QString kPostgresName = QStringLiteral("Wizard Postgres");

IniEntries SqliteEntries() { return SqliteSource(SqliteFile()); }
IniEntries PostgresEntries() { return PostgresServer::shared().source(); }

// The program's data source import, with what the wizard asked of it kept.
class RecordedDataSource final : public DataSourceImport {
public:
    explicit RecordedDataSource(std::unique_ptr<DataSourceImport> real) : real_(std::move(real)) {
        connect(real_.get(), &ImportSource::countersChanged, this, &ImportSource::countersChanged);
        connect(real_.get(), &ImportSource::finished, this, &ImportSource::finished);
    }
    int ListDataSources(QStringList& names) override {
        ++listings;
        return real_->ListDataSources(names);
    }
    int ListTables(int source, QWidget* window, QStringList& tables) override {
        return real_->ListTables(source, window, tables);
    }
    int ListFields(const QString& table, QStringList& fields) override {
        return real_->ListFields(table, fields);
    }
    void Start(const DataSourceRequest& request, database::RecordsetTarget& target) override {
        last = request;
        real_->Start(request, target);
    }
    bool Busy() const override { return real_->Busy(); }
    bool Unload() override { return real_->Unload(); }

    int listings = 0;
    DataSourceRequest last;

private:
    std::unique_ptr<DataSourceImport> real_;
};

// One row of the filter dialog as the user fills it in.
struct Typed {
    QString field;
    QString op;
    QString value;
    QString connector = {};  // the And/Or box before the row; rows 1 to 3
};

class OdbcWizardTest : public WizardTest {
protected:
    static void SetUpTestSuite() {
        PostgresServer& pg = PostgresServer::shared();
        ASSERT_TRUE(pg.isValid()) << pg.why().toStdString();
        ASSERT_TRUE(pg.psql(
            QStringLiteral("CREATE TABLE members (email text, name text, city text);") +
            kMembersRows + kForeignRows +
            QStringLiteral("CREATE TABLE other (v text);"
                           "CREATE TABLE many AS SELECT 'user' || i || '@example.com' AS email"
                           " FROM generate_series(1, %1) AS i;")
                .arg(kManyRows)))
            << pg.why().toStdString();
        SqliteFile();
    }

    void SetUp() override {
        WizardTest::SetUp();
        OdbcFiles::instance().setSystem({{kSqliteName, SqliteEntries()}});
        OdbcFiles::instance().setUser({{kPostgresName, PostgresEntries()}});
    }

    // The wizard with the real data source import, its type chosen.
    void openAtTypePage() {
        ImportSources s = sources();
        odbc_ = nullptr;
        auto recorded = std::make_unique<RecordedDataSource>(
            std::make_unique<OdbcImportSource>(dbs_->workspace, fakes_.ui));
        recorded_ = recorded.get();
        s.dataSource = std::move(recorded);
        open(std::move(s));
        next();
        chooseType(kExternalDataSource);
    }
    void openAtDataSources() {
        openAtTypePage();
        next();
        ASSERT_EQ(page(), kDataSourcesPage) << boxTexts().size();
    }

    QListWidget* list(const QString& name) const { return find<QListWidget>(name); }
    QStringList entries(const QString& name) const {
        QStringList out;
        QListWidget* l = list(name);
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    // Clicks the entry of the list with the mouse.
    void pick(const QString& name, const QString& text) {
        QListWidget* l = list(name);
        const QList<QListWidgetItem*> items = l->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        l->scrollToItem(items[0]);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items[0]).center());
        ASSERT_TRUE(items[0]->isSelected());
    }

    // From the data sources page to the fields page with the field clicked.
    void chooseTableAndField(const QString& source, const QString& table, const QString& field) {
        pick(QStringLiteral("lstDataSource"), source);
        next();
        ASSERT_EQ(page(), kTablesPage) << boxTexts().size();
        pick(Indexed("lstImport", 2), table);
        next();
        ASSERT_EQ(page(), kFieldsPage);
        pick(Indexed("lstImport", 3), field);
    }

    // Opens the filter dialog with "&Advanced"; the dialog is filled in and
    // closed with "&Done" by then(), or by typing the rows.
    void advanced(std::function<int(frmOdbcOpts&)> then) {
        fakes_.ui.modals.push_back(
            [then](QDialog& d) { return then(dynamic_cast<frmOdbcOpts&>(d)); });
        auto* button = find<QPushButton>(QStringLiteral("cmdAdv"));
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(fakes_.ui.modals.empty());
    }
    static int fill(frmOdbcOpts& d, const std::vector<Typed>& rows) {
        for (size_t r = 0; r < rows.size(); ++r) {
            const int i = static_cast<int>(r);
            TypeInto(*Find<QComboBox>(d, "cboFields", i)->lineEdit(), rows[r].field);
            TypeInto(*Find<QComboBox>(d, "cboOps", i)->lineEdit(), rows[r].op);
            TypeInto(*Find<QLineEdit>(d, "txtValue", i), rows[r].value);
            if (r > 0 && !rows[r].connector.isEmpty()) {
                TypeInto(*Find<QComboBox>(d, "cboAndOr", i - 1)->lineEdit(), rows[r].connector);
            }
        }
        return done(d);
    }
    static int done(frmOdbcOpts& d) {
        QTest::mouseClick(Find<QPushButton>(d, "cmdOpts", 0), Qt::LeftButton);
        return d.result();
    }
    // "Total addresses imported" is no longer 0.
    bool rowsCame() const { return results(7)->text() != u"0"; }

    RecordedDataSource* recorded_ = nullptr;
    // Next on the results page, then the end of the run.
    void run() {
        next();
        ASSERT_TRUE(waitForDone(120000));
    }
};

QStringList Figures(int found, int duplicates, const char* percent, int imported) {
    return {QString::number(found), QString::number(duplicates), QString::fromLatin1(percent),
            QString::number(imported)};
}

// A newcomer's road on each server: a data source, a table, the address
// field and a filter, into a new Mail List.
TEST_F(OdbcWizardTest, AFilteredTableGoesIntoANewMailList) {
    struct Case {
        QString source;
        QString list;
    };
    const Case cases[] = {{kSqliteName, QStringLiteral("FromSqlite")},
                          {kPostgresName, QStringLiteral("FromPostgres")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        openAtDataSources();
        // Machine-wide first, then the user's own.
        EXPECT_EQ(entries(QStringLiteral("lstDataSource")),
                  (QStringList{kSqliteName, kPostgresName}));
        pick(QStringLiteral("lstDataSource"), c.source);
        next();
        ASSERT_EQ(page(), kTablesPage);
        const QStringList tables = entries(Indexed("lstImport", 2));
        EXPECT_TRUE(tables.contains(QStringLiteral("members")));
        EXPECT_TRUE(tables.contains(QStringLiteral("other")));
        pick(Indexed("lstImport", 2), QStringLiteral("members"));
        next();
        ASSERT_EQ(page(), kFieldsPage);
        EXPECT_EQ(
            entries(Indexed("lstImport", 3)),
            (QStringList{QStringLiteral("city"), QStringLiteral("email"), QStringLiteral("name")}));
        EXPECT_FALSE(find<QPushButton>(QStringLiteral("cmdAdv"))->isEnabled());
        pick(Indexed("lstImport", 3), QStringLiteral("email"));
        advanced([](frmOdbcOpts& d) {
            EXPECT_EQ(Find<QComboBox>(d, "cboFields", 0)->count(), 3);
            return fill(
                d, {{QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("Oslo")}});
        });
        // Opened again, the dialog shows the rows it was left with.
        advanced([](frmOdbcOpts& d) {
            EXPECT_EQ(Find<QComboBox>(d, "cboFields", 0)->currentText(), QStringLiteral("city"));
            EXPECT_EQ(Find<QLineEdit>(d, "txtValue", 0)->text(), QStringLiteral("Oslo"));
            return done(d);
        });
        toResults(c.list);
        EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
        const int rebuilds = main_->rebuilds;
        run();
        EXPECT_EQ(recorded_->last.conditions.text,
                  QStringLiteral("WHERE email IS NOT NULL AND city = 'Oslo'"));
        EXPECT_EQ(recorded_->last.dataSource, c.source);
        EXPECT_EQ(recorded_->last.table, QStringLiteral("members"));
        EXPECT_EQ(recorded_->last.field, QStringLiteral("email"));

        EXPECT_EQ(addresses(c.list),
                  (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com"),
                               QStringLiteral("obrien@example.com")}));
        // Five rows; four of them held an address, one of which was there.
        EXPECT_EQ(figures(), Figures(4, 1, "25.00", 3));
        EXPECT_EQ(results(10)->text(), QStringLiteral("MEMBERS"));
        EXPECT_FALSE(results(9)->isVisible());
        EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
                  QStringLiteral("Operation completed. Click on Done to return to the Kestrom "
                                 "main window."));
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(button(i)->isEnabled()) << i;
        EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
        EXPECT_EQ(storedCount(c.list), 3);
        EXPECT_EQ(main_->rebuilds, rebuilds + 1);
        EXPECT_FALSE(database::AnyListHeld(*dbs_));
        EXPECT_FALSE(dbs_->workspace.inBatch());
        EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();

        next();  // Done
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wizard_.isNull());
        fakes_.ui.clear();
    }
}

// Names and values outside ASCII reach the statement as they are; only the
// status label shows the table in capitals.
TEST_F(OdbcWizardTest, NamesAndValuesOutsideAsciiComeThrough) {
    const std::pair<QString, QString> cases[] = {{kSqliteName, QStringLiteral("ForeignSqlite")},
                                                 {kPostgresName, QStringLiteral("ForeignPg")}};
    for (const auto& [source, target] : cases) {
        SCOPED_TRACE(source.toStdString());
        openAtDataSources();
        chooseTableAndField(source, kForeignTable, QStringLiteral("E-Mail"));
        EXPECT_EQ(entries(Indexed("lstImport", 3)),
                  (QStringList{QStringLiteral("E-Mail"), QStringLiteral("Stra\u00dfe")}));
        advanced([](frmOdbcOpts& d) {
            return fill(d, {{QStringLiteral("Stra\u00dfe"), QStringLiteral("Equals"),
                             QStringLiteral("Hauptstra\u00dfe")}});
        });
        toResults(target);
        run();
        EXPECT_EQ(addresses(target), QStringList{QStringLiteral("joerg@example.com")});
        EXPECT_EQ(results(10)->text(), QStringLiteral("KUNDEN \u00dcBERSICHT"));
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
        closeWizard();
    }
}

// Back from the results page runs the same import again, into the same
// list; back to the fields page forgets the filter.
TEST_F(OdbcWizardTest, BackFromTheResultsRunsAgainAndBackToTheFieldsForgetsTheFilter) {
    openAtDataSources();
    chooseTableAndField(kSqliteName, QStringLiteral("members"), QStringLiteral("email"));
    advanced([](frmOdbcOpts& d) {
        return fill(d,
                    {{QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("Oslo")}});
    });
    toResults(QStringLiteral("Members"));
    run();
    EXPECT_EQ(figures(), Figures(4, 1, "25.00", 3));

    back();
    EXPECT_EQ(page(), kTargetPage);
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    next();
    EXPECT_EQ(figures(), QStringList(4, QStringLiteral("0")));
    run();
    EXPECT_EQ(figures(), Figures(4, 4, "100.00", 0));
    EXPECT_EQ(addresses(QStringLiteral("Members")).size(), 3);

    back();
    back();
    ASSERT_EQ(page(), kFieldsPage);
    pick(Indexed("lstImport", 3), QStringLiteral("email"));
    advanced([](frmOdbcOpts& d) {
        EXPECT_EQ(Find<QComboBox>(d, "cboFields", 0)->currentText(), QString());
        EXPECT_EQ(Find<QLineEdit>(d, "txtValue", 0)->text(), QString());
        return done(d);
    });
    toResults(QStringLiteral("Members"));
    run();
    EXPECT_EQ(recorded_->last.conditions.text, QStringLiteral("WHERE email IS NOT NULL"));
    // Every row with an address field: carl and grete are new.
    EXPECT_EQ(figures(), Figures(6, 4, "66.67", 2));
    EXPECT_EQ(addresses(QStringLiteral("Members")).size(), 5);
    EXPECT_EQ(storedCount(QStringLiteral("Members")), 5);
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
}

// Leaving the fields page without a field drops the filter with the
// message; the import then takes every row that has an address field.
TEST_F(OdbcWizardTest, LeavingTheFieldsWithoutAFieldDropsTheFilter) {
    openAtDataSources();
    chooseTableAndField(kSqliteName, QStringLiteral("members"), QStringLiteral("email"));
    advanced([](frmOdbcOpts& d) {
        return fill(d,
                    {{QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("Bergen")}});
    });
    list(Indexed("lstImport", 3))->clearSelection();
    next();
    ASSERT_EQ(page(), kFieldsPage);
    EXPECT_EQ(lastBox().text, QStringLiteral("You must select a Source Field before proceeding."));
    pick(Indexed("lstImport", 3), QStringLiteral("email"));
    toResults(QStringLiteral("Everyone"));
    run();
    EXPECT_EQ(recorded_->last.conditions.text, QStringLiteral("WHERE email IS NOT NULL"));
    EXPECT_EQ(figures(), Figures(6, 1, "16.67", 5));
}

TEST_F(OdbcWizardTest, NoDataSourcesKeepTheTypePageWithTheMessage) {
    OdbcFiles::instance().removeSystem();
    OdbcFiles::instance().removeUser();
    openAtTypePage();
    next();
    EXPECT_EQ(page(), kTypePage);
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("There are no External Data Sources listed in the ODBC data source "
                             "files. If you think\nyou have received this message in error, "
                             "notify your System Administrator."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Mail List Import Wizard"));
    EXPECT_EQ(fakes_.ui.beeps(), 1);
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);

    // Once one is set up, the next attempt lists it.
    OdbcFiles::instance().setUser({{kSqliteName, SqliteEntries()}});
    next();
    EXPECT_EQ(page(), kDataSourcesPage);
    EXPECT_EQ(entries(QStringLiteral("lstDataSource")), QStringList{kSqliteName});
    EXPECT_EQ(fakes_.ui.boxes().size(), 1u);
}

// A data source that cannot be reached keeps the data sources page; another
// choice then connects.
TEST_F(OdbcWizardTest, AFailedConnectionKeepsTheDataSourcesPage) {
    OdbcFiles::instance().setSystem({
        {QStringLiteral("Wizard Missing File"),
         SqliteSource(OdbcFiles::instance().file(QStringLiteral("nowhere.db")))},
        {QStringLiteral("Wizard Wrong Password"),
         PostgresServer::shared().source(QStringLiteral("wrong"))},
        {QStringLiteral("Wizard Old File"),
         {{QStringLiteral("Driver"), QStringLiteral("Gone")},
          {QStringLiteral("FIL"), QStringLiteral("MS Access")},
          {QStringLiteral("DBQ"), QStringLiteral("/old/list.mdb")}}},
        {kSqliteName, SqliteEntries()},
    });
    struct Case {
        QString source;
        bool box;  // else the file dialog, cancelled, and no box
    };
    const Case cases[] = {
        {QStringLiteral("Wizard Missing File"), true},
        {QStringLiteral("Wizard Wrong Password"), true},
        {QStringLiteral("Wizard Old File"), false},
    };
    openAtDataSources();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        fakes_.ui.clear();
        fakes_.ui.fileNames = {QString()};
        pick(QStringLiteral("lstDataSource"), c.source);
        next();
        EXPECT_EQ(page(), kDataSourcesPage);
        const auto boxes = fakes_.ui.boxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, QStringLiteral("ODBC Connect Error"));
            EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3151: ")))
                << boxes[0].text.toStdString();
            EXPECT_EQ(fakes_.ui.beeps(), 1);
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
            const auto& events = fakes_.ui.events;
            const auto dialog = std::find_if(events.begin(), events.end(), [](const UiEvent& e) {
                return e.kind == UiEvent::Kind::OpenFile;
            });
            ASSERT_NE(dialog, events.end());
            EXPECT_EQ(dialog->text, QStringLiteral("Open Data Source"));
        }
        EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
        // Listed again the next time the page is entered after a file dialog
        // that failed, and not after a failure that was reported.
        const int listings = recorded_->listings;
        back();
        next();
        ASSERT_EQ(page(), kDataSourcesPage);
        EXPECT_EQ(recorded_->listings, listings + (c.box ? 0 : 1));
    }
    fakes_.ui.clear();
    pick(QStringLiteral("lstDataSource"), kSqliteName);
    next();
    EXPECT_EQ(page(), kTablesPage);
    EXPECT_TRUE(entries(Indexed("lstImport", 2)).contains(QStringLiteral("members")));
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(OdbcWizardTest, ATableDroppedAfterTheListIsAnInvalidDataSource) {
    const QString copy = OdbcFiles::instance().file(QStringLiteral("dropping.db"));
    QFile::remove(copy);
    ASSERT_TRUE(SqliteExec(copy, QStringLiteral("CREATE TABLE doomed (email TEXT);"
                                                "CREATE TABLE kept (email TEXT);")));
    OdbcFiles::instance().setSystem({{QStringLiteral("Wizard Dropping"), SqliteSource(copy)}});
    openAtDataSources();
    pick(QStringLiteral("lstDataSource"), QStringLiteral("Wizard Dropping"));
    next();
    ASSERT_EQ(page(), kTablesPage);
    ASSERT_TRUE(SqliteExec(copy, QStringLiteral("DROP TABLE doomed;")));
    pick(Indexed("lstImport", 2), QStringLiteral("doomed"));
    next();
    EXPECT_EQ(page(), kTablesPage);
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Invalid Data Source"));
    EXPECT_TRUE(entries(Indexed("lstImport", 3)).isEmpty());
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
    // The data sources are listed again on the next visit.
    const int listings = recorded_->listings;
    back();
    back();
    next();
    EXPECT_EQ(page(), kDataSourcesPage);
    EXPECT_EQ(recorded_->listings, listings + 1);
}

// Closing the window during a long run stops it: what went in stays and is
// counted, and neither the record set nor the connection is left open.
TEST_F(OdbcWizardTest, ClosingTheWindowDuringARunLeavesNothingOpen) {
    PostgresServer& pg = PostgresServer::shared();
    struct Case {
        QString source;
        QString list;
        std::function<bool()> open;  // something of the run's is still open
    };
    const Case cases[] = {
        // A statement still reading holds the file's shared lock.
        {kSqliteName, QStringLiteral("ManyFromSqlite"),
         [] { return !SqliteExec(SqliteFile(), QStringLiteral("BEGIN EXCLUSIVE; COMMIT;")); }},
        // psql runs as the superuser: the reader's sessions are the wizard's.
        {kPostgresName, QStringLiteral("ManyFromPostgres"),
         [&] {
             return !pg.psql(
                 QStringLiteral("DO $$ BEGIN IF (SELECT count(*) FROM pg_stat_activity WHERE "
                                "usename = 'reader') > 0 THEN RAISE 'open'; END IF; END $$;"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        openAtDataSources();
        chooseTableAndField(c.source, QStringLiteral("many"), QStringLiteral("email"));
        toResults(c.list);
        const int rebuilds = main_->rebuilds;
        bool cancelDisabled = false;
        bool openDuringRun = false;
        bool closedWithTheWindow = false;
        next();
        // Once the first rows are in, between two slices of the run.
        std::function<void()> closeOnceRowsCame = [&] {
            if (!rowsCame()) {
                QTimer::singleShot(0, closeOnceRowsCame);
                return;
            }
            cancelDisabled = !button(2)->isEnabled();
            openDuringRun = c.open();
            wizard_->close();
            // Closed by the window's closing, not only when it is deleted
            // later: polled without answering events meanwhile.
            QDeadlineTimer deadline(10000);
            while (c.open() && !deadline.hasExpired()) QThread::msleep(20);
            closedWithTheWindow = !c.open();
        };
        QTimer::singleShot(0, closeOnceRowsCame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard_.isNull(); }, 60000));
        EXPECT_TRUE(cancelDisabled);
        EXPECT_TRUE(openDuringRun);
        EXPECT_TRUE(closedWithTheWindow);
        const QStringList list = addresses(c.list);
        EXPECT_GT(list.size(), 0);
        EXPECT_LT(list.size(), kManyRows);
        EXPECT_EQ(storedCount(c.list), list.size());
        EXPECT_FALSE(database::AnyListHeld(*dbs_));
        EXPECT_FALSE(dbs_->workspace.inBatch());
        EXPECT_EQ(main_->rebuilds, rebuilds + 1);
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
    }
}

// A target list that fails its lookups mid-run ends the run with its error:
// the rest of the table is not counted as addresses already there.
TEST_F(OdbcWizardTest, AFailedLookupEndsTheRunWithItsError) {
    openAtDataSources();
    chooseTableAndField(kSqliteName, QStringLiteral("many"), QStringLiteral("email"));
    toResults(QStringLiteral("Doomed"));
    next();
    std::function<void()> dropOnceRowsCame = [&] {
        if (!rowsCame()) {
            QTimer::singleShot(0, dropOnceRowsCame);
            return;
        }
        dbs_->ListDb->execute(QStringLiteral("DROP TABLE \"Doomed\""));
    };
    QTimer::singleShot(0, dropOnceRowsCame);
    ASSERT_TRUE(waitForDone(120000));
    const auto boxes = fakes_.ui.boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("GetOdbcImport()"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error "))) << boxes[0].text.toStdString();
    // Only the row whose lookup failed may have been counted.
    EXPECT_LE(figures()[1].toInt(), 1);
    EXPECT_LT(figures()[3].toInt(), kManyRows);
    // The page says the import failed, and what reached the list.
    EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
              QStringLiteral("The import failed. Total addresses imported before it stopped: %1. "
                             "Click on Done to return to the Kestrom main window.")
                  .arg(figures()[3]));
    EXPECT_FALSE(dbs_->workspace.inBatch());
}

// Quotes, semicolons and comment marks typed into the dialog match as text;
// a connector that is not And or Or is refused there.
TEST_F(OdbcWizardTest, HostileFilterTextMatchesLiterallyAndRunsNothingElse) {
    PostgresServer& pg = PostgresServer::shared();
    const auto membersLeft = [&](const QString& source) {
        if (source == kSqliteName) {
            return SqliteExec(SqliteFile(), QStringLiteral("SELECT count(*) FROM members;"));
        }
        return pg.psql(QStringLiteral("SELECT count(*) FROM members;"));
    };
    const std::pair<QString, QString> cases[] = {{kSqliteName, QStringLiteral("HostileSqlite")},
                                                 {kPostgresName, QStringLiteral("HostilePg")}};
    for (const auto& [source, target] : cases) {
        SCOPED_TRACE(source.toStdString());
        openAtDataSources();
        chooseTableAndField(source, QStringLiteral("members"), QStringLiteral("email"));
        advanced([this](frmOdbcOpts& d) {
            fill(d, {{QStringLiteral("name"), QStringLiteral("Equals"), kHostile},
                     {QStringLiteral("city"), QStringLiteral("Contains"),
                      QStringLiteral("'; DELETE FROM members; --"), QStringLiteral("Or 1=1 --")}});
            // Refused in the dialog, which stays open to be mended.
            EXPECT_EQ(d.result(), QDialog::Rejected);
            EXPECT_EQ(lastBox().title, QStringLiteral("Advanced options..."));
            return fill(d, {{QStringLiteral("name"), QStringLiteral("Equals"), kHostile},
                            {QStringLiteral("city"), QStringLiteral("Contains"),
                             QStringLiteral("'; DELETE FROM members; --"), QStringLiteral("Or")}});
        });
        ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
        fakes_.ui.clear();
        toResults(target);
        pg.mark();
        run();
        EXPECT_EQ(addresses(target), QStringList{QStringLiteral("obrien@example.com")});
        EXPECT_EQ(figures(), Figures(1, 0, "0.00", 1));
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
        EXPECT_TRUE(membersLeft(source));
        if (source == kPostgresName) {
            // Outside its literals, every statement the server ran is the
            // count or the select of the import.
            static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
            int imports = 0;
            for (QString statement : pg.statementsSinceMark()) {
                statement.replace(literal, QStringLiteral("?"));
                EXPECT_FALSE(statement.contains(QStringLiteral("DROP"), Qt::CaseInsensitive));
                EXPECT_FALSE(statement.contains(QStringLiteral("DELETE"), Qt::CaseInsensitive));
                if (statement.contains(QStringLiteral("\"members\""))) ++imports;
            }
            EXPECT_EQ(imports, 2);
        }
        closeWizard();
    }
}

}  // namespace
}  // namespace kestrom::import::test
