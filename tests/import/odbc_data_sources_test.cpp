/*
 * Checks how ODBC sources are listed from the system and user ini files and then connected, along
 * with the boxes and beeps shown on failure. Some listing tests write sections through the shared
 * OdbcFiles instance and read them back through a unixODBC registry, while others use a scripted
 * registry to supply failing calls. The connection tests open SQLite and PostgreSQL sources by
 * name, or a SQLite file by driver and path. OdbcFiles keeps its contents from one test to the
 * next, so a test sets the files it depends on before it lists or connects.
 */
#include "import/odbc_data_sources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <deque>

#include "platform/error_catalogue.h"
#include "tests/servers/odbc_sources.h"
#include "tests/support/fakes.h"

namespace kestrom::import {
namespace {

using test::FakeUi;
using test::servers::IniEntries;
using test::servers::kSqliteDriver;
using test::servers::OdbcFiles;
using test::servers::PostgresServer;
using test::servers::SqliteExec;
using test::servers::SqliteSource;

using Sections = std::vector<std::pair<QString, IniEntries>>;

// Order and repeats are kept, so comparing the result also checks the sequence and names listed
// twice.
QStringList Names(const std::vector<OdbcSource>& sources) {
    QStringList out;
    for (const OdbcSource& s : sources) out.push_back(s.name);
    return out;
}

// kind stays at the default of OdbcSource. The database is a filler: ServerAndFileSourcesConnect
// reaches the one table of FixtureDb() with it, because the connection goes by the source's name.
OdbcSource Server(const QString& name) {
    OdbcSource s;
    s.name = name;
    s.database = QStringLiteral("x");
    return s;
}

OdbcSource FileSource(const QString& name, const QString& path, const QString& driver) {
    OdbcSource s;
    s.name = name;
    s.path = path;
    s.kind = kFileSource;
    s.fileType = QStringLiteral("SQLite");
    s.driver = driver;
    return s;
}

// This one entry is enough for a section to be listed as a server source, unless its value is
// empty or its name is one that the listing drops.
IniEntries Database(const QString& value) { return {{QStringLiteral("Database"), value}}; }

const QString& FixtureDb() {
    // The static is initialised once per process, so the tests share one file. IF NOT EXISTS lets
    // a file left by an earlier run pass.
    static const QString path = [] {
        const QString p = OdbcFiles::instance().file(QStringLiteral("sources.db"));
        // EXPECT, not ASSERT: a failing ASSERT returns without a value, which does not compile in
        // a lambda that returns a QString.
        EXPECT_TRUE(
            SqliteExec(p, QStringLiteral("CREATE TABLE IF NOT EXISTS people (email TEXT);")));
        return p;
    }();
    return path;
}

TEST(OdbcSourceNames, RefusesTheFileDriversByName) {
    struct Case {
        QString name;
        bool refused;
    };
    // "Text Files" and "Excel Files" are refused in this exact spelling, so a lower-case or longer
    // name passes. "quattro" is refused in lower case and also inside a longer name with a
    // capital, and "LOTUS 1-2-3 FILES" is refused in capitals, while "1-2-4" passes.
    const Case cases[] = {
        {QStringLiteral("Text Files"), true},
        {QStringLiteral("Excel Files"), true},
        {QStringLiteral("excel files"), false},
        {QStringLiteral("text files"), false},
        {QStringLiteral("Excel Files 2"), false},
        {QStringLiteral("My Quattro Pro"), true},
        {QStringLiteral("LOTUS 1-2-3 FILES"), true},
        {QStringLiteral("quattro"), true},
        {QStringLiteral("1-2-4"), false},
        {QStringLiteral("Customers"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRefusedSourceName(c.name), c.refused) << c.name.toStdString();
    }
}

TEST(OdbcSourceList, AcceptsByDatabaseOrByFileTypeAndFile) {
    // Twelve sections go in and five come out. A section needs a non-empty Database, or a FIL
    // entry together with a non-empty DBQ; FIL itself may be empty. The two names that begin with
    // ODBC, in capitals or not, are dropped, as are the refused ones, even though they have a
    // Database.
    OdbcFiles::instance().setSystem({
        {QStringLiteral("Sales"), Database(QStringLiteral("  sales  "))},
        {QStringLiteral("File"),
         {{QStringLiteral("Driver"), kSqliteDriver},
          {QStringLiteral("FIL"), QStringLiteral("SQLite")},
          {QStringLiteral("DBQ"), QStringLiteral("/data/list.db")}}},
        {QStringLiteral("File Without Type"), {{QStringLiteral("DBQ"), QStringLiteral("/x.db")}}},
        {QStringLiteral("Empty File"),
         {{QStringLiteral("FIL"), QStringLiteral("SQLite")}, {QStringLiteral("DBQ"), QString()}}},
        {QStringLiteral("Empty Database"), Database(QString())},
        {QStringLiteral("Empty Type"),
         {{QStringLiteral("FIL"), QString()}, {QStringLiteral("DBQ"), QStringLiteral("/y.db")}}},
        {QStringLiteral("excel files"), Database(QStringLiteral("xl"))},
        {QStringLiteral("Excel Files"), Database(QStringLiteral("xl"))},
        {QStringLiteral("ODBC Data Sources"), Database(QStringLiteral("odbc"))},
        {QStringLiteral("odbcSomething"), Database(QStringLiteral("odbc"))},
        {QStringLiteral("My Quattro Pro"), Database(QStringLiteral("q"))},
        {QStringLiteral("Kundenübersicht"), Database(QStringLiteral("kü"))},
    });
    // Clears user sources that an earlier test may have left.
    OdbcFiles::instance().setUser({});
    net::UnixOdbcRegistry registry;
    FakeUi ui;
    std::vector<OdbcSource> sources;
    ASSERT_EQ(GetOdbcSourceList(sources, 0, registry, ui), 0);
    EXPECT_TRUE(ui.events.empty());
    // The sources keep the order of their sections. This has to hold before the records are
    // indexed below.
    ASSERT_EQ(
        Names(sources),
        (QStringList{QStringLiteral("Sales"), QStringLiteral("File"), QStringLiteral("Empty Type"),
                     QStringLiteral("excel files"), QStringLiteral("Kundenübersicht")}));
    EXPECT_EQ(sources[0].kind, kServerSource);
    EXPECT_EQ(sources[0].database, QStringLiteral("sales"));
    EXPECT_EQ(sources[1].kind, kFileSource);
    EXPECT_EQ(sources[1].fileType, QStringLiteral("SQLite"));
    EXPECT_EQ(sources[1].path, QStringLiteral("/data/list.db"));
    EXPECT_EQ(sources[1].driver, kSqliteDriver);
    // FIL was present but empty: this is still a file source, with an empty type.
    EXPECT_EQ(sources[2].kind, kFileSource);
    EXPECT_EQ(sources[2].fileType, QString());
}

TEST(OdbcSourceList, MachineWideFirstThenTheUsersEachWithItsOwnRecord) {
    OdbcFiles::instance().setSystem(
        {{QStringLiteral("Shared"), Database(QStringLiteral("machine"))},
         {QStringLiteral("Machine"), Database(QStringLiteral("m"))}});
    OdbcFiles::instance().setUser({{QStringLiteral("Shared"), Database(QStringLiteral("mine"))}});
    net::UnixOdbcRegistry registry;
    FakeUi ui;
    // The stale entry must vanish: the listing replaces what the vector held.
    std::vector<OdbcSource> sources{Server(QStringLiteral("stale"))};
    ASSERT_EQ(ListOdbcSources(sources, registry, ui), 0);
    ASSERT_EQ(Names(sources), (QStringList{QStringLiteral("Shared"), QStringLiteral("Machine"),
                                           QStringLiteral("Shared")}));
    // Two sources are named Shared, so a value looked up by name alone, without its scope, would
    // give the same database twice.
    EXPECT_EQ(sources[0].database, QStringLiteral("machine"));
    EXPECT_EQ(sources[2].database, QStringLiteral("mine"));
    EXPECT_TRUE(ui.events.empty());
}

TEST(OdbcSourceList, MissingFilesListNothingAndTheWizardIsTold) {
    OdbcFiles::instance().removeSystem();
    OdbcFiles::instance().removeUser();
    net::UnixOdbcRegistry registry;
    FakeUi ui;
    std::vector<OdbcSource> sources;
    // The empty listing is told by its status only. No box appears, so it is left to the caller to
    // inform the user.
    EXPECT_EQ(ListOdbcSources(sources, registry, ui), kNoDataSources);
    EXPECT_TRUE(sources.empty());
    EXPECT_TRUE(ui.events.empty());
    // Only a user file: listed from the user's root alone.
    OdbcFiles::instance().setUser({{QStringLiteral("Mine"), Database(QStringLiteral("x"))}});
    EXPECT_EQ(ListOdbcSources(sources, registry, ui), 0);
    EXPECT_EQ(Names(sources), QStringList{QStringLiteral("Mine")});
    // OdbcFiles outlives the test, so a system file is put back, empty, in place of the removed
    // one.
    OdbcFiles::instance().setSystem({});
}

// A registry whose calls fail on cue: failures unixODBC gives only on a
// broken machine.
class ScriptedRegistry final : public net::OdbcRegistry {
public:
    // Also decides what lastCall() names: a value other than 0 means the failure came from
    // opening.
    int openResult = 0;
    std::deque<std::pair<int, QString>> names;  // result and name of each next()
    int open(net::DsnScope) override { return openResult; }
    int next(QString& name) override {
        // Running out of scripted names looks like the normal end of an enumeration.
        if (names.empty()) return err::NoMoreItems;
        // auto copies the pair, so rc and n stay valid after pop_front() destroys the element. The
        // name is handed out even with a failing rc, because the error box quotes it.
        auto [rc, n] = names.front();
        names.pop_front();
        name = n;
        return rc;
    }
    std::optional<QString> value(const QString& name, const QString& key) override {
        // Gives each name a non-empty Database, First becoming First.db, so that it passes the
        // listing as a server source.
        if (key == u"Database") return name + QStringLiteral(".db");
        return std::nullopt;
    }
    void close() override {}
    QString lastCall() const override {
        return openResult != 0 ? QStringLiteral("SQLAllocHandle()")
                               : QStringLiteral("SQLDataSources()");
    }
};

TEST(OdbcSourceList, AFailedOpenShowsTheDiagnosticAndTheStandardReport) {
    ScriptedRegistry registry;
    registry.openResult = -1;
    FakeUi ui;
    std::vector<OdbcSource> sources;
    // The failed open is reported twice, first as a diagnostic naming the call and its result,
    // then as the standard error box; the code itself goes back to the caller.
    EXPECT_EQ(GetOdbcSourceList(sources, 1, registry, ui), -1);
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Inside Sub: \tGetOdbcSourceList()\n"
                                            "Function called: \tSQLAllocHandle()\n"
                                            "Return value: \t-1"));
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("Error -1: ")));
    EXPECT_EQ(boxes[1].title, QStringLiteral("GetOdbcSourceList()"));
    EXPECT_EQ(ui.beeps(), 2);
}

TEST(OdbcSourceList, AFailedEnumerationKeepsTheNamesFoundSoFar) {
    ScriptedRegistry registry;
    // The failure sits between two good names: First is kept, Broken appears only in the box, and
    // Never is not reached, since the enumeration stops at the error.
    registry.names = {
        {0, QStringLiteral("First")}, {-1, QStringLiteral("Broken")}, {0, QStringLiteral("Never")}};
    FakeUi ui;
    std::vector<OdbcSource> sources;
    // A broken enumeration still returns 0, so the caller goes on with the partial list.
    EXPECT_EQ(GetOdbcSourceList(sources, 0, registry, ui), 0);
    EXPECT_EQ(Names(sources), QStringList{QStringLiteral("First")});
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Registry Enum Error"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Inside Sub: \tGetOdbcSourceList()\n"
                                            "Function called: \tSQLDataSources()\n"
                                            "Return value: \t-1\n"
                                            "Registry Value: \tBroken"));
}

// ---- connecting

TEST(OdbcConnectSource, ServerAndFileSourcesConnect) {
    OdbcFiles::instance().setSystem({{QStringLiteral("Lists"), SqliteSource(FixtureDb())}});
    FakeUi ui;
    std::unique_ptr<net::OdbcConnection> c;
    ASSERT_EQ(ConnectOdbcSource(Server(QStringLiteral("Lists")), c, ui), 0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->tables().size(), 1u);
    // The system file has no section called Some File, so this connection has to come from the
    // driver and the path.
    const OdbcSource file = FileSource(QStringLiteral("Some File"), FixtureDb(), kSqliteDriver);
    ASSERT_EQ(ConnectOdbcSource(file, c, ui), 0);
    EXPECT_EQ(c->tables().size(), 1u);
    EXPECT_TRUE(ui.events.empty());
}

TEST(OdbcConnectSource, FailuresShowTheDriversMessage) {
    PostgresServer& pg = PostgresServer::shared();
    // Two of the sources below point at the shared PostgreSQL server; if it could not be started,
    // the test stops here with the server's reason.
    ASSERT_TRUE(pg.isValid()) << pg.why().toStdString();
    // Four causes, one outcome: a wrong password, no server on the port, a driver that is not
    // installed and a missing database file all give the same status, an empty pointer, one box
    // and one beep.
    OdbcFiles::instance().setSystem(
        {{QStringLiteral("Wrong Password"), pg.source(QStringLiteral("wrong"))},
         {QStringLiteral("Down"), pg.source({}, test::servers::FreePort())},
         {QStringLiteral("No Driver"),
          {{QStringLiteral("Driver"), QStringLiteral("Gone")},
           {QStringLiteral("Database"), QStringLiteral("x")}}},
         {QStringLiteral("Missing File"),
          SqliteSource(OdbcFiles::instance().file(QStringLiteral("nowhere.db")))}});
    for (const QString& name : {QStringLiteral("Wrong Password"), QStringLiteral("Down"),
                                QStringLiteral("No Driver"), QStringLiteral("Missing File")}) {
        FakeUi ui;
        std::unique_ptr<net::OdbcConnection> c;
        EXPECT_EQ(ConnectOdbcSource(Server(name), c, ui), err::OdbcConnectFailed)
            << name.toStdString();
        EXPECT_FALSE(c);
        const auto boxes = ui.boxes();
        ASSERT_EQ(boxes.size(), 1u) << name.toStdString();
        EXPECT_EQ(boxes[0].title, QStringLiteral("ODBC Connect Error"));
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3151: ")));
        // The wording differs between drivers, so only its presence is checked: the prefix has 12
        // characters, and at least 23 are needed in all.
        EXPECT_GT(boxes[0].text.size(), QStringLiteral("Error 3151: ").size() + 10)
            << boxes[0].text.toStdString();
        EXPECT_EQ(ui.beeps(), 1);
    }
    // SQLite creates a missing database when it opens one in its default mode; the failed
    // connection must leave no such file behind.
    EXPECT_FALSE(QFile::exists(OdbcFiles::instance().file(QStringLiteral("nowhere.db"))));
}

TEST(OdbcConnectSource, AFileSourceWithoutItsDriverOffersTheFileDialog) {
    // Not Here is not an installed driver, so ConnectOdbcSource asks for a file instead of using
    // the stored path.
    const OdbcSource file = FileSource(QStringLiteral("Old File"), QStringLiteral("/old/list.mdb"),
                                       QStringLiteral("Not Here"));
    std::unique_ptr<net::OdbcConnection> c;
    {
        FakeUi ui;
        // The blanks check that the chosen path is trimmed before it is opened.
        ui.fileNames = {QStringLiteral(" ") + FixtureDb() + QStringLiteral(" ")};
        ASSERT_EQ(ConnectOdbcSource(file, c, ui), 0);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->tables().size(), 1u);
        ASSERT_EQ(ui.events.size(), 1u);
        EXPECT_EQ(ui.events[0].kind, test::UiEvent::Kind::OpenFile);
        EXPECT_EQ(ui.events[0].text, QStringLiteral("Open Data Source"));
    }
    struct Case {
        const char* what;
        QString chosen;
        QString driver;
    };
    // The cancelled case names a working driver, so the empty file name has to be the cause of the
    // failure; in the second the file is good and the driver is missing.
    const Case failures[] = {
        {"cancelled", QString(), kSqliteDriver},
        {"no driver for the chosen file either", FixtureDb(), QStringLiteral("Not Here Either")},
    };
    for (const Case& k : failures) {
        FakeUi ui;
        ui.fileNames = {k.chosen};
        ConnectOptions options;
        options.fileDriver = k.driver;
        // Both cases end with kReported and without a box, so this status alone does not mean that
        // a message was shown.
        EXPECT_EQ(ConnectOdbcSource(file, c, ui, options), kReported) << k.what;
        EXPECT_FALSE(c) << k.what;
        EXPECT_TRUE(ui.boxes().empty()) << k.what;
    }
}

}  // namespace
}  // namespace kestrom::import
