/*
 * Exercises ODBC source listing, connection texts, catalogue queries and parameterised selects
 * against real SQLite and PostgreSQL drivers. Tests first write data source registrations through
 * SetSources, then either walk them with the registry or connect by name, because a connection by
 * name finds its source only through those registrations. The registrations are state shared by
 * the whole executable, so a test that needs particular sources sets them itself instead of
 * relying on an earlier one. SQLite cases share one database file built on first use, while
 * PostgreSQL cases share tables created once per suite and open a new connection per test. Both
 * sets of data are read by several tests with fixed counts, so their rows must stay as created.
 */
#include "net/odbc_client.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>

#include "platform/error_catalogue.h"
#include "tests/servers/odbc_sources.h"

namespace kestrom::net {
namespace {

using test::servers::IniEntries;
using test::servers::OdbcFiles;
using test::servers::PostgresServer;
using test::servers::SqliteExec;
using test::servers::SqliteSource;

// 69 characters, so a name buffer or limit of 64 would cut it and the table listing and field
// lookup would no longer match.
const QString kLongName = QStringLiteral(
    "a_table_whose_name_runs_on_well_past_the_sixty_four_"
    "characters_of_old");

// One SQLite file for the whole executable: the catalogue cases and the
// values below.
const QString& SqliteFile() {
    // The lambda runs on the first call only. Running the script again on the same file would
    // fail, since its CREATE TABLE statements have no IF NOT EXISTS.
    static const QString path = [] {
        const QString p = OdbcFiles::instance().file(QStringLiteral("client.db"));
        // The tables are chosen for what the catalogue calls must cope with: system-style names in
        // two capitalisations, columns out of alphabetical order, embedded quotes, non-ASCII text,
        // and a_b beside axb, which a pattern lookup would confuse. The AUTOINCREMENT column makes
        // SQLite add its own sqlite_sequence table, giving the listing test an engine table to
        // leave out. kLongName goes in between double quotes unescaped, which works because it
        // contains none.
        const bool ok = SqliteExec(
            p,
            QStringLiteral(
                "CREATE TABLE people (id INTEGER, name TEXT, email TEXT, joined DATE,"
                " score REAL, photo BLOB);"
                "INSERT INTO people VALUES (1, 'Ann', 'ann@example.com', '2024-01-02', 1.5,"
                " x'00ff');"
                "INSERT INTO people VALUES (2, 'Bob', NULL, NULL, NULL, NULL);"
                "INSERT INTO people VALUES (3, 'x''; DROP TABLE people; --',"
                " 'drop@example.com', NULL, NULL, NULL);"
                "CREATE TABLE \"Kunden Übersicht\" (\"Straße\" TEXT, \"E-Mail\" TEXT);"
                "INSERT INTO \"Kunden Übersicht\" VALUES ('Hauptstraße 1', 'jürgen@beispiel.de');"
                "CREATE TABLE MSysObjects (x); CREATE TABLE msysACEs (x);"
                "CREATE TABLE MyTable (zeta TEXT, alpha TEXT, mid TEXT);"
                "CREATE TABLE \"") +
                kLongName +
                QStringLiteral("\" (v TEXT);"
                               "CREATE TABLE \"say \"\"hi\"\"\" (\"a\"\"b\" TEXT);"
                               "CREATE TABLE a_b (v TEXT); CREATE TABLE axb (w TEXT);"
                               "CREATE VIEW adults AS SELECT name FROM people;"
                               "CREATE TABLE counter (n INTEGER PRIMARY KEY "
                               "AUTOINCREMENT);"));
        // A non-fatal check, because the lambda returns a value and the ASSERT macros only work in
        // functions returning void. A failed script is reported here, and the tests then go on
        // with whatever the file holds.
        EXPECT_TRUE(ok);
        return p;
    }();
    return path;
}

// Passes on both scopes each time: leaving out user hands over an empty user list, so user sources
// of an earlier test are not meant to carry over. Call it before constructing a connection that
// names one of the sources.
void SetSources(const std::vector<std::pair<QString, IniEntries>>& system,
                const std::vector<std::pair<QString, IniEntries>>& user = {}) {
    OdbcFiles::instance().setSystem(system);
    OdbcFiles::instance().setUser(user);
}

// Walks one scope from open to close and keeps the order in which the registry delivers the names,
// so callers can check file order.
QStringList Names(OdbcRegistry& registry, DsnScope scope) {
    QStringList names;
    EXPECT_EQ(registry.open(scope), 0);
    QString name;
    int rc = 0;
    while ((rc = registry.next(name)) == 0) names.push_back(name);
    // The loop stops on any non-zero code. Without this check a read error halfway would pass for
    // a shorter list.
    EXPECT_EQ(rc, err::NoMoreItems);
    registry.close();
    return names;
}

// Replaces the current registrations with the single source Fixture, then connects through it, so
// sources a test set earlier are gone afterwards. The caller owns the connection.
std::unique_ptr<OdbcConnection> ConnectSqlite() {
    SetSources({{QStringLiteral("Fixture"), SqliteSource(SqliteFile())}});
    return std::make_unique<OdbcConnection>(DataSourceText(QStringLiteral("Fixture")));
}

// Drops the schemas and sorts, so comparisons do not depend on the order the driver reports. The
// sort is case-sensitive by code unit: capitals come before lower case, and "_" comes before "d",
// which puts a_b ahead of adults.
QStringList TableNames(OdbcConnection& c) {
    QStringList out;
    for (const OdbcTable& t : c.tables()) out.push_back(t.name);
    out.sort();
    return out;
}

// Runs a query and collects one value per row through text() without a column number, so it suits
// queries that select a single column. NULL becomes the marker <NULL> instead of being skipped,
// which keeps the list as long as the result. The values fill the ? placeholders in order.
QStringList Column(OdbcConnection& c, const QString& sql, const QStringList& values = {}) {
    QStringList out;
    const auto q = c.select(sql, values);
    while (q->next()) out.push_back(q->text().value_or(QStringLiteral("<NULL>")));
    return out;
}

// ---- registrations

TEST(OdbcRegistry, ListsEachScopeOnItsOwnInFileOrder) {
    // Shared is registered in both scopes, so a registry that merged them would show extra or
    // missing names. Neither list is in alphabetical order, so sorting would be noticed too.
    SetSources({{QStringLiteral("Shared"), SqliteSource(QStringLiteral("/a.db"))},
                {QStringLiteral("Machine Only"), SqliteSource(QStringLiteral("/b.db"))}},
               {{QStringLiteral("Mine"), SqliteSource(QStringLiteral("/c.db"))},
                {QStringLiteral("Shared"), SqliteSource(QStringLiteral("/d.db"))}});
    UnixOdbcRegistry registry;
    EXPECT_EQ(Names(registry, DsnScope::System),
              (QStringList{QStringLiteral("Shared"), QStringLiteral("Machine Only")}));
    EXPECT_EQ(Names(registry, DsnScope::User),
              (QStringList{QStringLiteral("Mine"), QStringLiteral("Shared")}));
}

// The same source name carries different keys in each scope. System has FIL but no DBQ, user has
// DBQ but no FIL, so a fallback from one scope to the other would turn an expected nullopt into a
// value.
TEST(OdbcRegistry, ReadsValuesOfTheOpenScopeOnly) {
    SetSources({{QStringLiteral("Shared"),
                 {{QStringLiteral("Database"), QStringLiteral("/machine.db")},
                  {QStringLiteral("FIL"), QString()}}}},
               {{QStringLiteral("Shared"),
                 {{QStringLiteral("Database"), QStringLiteral("/user.db")},
                  {QStringLiteral("DBQ"), QStringLiteral("/käse.db")}}}});
    UnixOdbcRegistry registry;
    ASSERT_EQ(registry.open(DsnScope::System), 0);
    EXPECT_EQ(registry.value(QStringLiteral("Shared"), QStringLiteral("Database")),
              QStringLiteral("/machine.db"));
    // A key that is present without text gives an empty string, whereas an absent key or an
    // unknown source gives nullopt. Callers can tell the two apart.
    EXPECT_EQ(registry.value(QStringLiteral("Shared"), QStringLiteral("FIL")), QString());
    EXPECT_EQ(registry.value(QStringLiteral("Shared"), QStringLiteral("DBQ")), std::nullopt);
    EXPECT_EQ(registry.value(QStringLiteral("Nobody"), QStringLiteral("Database")), std::nullopt);
    // Opens the second scope without closing the first: open must switch scopes by itself, and
    // later lookups must see user entries only.
    ASSERT_EQ(registry.open(DsnScope::User), 0);
    EXPECT_EQ(registry.value(QStringLiteral("Shared"), QStringLiteral("Database")),
              QStringLiteral("/user.db"));
    EXPECT_EQ(registry.value(QStringLiteral("Shared"), QStringLiteral("DBQ")),
              QStringLiteral("/käse.db"));
    EXPECT_EQ(registry.value(QStringLiteral("Shared"), QStringLiteral("FIL")), std::nullopt);
}

// An absent file counts as an empty one: Names expects open to return 0 and the first next to
// report the end of the list, not an error.
TEST(OdbcRegistry, MissingFilesListNothing) {
    OdbcFiles::instance().removeSystem();
    OdbcFiles::instance().removeUser();
    UnixOdbcRegistry registry;
    EXPECT_TRUE(Names(registry, DsnScope::System).isEmpty());
    EXPECT_TRUE(Names(registry, DsnScope::User).isEmpty());
    ASSERT_EQ(registry.open(DsnScope::User), 0);
    EXPECT_EQ(registry.value(QStringLiteral("Any"), QStringLiteral("Database")), std::nullopt);
    // Registers empty lists again, so that the removal does not carry over into later tests.
    SetSources({});
}

// ---- connection texts

TEST(ConnectionText, BracesValuesThatWouldEndOrOpenAnAttribute) {
    struct Case {
        QString value;
        QString text;
    };
    // A value is wrapped in braces when it holds a separator, a brace or an equals sign, or has
    // spaces at its ends; a space inside needs none. Within braces only the closing brace is
    // doubled: {x} becomes an opening brace, then {x, then }}, then the final brace, giving
    // {{x}}}.
    const Case cases[] = {
        {QStringLiteral("Plain Name"), QStringLiteral("DSN=Plain Name;")},
        {QStringLiteral("a;b"), QStringLiteral("DSN={a;b};")},
        {QStringLiteral("a}b"), QStringLiteral("DSN={a}}b};")},
        {QStringLiteral("{x}"), QStringLiteral("DSN={{x}}};")},
        {QStringLiteral("k=v"), QStringLiteral("DSN={k=v};")},
        {QStringLiteral(" padded "), QStringLiteral("DSN={ padded };")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectionText({{QStringLiteral("DSN"), c.value}}), c.text)
            << c.value.toStdString();
    }
}

// ---- SQLite through its driver

TEST(OdbcSqlite, ListsTablesAndViewsButNotTheEnginesOwn) {
    const auto c = ConnectSqlite();
    // The exact list proves what is left out as well as what is found: MSysObjects and msysACEs
    // are missing despite their different capitalisation, and so is sqlite_sequence. The view
    // adults is listed like a table.
    EXPECT_EQ(TableNames(*c),
              (QStringList{QStringLiteral("Kunden Übersicht"), QStringLiteral("MyTable"),
                           QStringLiteral("a_b"), kLongName, QStringLiteral("adults"),
                           QStringLiteral("axb"), QStringLiteral("counter"),
                           QStringLiteral("people"), QStringLiteral("say \"hi\"")}));
}

TEST(OdbcSqlite, FieldsInCatalogueOrderForTheOneTableNamed) {
    const auto c = ConnectSqlite();
    struct Case {
        QString table;
        QStringList fields;
    };
    // MyTable expects zeta, alpha, mid, the order of creation, so sorted fields would fail. An
    // unknown table gives an empty list, not an exception.
    const Case cases[] = {
        {QStringLiteral("MyTable"),
         {QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("mid")}},
        {QStringLiteral("Kunden Übersicht"), {QStringLiteral("Straße"), QStringLiteral("E-Mail")}},
        // "_" would match any character in a catalogue pattern.
        {QStringLiteral("a_b"), {QStringLiteral("v")}},
        {QStringLiteral("say \"hi\""), {QStringLiteral("a\"b")}},
        {kLongName, {QStringLiteral("v")}},
        {QStringLiteral("gone"), {}},
    };
    // The schema is left null because the SQLite tables are looked up by name alone.
    for (const Case& k : cases)
        EXPECT_EQ(c->fields({QString(), k.table}), k.fields) << k.table.toStdString();
}

// Column numbers passed to text() start at 1, so text(1) is id and text(6) is photo. The query is
// ordered by id because the checks depend on which row next() has reached.
TEST(OdbcSqlite, ReadsEveryKindOfValueAsTextAndNullAsNothing) {
    const auto c = ConnectSqlite();
    EXPECT_EQ(c->identifierQuote(), QStringLiteral("\""));
    const auto q =
        c->select(QStringLiteral("SELECT id, name, email, joined, score, photo FROM people "
                                 "ORDER BY id"),
                  {});
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->text(1), QStringLiteral("1"));
    EXPECT_EQ(q->text(3), QStringLiteral("ann@example.com"));
    EXPECT_EQ(q->text(4), QStringLiteral("2024-01-02"));
    EXPECT_EQ(q->text(5), QStringLiteral("1.5"));
    // Drivers differ in how they write a blob as text, so only the hexadecimal digits are
    // required, in either case and with anything around them.
    EXPECT_TRUE(q->text(6).value_or(QString()).toLower().contains(QStringLiteral("00ff")));
    ASSERT_TRUE(q->next());
    // In the second row email and joined are NULL. They must come back as nullopt, which an empty
    // string would not satisfy.
    EXPECT_EQ(q->text(3), std::nullopt);
    EXPECT_EQ(q->text(4), std::nullopt);
    // The third row must exist and nothing may follow it, so the end of the result is reported by
    // false, not by an exception.
    ASSERT_TRUE(q->next());
    EXPECT_FALSE(q->next());
}

TEST(OdbcSqlite, NonAsciiNamesAndValuesComeThroughWhole) {
    const auto c = ConnectSqlite();
    const OdbcTable t{QString(), QStringLiteral("Kunden Übersicht")};
    // Both column names need the quotes: bare E-Mail would be parsed as E minus Mail. Non-ASCII
    // text travels here in the statement, in the bound value and in the result, so a wrong
    // encoding in any of the three loses the match or garbles the answer.
    EXPECT_EQ(Column(*c,
                     QStringLiteral("SELECT ") + c->quoteIdentifier(QStringLiteral("E-Mail")) +
                         QStringLiteral(" FROM ") + c->quoteTable(t) + QStringLiteral(" WHERE ") +
                         c->quoteIdentifier(QStringLiteral("Straße")) + QStringLiteral(" = ?"),
                     {QStringLiteral("Hauptstraße 1")}),
              QStringList{QStringLiteral("jürgen@beispiel.de")});
}

TEST(OdbcSqlite, LongValuesAreReadWhole) {
    const auto c = ConnectSqlite();
    // 5012 UTF-16 units, or 10012 bytes in UTF-8, since each ä takes two bytes. A value read in
    // pieces must be joined without losing the tail or splitting a character, and the ASCII ending
    // shows whether the tail arrived. The text passes through a parameter, so binding is tested at
    // the same length.
    const QString big = QString(5000, u'ä') + QStringLiteral("@example.com");
    EXPECT_EQ(Column(*c, QStringLiteral("SELECT ?"), {big}), QStringList{big});
}

TEST(OdbcSqlite, BoundValuesMatchLiterallyAndRunNothingElse) {
    const auto c = ConnectSqlite();
    // This is the stored name of the third row, where the script writes the quote doubled. Bound
    // as a parameter it needs no escaping, so it finds that row and returns its address.
    const QString hostile = QStringLiteral("x'; DROP TABLE people; --");
    EXPECT_EQ(Column(*c, QStringLiteral("SELECT email FROM people WHERE name = ?"), {hostile}),
              QStringList{QStringLiteral("drop@example.com")});
    EXPECT_EQ(c->count(QStringLiteral("SELECT COUNT(*) FROM people WHERE name = ?"), {hostile}), 1);
    // Still three rows, so the DROP inside the value was compared as text and not executed.
    EXPECT_EQ(c->count(QStringLiteral("SELECT COUNT(*) FROM people"), {}), 3);
}

TEST(OdbcSqlite, QuotesIdentifiersWithTheDriversQuote) {
    const auto c = ConnectSqlite();
    // Each quote inside the name is doubled and one is added at either end: say "hi" becomes "say
    // ""hi""".
    EXPECT_EQ(c->quoteIdentifier(QStringLiteral("say \"hi\"")),
              QStringLiteral("\"say \"\"hi\"\"\""));
    // The table has no rows, so an empty list is the expected answer. What counts is that the
    // statement is accepted, since a refused one would throw from select.
    EXPECT_EQ(Column(*c, QStringLiteral("SELECT ") + c->quoteIdentifier(QStringLiteral("a\"b")) +
                             QStringLiteral(" FROM ") +
                             c->quoteTable({QString(), QStringLiteral("say \"hi\"")})),
              QStringList{});
}

TEST(OdbcSqlite, RefusedStatementsAndMissingTablesGiveTheCallFailure) {
    const auto c = ConnectSqlite();
    // A missing table, a missing column and a syntax error must all surface from select itself,
    // before any call to next.
    for (const QString& sql :
         {QStringLiteral("SELECT email FROM gone"), QStringLiteral("SELECT nothing FROM people"),
          QStringLiteral("SELEKT 1")}) {
        try {
            c->select(sql, {});
            // Reached only if select did not throw. It records the failure and lets the loop try
            // the remaining statements.
            ADD_FAILURE() << sql.toStdString();
        } catch (const OdbcError& e) {
            EXPECT_EQ(e.number(), err::OdbcCallFailed) << sql.toStdString();
            EXPECT_FALSE(e.description().isEmpty()) << sql.toStdString();
        }
    }
}

// A name that would read as more attributes reaches the data source it names.
TEST(OdbcSqlite, NamesThatWouldEndAnAttributeConnectByName) {
    // Written without braces, the third name would give DSN=x;DRIVER=nothing, which asks for a
    // source x and a second attribute. Plain Name is the ordinary case beside the special ones.
    for (const QString& name : {QStringLiteral("semi;colon"), QStringLiteral("brace}d"),
                                QStringLiteral("x;DRIVER=nothing"), QStringLiteral("Plain Name")}) {
        SetSources({{name, SqliteSource(SqliteFile())}});
        // Takes the bare name instead of a finished connection text, so the constructor has to do
        // the bracing that DataSourceText does elsewhere.
        OdbcConnection c(name, OdbcConnection::By::DataSourceName);
        EXPECT_TRUE(TableNames(c).contains(QStringLiteral("people"))) << name.toStdString();
    }
}

TEST(OdbcSqlite, FileConnectionsOpenTheDatabaseByDriverAndFile) {
    // Names the driver and the file directly, so no registration is needed and SetSources is not
    // called.
    OdbcConnection c(FileText(test::servers::kSqliteDriver, SqliteFile()));
    EXPECT_TRUE(TableNames(c).contains(QStringLiteral("people")));
}

TEST(OdbcConnect, FailuresCarryTheDriversMessage) {
    PostgresServer& pg = PostgresServer::shared();
    ASSERT_TRUE(pg.isValid()) << pg.why().toStdString();
    const QString missingFile = OdbcFiles::instance().file(QStringLiteral("not-there.db"));
    // Each source fails at a different stage: login, network, loading the driver and opening the
    // file. Not Registered is left out on purpose, so that its lookup fails in the driver manager.
    SetSources({{QStringLiteral("Wrong Password"), pg.source(QStringLiteral("nope"))},
                {QStringLiteral("Server Down"), pg.source({}, test::servers::FreePort())},
                {QStringLiteral("No Driver"),
                 {{QStringLiteral("Driver"), QStringLiteral("Not Installed")},
                  {QStringLiteral("Database"), QStringLiteral("x")}}},
                {QStringLiteral("No File"), SqliteSource(missingFile)}});
    struct Case {
        QString dsn;
        // Only the class of the SQLSTATE is compared, because the remaining characters vary
        // between drivers. Class 08 is a connection error and IM comes from the ODBC driver
        // manager. The null prefix for No File matches any state.
        QString sqlStatePrefix;
    };
    const Case cases[] = {
        {QStringLiteral("Wrong Password"), QStringLiteral("08")},
        {QStringLiteral("Server Down"), QStringLiteral("08")},
        {QStringLiteral("No Driver"), QStringLiteral("IM")},
        {QStringLiteral("No File"), QString()},
        {QStringLiteral("Not Registered"), QStringLiteral("IM")},
    };
    for (const Case& k : cases) {
        try {
            OdbcConnection c(DataSourceText(k.dsn));
            ADD_FAILURE() << k.dsn.toStdString();
        } catch (const OdbcError& e) {
            EXPECT_EQ(e.number(), err::OdbcConnectFailed) << k.dsn.toStdString();
            EXPECT_TRUE(e.sqlState().startsWith(k.sqlStatePrefix))
                << k.dsn.toStdString() << " " << e.sqlState().toStdString();
            // Equality with the catalogue text would mean the general description was used and the
            // driver's own message was lost.
            EXPECT_NE(e.description(), ErrorDescription(err::OdbcConnectFailed))
                << k.dsn.toStdString();
        }
    }
    // SQLite by default creates a database that does not exist, so a failed connection must also
    // leave no empty file behind.
    EXPECT_FALSE(QFile::exists(missingFile));
}

// ---- PostgreSQL through its driver

class OdbcPostgres : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The script drops its tables and the sales
    // schema first, so it can be repeated on a server that still holds them. GRANT ALL on people
    // matters to TheConnectionRefusesChanges: with fewer rights the DELETE would fail for lack of
    // privilege and prove nothing about the connection.
    static void SetUpTestSuite() {
        PostgresServer& pg = PostgresServer::shared();
        ASSERT_TRUE(pg.isValid()) << pg.why().toStdString();
        ASSERT_TRUE(pg.psql(QStringLiteral(
            "DROP TABLE IF EXISTS people, \"MixedCase\", mixedcase, \"Grüße\";"
            "DROP SCHEMA IF EXISTS sales CASCADE;"
            "CREATE TABLE people (id integer, name text, email text, joined date);"
            "GRANT ALL ON people TO reader;"
            "INSERT INTO people VALUES (1, 'Ann', 'ann@example.com', '2024-01-02'),"
            " (2, 'x''; DROP TABLE people; --', 'drop@example.com', NULL),"
            " (3, 'Bob', NULL, NULL);"
            "CREATE TABLE \"MixedCase\" (\"Email\" text); INSERT INTO \"MixedCase\" VALUES "
            "('upper@x.com');"
            "CREATE TABLE mixedcase (email text); INSERT INTO mixedcase VALUES ('lower@x.com');"
            "CREATE TABLE \"Grüße\" (\"Straße\" text, \"E-Mail\" text);"
            "INSERT INTO \"Grüße\" VALUES ('Hauptstraße 1', 'jürgen@beispiel.de');"
            "CREATE SCHEMA sales; GRANT USAGE ON SCHEMA sales TO reader;"
            "CREATE TABLE sales.leads (mail text); GRANT SELECT ON sales.leads TO reader;")))
            << pg.why().toStdString();
    }
    // Registers the server again for each test, because other tests replace the sources, and opens
    // a new connection so that a failed statement in one test cannot affect the next.
    void SetUp() override {
        SetSources({{QStringLiteral("Server"), PostgresServer::shared().source()}});
        c = std::make_unique<OdbcConnection>(DataSourceText(QStringLiteral("Server")));
    }
    std::unique_ptr<OdbcConnection> c;
};

TEST_F(OdbcPostgres, ListsUserTablesWithTheirSchemasButNotTheCatalogues) {
    std::vector<OdbcTable> tables = c->tables();
    for (const OdbcTable& t : tables) {
        EXPECT_NE(t.schema, QStringLiteral("pg_catalog")) << t.name.toStdString();
        EXPECT_NE(t.schema, QStringLiteral("information_schema")) << t.name.toStdString();
    }
    // Compares schema and name together, so a table reported under the wrong schema is not found.
    // Presence is checked instead of the full list, which leaves room for other tables on the
    // shared server.
    const auto has = [&](const QString& schema, const QString& name) {
        return std::find(tables.begin(), tables.end(), OdbcTable{schema, name}) != tables.end();
    };
    EXPECT_TRUE(has(QStringLiteral("public"), QStringLiteral("people")));
    EXPECT_TRUE(has(QStringLiteral("public"), QStringLiteral("MixedCase")));
    EXPECT_TRUE(has(QStringLiteral("public"), QStringLiteral("mixedcase")));
    EXPECT_TRUE(has(QStringLiteral("public"), QStringLiteral("Grüße")));
    EXPECT_TRUE(has(QStringLiteral("sales"), QStringLiteral("leads")));
}

TEST_F(OdbcPostgres, CaseSensitiveNamesReachTheirOwnTable) {
    struct Case {
        QString table, field, value;
    };
    const Case cases[] = {
        {QStringLiteral("MixedCase"), QStringLiteral("Email"), QStringLiteral("upper@x.com")},
        {QStringLiteral("mixedcase"), QStringLiteral("email"), QStringLiteral("lower@x.com")},
    };
    for (const Case& k : cases) {
        const OdbcTable t{QStringLiteral("public"), k.table};
        // The catalogue lookup must respect case too, or it would return the field of the other
        // table or both.
        EXPECT_EQ(c->fields(t), QStringList{k.field});
        EXPECT_EQ(Column(*c, QStringLiteral("SELECT ") + c->quoteIdentifier(k.field) +
                                 QStringLiteral(" FROM ") + c->quoteTable(t)),
                  QStringList{k.value});
    }
}

TEST_F(OdbcPostgres, NonAsciiAndOtherSchemas) {
    EXPECT_EQ(c->fields({QStringLiteral("public"), QStringLiteral("Grüße")}),
              (QStringList{QStringLiteral("Straße"), QStringLiteral("E-Mail")}));
    EXPECT_EQ(
        Column(*c, QStringLiteral("SELECT \"E-Mail\" FROM public.\"Grüße\" WHERE \"Straße\" = ?"),
               {QStringLiteral("Hauptstraße 1")}),
        QStringList{QStringLiteral("jürgen@beispiel.de")});
    // The sales schema is not on PostgreSQL's default search path, so the lookup has to use the
    // schema it is given.
    EXPECT_EQ(c->fields({QStringLiteral("sales"), QStringLiteral("leads")}),
              QStringList{QStringLiteral("mail")});
}

TEST_F(OdbcPostgres, ValuesOfEveryTypeAndBoundComparisons) {
    EXPECT_EQ(Column(*c, QStringLiteral("SELECT joined FROM people ORDER BY id")),
              (QStringList{QStringLiteral("2024-01-02"), QStringLiteral("<NULL>"),
                           QStringLiteral("<NULL>")}));
    // The bound value is text while id is an integer, so it has to be converted for the
    // comparison. With 2 it selects rows 2 and 3, and the NULL address of row 3 stays in the list
    // as the marker.
    EXPECT_EQ(Column(*c, QStringLiteral("SELECT email FROM people WHERE id >= ? ORDER BY id"),
                     {QStringLiteral("2")}),
              (QStringList{QStringLiteral("drop@example.com"), QStringLiteral("<NULL>")}));
    EXPECT_EQ(c->count(QStringLiteral("SELECT COUNT(*) FROM people WHERE name = ?"),
                       {QStringLiteral("x'; DROP TABLE people; --")}),
              1);
}

// The role may change the table; the connection may not.
TEST_F(OdbcPostgres, TheConnectionRefusesChanges) {
    EXPECT_THROW(c->select(QStringLiteral("DELETE FROM people"), {}), OdbcError);
    // The count runs on the same connection. It shows that no row went and also that the
    // connection still works after the refusal, since PostgreSQL rejects further statements in a
    // failed transaction until it is rolled back.
    EXPECT_EQ(c->count(QStringLiteral("SELECT COUNT(*) FROM people"), {}), 3);
}

TEST_F(OdbcPostgres, AValueInvalidForTheFieldIsRefused) {
    // A lenient conversion would read 3x as 3 and count one row. The error must come through
    // instead, with a message that mentions the integer type, so the reader learns what kind of
    // value the field takes.
    try {
        c->count(QStringLiteral("SELECT COUNT(*) FROM people WHERE id = ?"),
                 {QStringLiteral("3x")});
        ADD_FAILURE();
    } catch (const OdbcError& e) {
        EXPECT_EQ(e.number(), err::OdbcCallFailed);
        EXPECT_TRUE(e.description().contains(QStringLiteral("integer")))
            << e.description().toStdString();
    }
}

}  // namespace
}  // namespace kestrom::net
