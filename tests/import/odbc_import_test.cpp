/*
 * Runs imports of addresses from ODBC tables, against a SQLite file and a live PostgreSQL server.
 * A test turns filter rows into a clause and hands it with a table to GetOdbcImport, or drives an
 * OdbcImportRun step by step: the first step counts the rows, later ones read a row each, and the
 * count of addresses found is corrected at the end. The addresses go to a target, either a fake
 * one or a recordset of a mail list. OdbcFiles and PostgresServer are shared with other tests, so
 * the sources and tables are written anew before use.
 */
#include "import/odbc_import.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "database/address_store.h"
#include "database/mail_list_table.h"
#include "database/recordset_target.h"
#include "platform/error_catalogue.h"
#include "tests/import/filter_row.h"
#include "tests/servers/odbc_sources.h"
#include "tests/support/fake_target.h"
#include "tests/support/fakes.h"

namespace kestrom::import {
namespace {

using test::FakeTarget;
using test::FakeUi;
using test::servers::OdbcFiles;
using test::servers::PostgresServer;
using test::servers::SqliteExec;
using test::servers::SqliteSource;

// The name closes a quoted identifier, ends the statement and drops the table that most cases
// read. Pasted into SQL without doubling its quote, it would take contacts away.
const QString kHostileTable = QStringLiteral("x\"; DROP TABLE contacts; --");
// The name as SQLite's own SQL writes it.
const QString kHostileTableSql = QStringLiteral("\"x\"\"; DROP TABLE contacts; --\"");

// contacts has eleven rows, of which the default clause selects ten, as Eve has no address.
// dan@example and the blank value are not recognised as addresses, which leaves eight. ANN repeats
// ann in capitals, and john-doe, which appears once, is counted as illegal, so six are imported.
// The totals in the tests below follow from these rows.
const QString& ContactsDb() {
    static const QString path = [] {
        const QString p = OdbcFiles::instance().file(QStringLiteral("contacts.db"));
        // CREATE TABLE has no IF NOT EXISTS here, so a file left by an earlier run must go first,
        // or the script would fail.
        QFile::remove(p);
        EXPECT_TRUE(SqliteExec(
            p,
            QStringLiteral("CREATE TABLE contacts (email TEXT, name TEXT, age INTEGER, joined "
                           "DATE, photo BLOB);"
                           "INSERT INTO contacts VALUES"
                           " ('ann@example.com', 'Ann', 30, '2020-01-01', x'41'),"
                           " ('bob@example.com', 'Bob', 40, '2021-05-05', NULL),"
                           " ('Carl Smith <carl@example.com>', 'Carl', 50, NULL, NULL),"
                           " ('dan@example', 'Dan', 60, NULL, NULL),"
                           " (NULL, 'Eve', 70, NULL, NULL),"
                           " ('   ', 'Blank', 80, NULL, NULL),"
                           " ('ANN@example.com', 'Ann again', 31, NULL, NULL),"
                           " ('obrien@example.com', 'O''Brien', 35, NULL, NULL),"
                           " ('drop@example.com', 'x''; DROP TABLE contacts; --', 90, NULL, NULL),"
                           " ('juergen@beispiel.de', 'Jürgen', 45, NULL, NULL),"
                           " ('john-doe@example.com', 'John', 20, NULL, NULL);"
                           "CREATE TABLE ") +
                kHostileTableSql +
                QStringLiteral(" (\"e\"\"--\" TEXT);"
                               "INSERT INTO ") +
                kHostileTableSql +
                QStringLiteral(" VALUES ('hostile@example.com');"
                               "CREATE TABLE nomail (v TEXT); INSERT INTO nomail VALUES ('none');"
                               "CREATE TABLE empty (email TEXT);")));
        return p;
    }();
    return path;
}

// Writes the system file again at each call, replacing what other tests put there, and opens a new
// connection by the name of the source. The connections differ, but the database file behind them
// is the same.
std::unique_ptr<net::OdbcConnection> ConnectContacts() {
    OdbcFiles::instance().setSystem({{QStringLiteral("Contacts"), SqliteSource(ContactsDb())}});
    return std::make_unique<net::OdbcConnection>(net::DataSourceText(QStringLiteral("Contacts")));
}

// The SQLite tables are named without a schema, so that part stays empty and the label doubles as
// the table name.
OdbcTableEntry Table(const QString& name) { return {name, {QString(), name}}; }

// In the order of the columns in CREATE TABLE, which ListOdbcFields has to return.
const QStringList kContactFields = {QStringLiteral("email"), QStringLiteral("name"),
                                    QStringLiteral("age"), QStringLiteral("joined"),
                                    QStringLiteral("photo")};

// Copies of what one import left behind, for a test to look at after the target and the ui are
// gone.
struct Outcome {
    int status;
    ImportCounters counters;
    QStringList added;
    std::vector<test::UiEvent> boxes;
};

// Target and counters start fresh, so a duplicate is one within this import: an address taken in
// by an earlier case does not count.
Outcome Import(net::OdbcConnection& c, const OdbcTableEntry& table, const QString& field,
               const FilterClause& clause) {
    FakeTarget target;
    ImportCounters counters;
    FakeUi ui;
    const int status = GetOdbcImport(c, table, field, clause, target, counters, ui);
    return {status, counters, target.added, ui.boxes()};
}

TEST(OdbcImport, EachOperatorAndConnectorSelectsItsRows) {
    const auto c = ConnectContacts();
    struct Case {
        const char* what;
        FilterRows rows;
        QStringList added;
        int duplicates;
    };
    const Case cases[] = {
        {"default clause: every row with an address field",
         {},
         {QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com"),
          QStringLiteral("carl@example.com"), QStringLiteral("obrien@example.com"),
          QStringLiteral("drop@example.com"), QStringLiteral("juergen@beispiel.de")},
         2},
        {"Equals",
         {Row(QStringLiteral("name"), QStringLiteral("Equals"), QStringLiteral("Bob"))},
         {QStringLiteral("bob@example.com")},
         0},
        {"Not Equal",
         {Row(QStringLiteral("age"), QStringLiteral("Not Equal"), QStringLiteral("30")),
          Row(QStringLiteral("age"), QStringLiteral("Less Than"), QStringLiteral("45"))},
         {QStringLiteral("bob@example.com"), QStringLiteral("ANN@example.com"),
          QStringLiteral("obrien@example.com")},
         1},
        {"Less Than",
         {Row(QStringLiteral("age"), QStringLiteral("Less Than"), QStringLiteral("35"))},
         {QStringLiteral("ann@example.com")},
         2},
        {"Less Than Or Equals",
         {Row(QStringLiteral("age"), QStringLiteral("Less Than Or Equals"), QStringLiteral("35"))},
         {QStringLiteral("ann@example.com"), QStringLiteral("obrien@example.com")},
         2},
        {"Greater Than",
         {Row(QStringLiteral("age"), QStringLiteral("Greater Than"), QStringLiteral("50"))},
         {QStringLiteral("drop@example.com")},
         0},
        {"Greater Than Or Equals",
         {Row(QStringLiteral("age"), QStringLiteral("Greater Than Or Equals"),
              QStringLiteral("50"))},
         {QStringLiteral("carl@example.com"), QStringLiteral("drop@example.com")},
         0},
        {"Contains",
         {Row(QStringLiteral("email"), QStringLiteral("Contains"), QStringLiteral("arl"))},
         {QStringLiteral("carl@example.com")},
         0},
        {"Begins With",
         {Row(QStringLiteral("name"), QStringLiteral("Begins With"), QStringLiteral("Ann"))},
         {QStringLiteral("ann@example.com")},
         1},
        {"Ends With",
         {Row(QStringLiteral("email"), QStringLiteral("Ends With"), QStringLiteral(".de"))},
         {QStringLiteral("juergen@beispiel.de")},
         0},
        {"Or widens, And narrows",
         {Row(QStringLiteral("name"), QStringLiteral("Equals"), QStringLiteral("Ann"),
              QStringLiteral("Or")),
          Row(QStringLiteral("name"), QStringLiteral("Equals"), QStringLiteral("Bob"))},
         {QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")},
         0},
        {"a single quote matches literally",
         {Row(QStringLiteral("name"), QStringLiteral("Equals"), QStringLiteral("O'Brien"))},
         {QStringLiteral("obrien@example.com")},
         0},
        {"SQL in a value matches literally",
         {Row(QStringLiteral("name"), QStringLiteral("Equals"),
              QStringLiteral("x'; DROP TABLE contacts; --"))},
         {QStringLiteral("drop@example.com")},
         0},
        {"a non-ASCII value",
         {Row(QStringLiteral("name"), QStringLiteral("Equals"), QStringLiteral("Jürgen"))},
         {QStringLiteral("juergen@beispiel.de")},
         0},
        {"a date field",
         {Row(QStringLiteral("joined"), QStringLiteral("Greater Than"),
              QStringLiteral("2021-01-01"))},
         {QStringLiteral("bob@example.com")},
         0},
        {"an unknown operator compares with equality",
         {Row(QStringLiteral("name"), QStringLiteral("; DELETE FROM contacts"),
              QStringLiteral("Carl"))},
         {QStringLiteral("carl@example.com")},
         0},
    };
    for (const Case& k : cases) {
        // BuildFilterClause gives an empty clause when row 0 has no field, and the IS NOT NULL
        // test would go with it, so the case without rows asks for the default clause.
        const FilterClause clause =
            k.rows[0].field.isEmpty()
                ? DefaultClause(QStringLiteral("email"))
                : BuildFilterClause(k.rows, QStringLiteral("email"), kContactFields);
        const Outcome o =
            Import(*c, Table(QStringLiteral("contacts")), QStringLiteral("email"), clause);
        EXPECT_EQ(o.status, 0) << k.what;
        EXPECT_EQ(o.added, k.added) << k.what;
        EXPECT_EQ(o.counters.totalImported, k.added.size()) << k.what;
        EXPECT_EQ(o.counters.duplicateOrIllegal, k.duplicates) << k.what;
        // Rows read without a recognised address have dropped out of this count by now, so it is
        // the sum of the other two.
        EXPECT_EQ(o.counters.addressesFound, k.added.size() + k.duplicates) << k.what;
        EXPECT_TRUE(o.boxes.empty()) << k.what;
    }
    // All eleven rows are still there after the cases with DROP and DELETE in a value or an
    // operator.
    EXPECT_EQ(c->count(QStringLiteral("SELECT COUNT(*) FROM contacts"), {}), 11);
}

TEST(OdbcImport, FoundIsTheRowCountFirstAndTheRecognisedValuesAtTheEnd) {
    const auto c = ConnectContacts();
    FakeTarget target;
    ImportCounters counters;
    FakeUi ui;
    std::vector<ImportCounters> painted;
    // The run works on this counters object itself, so the callback can store a copy of its state
    // each time it is called.
    OdbcImportRun run(*c, Table(QStringLiteral("contacts")), QStringLiteral("email"),
                      DefaultClause(QStringLiteral("email")), target, counters,
                      [&] { painted.push_back(counters); });
    ASSERT_TRUE(run.Step());
    // Ten rows hold a value; the count is known before the first is read.
    EXPECT_EQ(counters.addressesFound, 10);
    EXPECT_EQ(target.added.size(), 0);
    // Starts at 1 for the step above. Ten rows give ten more true results, and the call that finds
    // no further row returns false.
    int steps = 1;
    while (run.Step()) ++steps;
    EXPECT_EQ(steps, 11);  // the count, then one row a step
    EXPECT_FALSE(run.Step());
    // Of the ten rows counted at the start, dan@example and the blank value were not recognised,
    // which leaves eight.
    EXPECT_EQ(counters.addressesFound, 8);
    EXPECT_EQ(counters.duplicateOrIllegal, 2);
    EXPECT_EQ(counters.totalImported, 6);
    // Two rejected out of eight found is 2 / 8, or 25 percent, written with two decimals.
    EXPECT_EQ(DuplicatesPercentage(counters), QStringLiteral("25.00"));
    ASSERT_FALSE(painted.empty());
    // A progress display sees the total shrink as well: the first call shows 10, the last one 8.
    EXPECT_EQ(painted.front().addressesFound, 10);
    EXPECT_EQ(painted.back().addressesFound, 8);
    EXPECT_FALSE(run.failure().has_value());
}

TEST(OdbcImport, IntoARealMailListInsideABatch) {
    const auto c = ConnectContacts();
    QTemporaryDir folder;
    database::Databases dbs(folder.path());
    database::OpenDatabases(dbs);
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Friends"));
    // bob is on the list before the import, so his row in contacts has to be recognised as a
    // duplicate of a stored address, not of one added by this run.
    dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address, email_sent) VALUES (?, 0)"),
        {QStringLiteral("bob@example.com")});
    std::unique_ptr<database::Recordset> list;
    ASSERT_EQ(database::OpenTable(dbs, list, QStringLiteral("Friends"), false), 0);
    test::FakeClock clock;
    database::RecordsetTarget target(dbs.workspace, *list, clock);
    ImportCounters counters;
    FakeUi ui;
    {
        // The whole import runs between the creation of the Batch and EndBatch(); the braces end
        // the Batch before the table is closed and the rows are read back.
        database::Workspace::Batch batch(dbs.workspace);
        EXPECT_EQ(GetOdbcImport(*c, Table(QStringLiteral("contacts")), QStringLiteral("email"),
                                DefaultClause(QStringLiteral("email")), target, counters, ui),
                  0);
        dbs.workspace.EndBatch();
    }
    database::CloseTable(list);
    // Five, not the six that a fresh target takes, because bob is no longer new.
    EXPECT_EQ(counters.totalImported, 5);
    EXPECT_EQ(counters.duplicateOrIllegal, 3);  // bob was there, ANN after ann, john-doe
    QStringList stored;
    // Sorting by email_id shows the order of insertion: bob from the setup first, then the
    // contacts in the order of their table.
    const auto rows =
        dbs.ListDb->openQuery(QStringLiteral("SELECT email_address FROM Friends ORDER BY email_id"),
                              database::RecordsetType::Snapshot);
    for (; !rows->isEOF(); rows->moveNext())
        stored.push_back(rows->field(QStringLiteral("email_address")).toString());
    EXPECT_EQ(
        stored,
        (QStringList{QStringLiteral("bob@example.com"), QStringLiteral("ann@example.com"),
                     QStringLiteral("carl@example.com"), QStringLiteral("obrien@example.com"),
                     QStringLiteral("drop@example.com"), QStringLiteral("juergen@beispiel.de")}));
    database::CloseDatabases(dbs);
}

TEST(OdbcImport, NothingUsableNamesTheTableInCapitals) {
    const auto c = ConnectContacts();
    struct Case {
        const char* what;
        QString table, field;
    };
    // Four ways to end with nothing: text without an address, an empty table, numbers and a blob.
    // The last two check that a column of another type gives the same plain answer as text, not an
    // error of its own.
    const Case cases[] = {
        {"values without an address", QStringLiteral("nomail"), QStringLiteral("v")},
        {"no rows at all", QStringLiteral("empty"), QStringLiteral("email")},
        {"a number field", QStringLiteral("contacts"), QStringLiteral("age")},
        {"a blob field", QStringLiteral("contacts"), QStringLiteral("photo")},
    };
    for (const Case& k : cases) {
        const Outcome o = Import(*c, Table(k.table), k.field, DefaultClause(k.field));
        // A selection without rows and one whose rows hold no address end in the same status.
        EXPECT_EQ(o.status, err::NoCurrentRow) << k.what;
        EXPECT_EQ(o.counters.addressesFound, 0) << k.what;
        ASSERT_EQ(o.boxes.size(), 1u) << k.what;
        EXPECT_EQ(o.boxes[0].title, QStringLiteral("Kestrom Import"));
        // The table name is put in capitals, nomail as NOMAIL. The break in the text is a line
        // feed followed by a carriage return, in that order.
        EXPECT_EQ(o.boxes[0].text, QStringLiteral("No Email addresses were found in ") +
                                       k.table.toUpper() +
                                       QStringLiteral(". You\n\rmay want to try different "
                                                      "import filters or another table."))
            << k.what;
    }
}

TEST(OdbcImport, HostileNamesAreQuotedAndRunNothingElse) {
    const auto c = ConnectContacts();
    std::vector<OdbcTableEntry> tables;
    ASSERT_EQ(GetOdbcTables(*c, tables), 0);
    // Takes the table from the driver's own listing, whose label must be the raw name, with its
    // quote mark not doubled.
    const auto hostile = std::find_if(tables.begin(), tables.end(), [](const OdbcTableEntry& t) {
        return t.label == kHostileTable;
    });
    ASSERT_NE(hostile, tables.end());
    FakeUi ui;
    QStringList fields;
    ASSERT_EQ(ListTableFields(*c, hostile->table, fields, ui), 0);
    ASSERT_EQ(fields, QStringList{QStringLiteral("e\"--")});
    // The field is accepted because it is among the listed ones, odd as it looks. The value
    // matches nothing, so NoCurrentRow shows that the statement ran: a name quoted wrongly would
    // have made the driver refuse it.
    const FilterClause clause = BuildFilterClause(
        {Row(fields[0], QStringLiteral("Contains"), QStringLiteral("'--"))}, fields[0], fields);
    EXPECT_EQ(Import(*c, *hostile, fields[0], clause).status, err::NoCurrentRow);
    const Outcome o = Import(*c, *hostile, fields[0], DefaultClause(fields[0]));
    EXPECT_EQ(o.added, QStringList{QStringLiteral("hostile@example.com")});
    // contacts kept its rows, so the DROP inside the table name was not run.
    EXPECT_EQ(c->count(QStringLiteral("SELECT COUNT(*) FROM contacts"), {}), 11);
}

TEST(OdbcImport, ListingFieldsSetsTheSourceTable) {
    // ListOdbcFields works on this state and is given no more than a label, so the connection and
    // the table entries are put in before it is called.
    OdbcImportState state;
    state.connection = ConnectContacts();
    ASSERT_EQ(GetOdbcTables(*state.connection, state.tables), 0);
    EXPECT_TRUE(TableLabels(state.tables).contains(QStringLiteral("contacts")));
    FakeUi ui;
    // Blanks count as no choice; that has a status of its own and shows no box.
    EXPECT_EQ(ListOdbcFields(state, QStringLiteral("  "), ui), kNoTableChosen);
    EXPECT_EQ(ListOdbcFields(state, QStringLiteral(" contacts "), ui), 0);
    EXPECT_EQ(state.fields, kContactFields);
    // The chosen table is recorded in the state, and the blanks round the typed label are ignored.
    EXPECT_EQ(state.sourceTable.label, QStringLiteral("contacts"));
    EXPECT_TRUE(ui.events.empty());
}

TEST(OdbcImport, ATableWithoutFieldsIsAnInvalidDataSource) {
    const auto c = ConnectContacts();
    FakeUi ui;
    // The stale entry must go even though the listing fails, or the fields of another table would
    // stay on offer.
    QStringList fields{QStringLiteral("stale")};
    // The table does not exist, yet the outcome is that of a table without columns: the box is
    // shown inside the call, and kReported tells that it was.
    EXPECT_EQ(ListTableFields(*c, {QString(), QStringLiteral("not_there")}, fields, ui), kReported);
    EXPECT_TRUE(fields.isEmpty());
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Invalid Data Source"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("The Data Source you selected does not contain named fields.\n\r"
                             "If this is a text file, please use the Text File Import option.\n\r"
                             "Otherwise, select a different data source."));
    EXPECT_EQ(ui.beeps(), 1);
}

// ---- PostgreSQL

const QString kRefused = QStringLiteral(
    "This Import attempt has failed. Please check the values\n\r"
    "that you supplied for Import Filtering, then try again.");

// The tables are made once for the suite and a connection for each test, so a test may lose its
// connection, as the last one does, without touching the others.
class OdbcImportPostgres : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PostgresServer& pg = PostgresServer::shared();
        ASSERT_TRUE(pg.isValid()) << pg.why().toStdString();
        // The server is shared and may still hold the tables, hence DROP TABLE IF EXISTS. members
        // and "Members" differ only in case, which PostgreSQL keeps apart when the name is quoted.
        // many has 5000 rows, which leaves plenty unread when a run is cut off early.
        ASSERT_TRUE(pg.psql(
            QStringLiteral("DROP TABLE IF EXISTS members, \"Members\", many;"
                           "CREATE TABLE members (email text, name text, age integer);"
                           "INSERT INTO members VALUES ('ann@example.com', 'Ann', 30),"
                           " ('drop@example.com', 'x''; DROP TABLE members; --', 40),"
                           " ('grete@beispiel.de', 'Grüße', 50);"
                           "CREATE TABLE \"Members\" (\"Email\" text); INSERT INTO \"Members\" "
                           "VALUES ('big@x.com');"
                           "CREATE TABLE many AS SELECT 'user' || i || '@example.com' AS email"
                           " FROM generate_series(1, 5000) AS i;")))
            << pg.why().toStdString();
    }
    void SetUp() override {
        OdbcFiles::instance().setSystem(
            {{QStringLiteral("Members"), PostgresServer::shared().source()}});
        try {
            // The constructor throws when it cannot connect. FAIL() in SetUp makes GoogleTest skip
            // the test body, so no test goes on with a null connection.
            c = std::make_unique<net::OdbcConnection>(
                net::DataSourceText(QStringLiteral("Members")));
        } catch (const KestromError& e) {
            FAIL() << e.description().toStdString();
        }
    }
    // public is the schema where PostgreSQL puts a table by default, and the setup above names no
    // other.
    static OdbcTableEntry PgTable(const QString& name) {
        return {name, {QStringLiteral("public"), name}};
    }
    std::unique_ptr<net::OdbcConnection> c;
};

TEST_F(OdbcImportPostgres, TablesKeepTheirSpellingAndFiltersWork) {
    std::vector<OdbcTableEntry> tables;
    ASSERT_EQ(GetOdbcTables(*c, tables), 0);
    const QStringList labels = TableLabels(tables);
    EXPECT_TRUE(labels.contains(QStringLiteral("members")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Members")));
    EXPECT_EQ(Import(*c, PgTable(QStringLiteral("Members")), QStringLiteral("Email"),
                     DefaultClause(QStringLiteral("Email")))
                  .added,
              QStringList{QStringLiteral("big@x.com")});
    const QStringList fields = {QStringLiteral("email"), QStringLiteral("name"),
                                QStringLiteral("age")};
    struct Case {
        FilterRow row;
        QString address;
    };
    // The filter supplies 45 as text for an integer column, and it must still compare as a number:
    // of the ages 30, 40 and 50 only 50 passes. The two values with DROP have to match the stored
    // name literally, one in full and one in part.
    const Case cases[] = {
        {Row(QStringLiteral("name"), QStringLiteral("Equals"), QStringLiteral("Grüße")),
         QStringLiteral("grete@beispiel.de")},
        {Row(QStringLiteral("age"), QStringLiteral("Greater Than"), QStringLiteral("45")),
         QStringLiteral("grete@beispiel.de")},
        {Row(QStringLiteral("name"), QStringLiteral("Equals"),
             QStringLiteral("x'; DROP TABLE members; --")),
         QStringLiteral("drop@example.com")},
        {Row(QStringLiteral("name"), QStringLiteral("Contains"), QStringLiteral("'; DROP")),
         QStringLiteral("drop@example.com")},
    };
    for (const Case& k : cases) {
        // Only row 0 is filled, so the clause has a single term.
        const FilterClause clause = BuildFilterClause({k.row}, QStringLiteral("email"), fields);
        const Outcome o =
            Import(*c, PgTable(QStringLiteral("members")), QStringLiteral("email"), clause);
        EXPECT_EQ(o.added, QStringList{k.address}) << k.row.value.toStdString();
    }
}

TEST_F(OdbcImportPostgres, OnlyTheSelectsRunWhateverTheBoxesHold) {
    PostgresServer& pg = PostgresServer::shared();
    const QString hostile = QStringLiteral("x'; DROP TABLE members; --");
    // The name finds drop, whose age of 40 fails the second test, and the age finds ann, who is
    // 30. Both sides of the Or are therefore needed for the expected result.
    const FilterClause clause = BuildFilterClause(
        {Row(QStringLiteral("name"), QStringLiteral("Begins With"), hostile, QStringLiteral("Or")),
         Row(QStringLiteral("age"), QStringLiteral("Less Than"), QStringLiteral("35"))},
        QStringLiteral("email"),
        {QStringLiteral("email"), QStringLiteral("name"), QStringLiteral("age")});
    // Set just before the import, so that the statements of the suite's setup, which do contain
    // DROP, are left out.
    pg.mark();
    const Outcome o =
        Import(*c, PgTable(QStringLiteral("members")), QStringLiteral("email"), clause);
    EXPECT_EQ(o.added,
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("drop@example.com")}));
    // The driver may write a bound value into the text it sends, as a
    // literal; what is left outside the literals is the statement run.
    const auto withoutLiterals = [](QString sql) {
        // A literal runs from one quote to the next that is not doubled, and a doubled quote
        // inside counts as content: 'x''; DROP TABLE members; --%' becomes a single ?.
        static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
        return sql.replace(literal, QStringLiteral("?"));
    };
    const QString where = QStringLiteral(
        " FROM \"public\".\"members\" WHERE \"email\" IS NOT NULL AND \"name\" LIKE ? OR \"age\" < "
        "?");
    int selects = 0;
    for (const QString& statement : pg.statementsSinceMark()) {
        const QString s = withoutLiterals(statement);
        // Holds for each statement in the log, whether or not it names the table.
        EXPECT_FALSE(s.contains(QStringLiteral("DROP"), Qt::CaseInsensitive)) << s.toStdString();
        if (s.contains(QStringLiteral("members"))) {
            ++selects;
            // contains() rather than equality, since the driver may put text of its own around the
            // statement. The count and the row query must carry the same condition.
            EXPECT_TRUE(s.contains(QStringLiteral("SELECT COUNT(*)") + where) ||
                        s.contains(QStringLiteral("SELECT \"email\"") + where))
                << s.toStdString();
        }
    }
    EXPECT_EQ(selects, 2);  // the count and the rows
    // Succeeds only if members still exists.
    EXPECT_TRUE(pg.psql(QStringLiteral("SELECT 1 FROM members LIMIT 1;")));
}

TEST_F(OdbcImportPostgres, DriverRefusalsGiveTheFilterMessage) {
    PostgresServer& pg = PostgresServer::shared();
    const QStringList fields = {QStringLiteral("email"), QStringLiteral("name"),
                                QStringLiteral("age")};
    // A value that is no integer.
    Outcome o =
        Import(*c, PgTable(QStringLiteral("members")), QStringLiteral("email"),
               BuildFilterClause(
                   {Row(QStringLiteral("age"), QStringLiteral("Equals"), QStringLiteral("thirty"))},
                   QStringLiteral("email"), fields));
    // The server cannot read thirty as an integer and refuses the statement. The status is that of
    // a failed call, and the user gets the filter message instead of the driver's text.
    EXPECT_EQ(o.status, err::OdbcCallFailed);
    ASSERT_EQ(o.boxes.size(), 1u);
    EXPECT_EQ(o.boxes[0].text, kRefused);
    EXPECT_EQ(o.boxes[0].title, QStringLiteral("Kestrom Import"));
    // A table dropped between the field list and the query.
    ASSERT_TRUE(pg.psql(QStringLiteral("CREATE TABLE doomed (email text);")));
    std::vector<OdbcTableEntry> tables;
    ASSERT_EQ(GetOdbcTables(*c, tables), 0);
    FakeUi ui;
    QStringList doomedFields;
    // Reads the fields while the table still exists, so that the drop below makes the query fail
    // and not the listing.
    ASSERT_EQ(ListTableFields(*c, PgTable(QStringLiteral("doomed")).table, doomedFields, ui), 0);
    ASSERT_TRUE(pg.psql(QStringLiteral("DROP TABLE doomed;")));
    o = Import(*c, PgTable(QStringLiteral("doomed")), doomedFields[0],
               DefaultClause(doomedFields[0]));
    EXPECT_EQ(o.status, err::OdbcCallFailed);
    ASSERT_EQ(o.boxes.size(), 1u);
    // The text speaks of filter values even here, where the table is gone: it goes with the
    // status, not with the cause.
    EXPECT_EQ(o.boxes[0].text, kRefused);
}

TEST_F(OdbcImportPostgres, ALostConnectionEndsTheRunWithOneBox) {
    PostgresServer& pg = PostgresServer::shared();
    FakeTarget target;
    ImportCounters counters;
    FakeUi ui;
    // Driven directly rather than through GetOdbcImport, so that the connection can be cut between
    // two steps.
    OdbcImportRun run(*c, PgTable(QStringLiteral("many")), QStringLiteral("email"),
                      DefaultClause(QStringLiteral("email")), target, counters);
    // One step for the count and one for the first row, so the run is in the middle of its rows
    // when the connection goes.
    ASSERT_TRUE(run.Step());
    ASSERT_TRUE(run.Step());
    EXPECT_EQ(counters.addressesFound, 5000);
    // Ends the server processes of the user reader, and with them the connection of this run.
    ASSERT_TRUE(pg.psql(QStringLiteral(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'reader';")));
    // Rows that the driver has already fetched may still come through, so the failure need not
    // show at the next step. The limit ends the test if it does not show at all.
    int steps = 0;
    while (run.Step()) ASSERT_LT(++steps, 5000);
    ASSERT_TRUE(run.failure().has_value());
    // The run keeps its failure and shows nothing itself; ReportFailure turns it into the one box.
    ReportFailure(ui, *run.failure());
    // A lost connection has another status than a refused statement, and the user gets the
    // numbered error in place of the filter message.
    EXPECT_EQ(run.status(), err::OdbcConnectFailed) << ui.boxes()[0].text.toStdString();
    EXPECT_LT(target.added.size(), 5000);
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("GetOdbcImport()"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3151: ")))
        << boxes[0].text.toStdString();
    // A failed run stays ended: another Step() returns false and adds no box.
    EXPECT_FALSE(run.Step());
    EXPECT_EQ(ui.boxes().size(), 1u);
}

}  // namespace
}  // namespace kestrom::import
