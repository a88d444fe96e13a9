/*
 * Pins down what callers may expect of the database engine: error numbers, comparison without
 * case, walking and editing record sets, renaming tables, nested transactions and batches that
 * commit by time. Mail Lists are tables of ListDb, the Remove table is in MainDb, and one
 * workspace covers both files with its transactions. A row is written by addNew() or edit(), then
 * setField(), then update(), in that order. Where a commit matters, a second connection to the
 * same file shows what others can see.
 */
#include "database/engine.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <functional>

#include "database/mail_list_table.h"
#include "database/mail_lists.h"
#include "database/recordset_target.h"
#include "platform/clock.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "tests/database/database_fixture.h"

namespace kestrom::database::test {
namespace {

// A record set on either kind of source these tests walk: a table name or
// a SELECT.
std::unique_ptr<Recordset> Open(Database& db, const QString& source,
                                RecordsetType type = RecordsetType::Updatable) {
    // The prefix alone decides, so a table whose own name begins with SELECT cannot be opened
    // through this helper; TablesAndQueriesTakeSeparateCalls calls openTable() directly for that
    // reason.
    return source.startsWith(u"SELECT") ? db.openQuery(source, type) : db.openTable(source, type);
}

using EngineTest = DatabaseTest;

TEST_F(EngineTest, ErrorNumbersCallersTestFor) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    makeList(QStringLiteral("Empty"), {});
    Database& lists = *dbs_->ListDb;
    // Opens a new record set at each call, so no case meets a position or a pending edit left by
    // another.
    auto empty = [&] { return lists.openTable(QStringLiteral("Empty")); };
    struct Case {
        const char* what;
        int number;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"create existing, other case", err::TableExists,
         [&] { CreateMailListTable(lists, QStringLiteral("FRIENDS")); }},
        {"field of an empty set", err::NoCurrentRow,
         [&] { empty()->field(QStringLiteral("email_address")); }},
        {"next at the end", err::NoCurrentRow, [&] { empty()->moveNext(); }},
        {"edit without a row", err::NoCurrentRow,
         [&] { lists.openTable(QStringLiteral("Empty"))->edit(); }},
        {"same address, other case", err::DuplicateKey,
         [&] {
             auto rs = lists.openTable(QStringLiteral("Friends"));
             rs->addNew();
             rs->setField(QStringLiteral("email_address"), QStringLiteral("ANN@Example.COM"));
             rs->update();
         }},
        {"name with a dot", err::InvalidName,
         [&] { CreateMailListTable(lists, QStringLiteral("a.b")); }},
        {"name with a quote", err::InvalidName,
         [&] { CreateMailListTable(lists, QStringLiteral("a\"b")); }},
        {"empty name", err::InvalidName, [&] { CreateMailListTable(lists, QString()); }},
        {"leading blank", err::InvalidName,
         [&] { CreateMailListTable(lists, QStringLiteral(" lead")); }},
        {"65 characters", err::InvalidName, [&] { CreateMailListTable(lists, QString(65, u'a')); }},
        {"address of 65 characters", err::FieldTooSmall,
         [&] {
             // 53 letters and the 12 characters of "@example.com" make 65, one more than the field
             // takes.
             auto rs = lists.openTable(QStringLiteral("Friends"));
             rs->addNew();
             rs->setField(QStringLiteral("email_address"),
                          QString(53, u'x') + QStringLiteral("@example.com"));
             rs->update();
         }},
        {"dropping a table being read", err::TableLocked,
         [&] {
             // The variable is not used again, but it must live until the delete: the open
             // snapshot is what locks the table.
             auto rs =
                 lists.openQuery(QStringLiteral("SELECT * FROM Friends"), RecordsetType::Snapshot);
             lists.deleteTable(QStringLiteral("Friends"));
         }},
        {"no such table", err::TableNotFound, [&] { lists.openTable(QStringLiteral("Nowhere")); }},
        {"no such field", err::ItemNotFound,
         [&] { lists.openTable(QStringLiteral("Friends"))->field(QStringLiteral("x")); }},
        {"writing a snapshot", err::ReadOnly,
         [&] { lists.openTable(QStringLiteral("Friends"), RecordsetType::Snapshot)->addNew(); }},
        {"update without add or edit", err::UpdateWithoutEdit,
         [&] { lists.openTable(QStringLiteral("Friends"))->update(); }},
    };
    for (const Case& c : cases) {
        // The cases run one after another on the same two tables. All of them must fail without a
        // trace, as later cases open Friends again and the check below expects its one address.
        EXPECT_EQ(ErrorOf(c.action), c.number) << c.what;
    }
    // Nothing of the failed writes was stored.
    EXPECT_EQ(addresses(QStringLiteral("Friends")), QStringList{QStringLiteral("ann@example.com")});
}

TEST_F(EngineTest, AnAddressOf64CharactersIsStoredWhole) {
    makeList(QStringLiteral("L"), {});
    const QString address = QString(52, u'x') + QStringLiteral("@example.com");
    // 52 letters and 12 characters more: the longest address the field takes, as 65 are refused in
    // the test above.
    ASSERT_EQ(address.size(), 64);
    auto rs = dbs_->ListDb->openTable(QStringLiteral("L"));
    rs->addNew();
    rs->setField(QStringLiteral("email_address"), address);
    rs->setField(QStringLiteral("email_sent"), 0);
    rs->update();
    EXPECT_EQ(addresses(QStringLiteral("L")), QStringList{address});
}

// An address field counts the whole value: length() would stop at a NUL and
// let a 300-character value through.
TEST_F(EngineTest, AnAddressWithANulIsRefused) {
    makeList(QStringLiteral("L"), {});
    // 302 characters in all, of which length() would count one, the "a" before the NUL.
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QString(300, u'x');
    // The statement goes past the record set and its setField(), so the refusal cannot come from
    // there. It must still arrive as the engine's own error number.
    EXPECT_EQ(ErrorOf([&] {
                  dbs_->ListDb->execute(QStringLiteral("INSERT INTO L (email_address) VALUES (?1)"),
                                        {withNul});
              }),
              err::FieldTooSmall);
    EXPECT_TRUE(addresses(QStringLiteral("L")).isEmpty());
}

// The lookup and the add in one statement must find an address in any case
// whatever index the list has, and must not take a refused address for one
// that is there.
TEST_F(EngineTest, AnAddressIsAddedUnlessTheListHoldsItInAnyCase) {
    const struct {
        const char* shape;
        const char* list;
        const char* index;  // replaces the list's own index when set
    } shapes[] = {
        {"its own index", "L", nullptr},
        {"its own index, an odd name", "O'Brien; List", nullptr},
        {"no index", "L", ""},
        {"a unique index that tells case", "L",
         "CREATE UNIQUE INDEX bin ON L (email_address COLLATE BINARY)"},
        {"an index over two fields", "L",
         "CREATE UNIQUE INDEX two ON L (email_address, email_sent)"},
    };
    SystemClock clock;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        const QString list = QString::fromUtf8(shape.list);
        // Several shapes use the name L, and creating a table that exists fails with TableExists.
        if (dbs_->ListDb->tableExists(list)) dbs_->ListDb->deleteTable(list);
        makeList(list, {QStringLiteral("Ann@Example.com")});
        if (shape.index != nullptr) {
            // The list's own index bears the table's name, and the shapes that replace it all use
            // L, so the name can be written out here. An empty text drops the index and puts
            // nothing in its place; nullptr keeps it.
            dbs_->ListDb->execute(QStringLiteral("DROP INDEX \"L eaddress\""));
            if (*shape.index != 0) dbs_->ListDb->execute(QString::fromUtf8(shape.index));
        }
        auto rs = dbs_->ListDb->openTable(list);
        RecordsetTarget target(dbs_->workspace, *rs, clock);
        // Ann was there before the target was made, while bob is added by the target and must then
        // be found under another spelling. With the BINARY index, a lookup that compared as the
        // index does would miss both and add them twice.
        EXPECT_FALSE(target.AddIfAbsent(QStringLiteral("ann@EXAMPLE.com")));
        EXPECT_TRUE(target.AddIfAbsent(QStringLiteral("bob@example.com")));
        EXPECT_FALSE(target.AddIfAbsent(QStringLiteral("BOB@example.com")));
        // Too long for the field: refused, and not there.
        EXPECT_FALSE(target.AddIfAbsent(QString(60, u'x') + QStringLiteral("@example.com")));
        // AddIfAbsent() gives false for an address that is there and for one that is refused. The
        // 0 here shows that no failed lookup lies behind those answers.
        EXPECT_EQ(target.lookupError(), 0);
        EXPECT_EQ(addresses(list).size(), 2);
        // The target counts Ann too, whom it did not add.
        EXPECT_EQ(target.RowCount(), 2);
        // The next shape may delete this table, which fails with TableLocked while a record set
        // reads it.
        rs->close();
    }
}

// A table's name is never taken for a statement, and a statement that
// writes never opens a record set.
TEST_F(EngineTest, TablesAndQueriesTakeSeparateCalls) {
    // A valid list name that is also a valid query on the other table. If openTable() ran it as a
    // query, bob would end up in Customers.
    const QString odd = QStringLiteral("SELECT * FROM Customers");
    makeList(QStringLiteral("Customers"), {QStringLiteral("ann@example.com")});
    makeList(odd, {});
    auto rs = dbs_->ListDb->openTable(odd);
    rs->addNew();
    rs->setField(QStringLiteral("email_address"), QStringLiteral("bob@example.com"));
    rs->update();
    EXPECT_EQ(addresses(odd), QStringList{QStringLiteral("bob@example.com")});
    EXPECT_EQ(addresses(QStringLiteral("Customers")),
              QStringList{QStringLiteral("ann@example.com")});

    // The statement must be refused before it runs: an error raised afterwards would come too late
    // for the row checked below.
    EXPECT_EQ(ErrorOf([&] { dbs_->ListDb->openQuery(QStringLiteral("DELETE FROM Customers")); }),
              err::InvalidCall);
    EXPECT_EQ(addresses(QStringLiteral("Customers")),
              QStringList{QStringLiteral("ann@example.com")});
}

TEST_F(EngineTest, TableNamesAndAddressesCompareWithoutCase) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("Ann@Example.com")});
    Database& lists = *dbs_->ListDb;
    EXPECT_TRUE(lists.tableExists(QStringLiteral("fRIENDS")));
    auto rs = lists.openTable(QStringLiteral("FRIENDS"));
    // Table name, field name and address are all given in another case than the one they were
    // created with.
    EXPECT_TRUE(rs->findFirst(QStringLiteral("EMAIL_ADDRESS"), QStringLiteral("ann@EXAMPLE.COM")));
    // The stored text keeps the case it was added in.
    EXPECT_EQ(rs->field(QStringLiteral("email_address")).toString(),
              QStringLiteral("Ann@Example.com"));
    EXPECT_FALSE(rs->findFirst(QStringLiteral("email_address"), QStringLiteral("bob@example.com")));
    EXPECT_TRUE(rs->noMatch());
}

TEST_F(EngineTest, FindTakesQuotesAsPartOfTheValue) {
    const QString tricky = QStringLiteral("o'brien\"x@example.com");
    makeList(QStringLiteral("L"), {QStringLiteral("a@example.com"), tricky});
    for (RecordsetType type : {RecordsetType::Updatable, RecordsetType::Snapshot}) {
        for (const QString& source :
             {QStringLiteral("L"), QStringLiteral("SELECT email_address FROM L")}) {
            auto rs = Open(*dbs_->ListDb, source, type);
            ASSERT_TRUE(rs->findFirst(QStringLiteral("email_address"), tricky))
                << source.toStdString();
            EXPECT_EQ(rs->field(QStringLiteral("email_address")).toString(), tricky);
            // Pasted between quotes into a condition, this value would make it true for all rows.
            // Taken as plain text it equals no address, so nothing may be found.
            EXPECT_FALSE(
                rs->findFirst(QStringLiteral("email_address"), QStringLiteral("' OR '1'='1")));
        }
    }
}

TEST_F(EngineTest, CountIsExactAfterMovingToTheLastRow) {
    QStringList many;
    for (int i = 0; i < 300; ++i) many << QStringLiteral("user%1@example.com").arg(i);
    makeList(QStringLiteral("Big"), many);
    for (const QString& source :
         {QStringLiteral("Big"),
          QStringLiteral("SELECT email_address FROM Big ORDER BY email_id")}) {
        auto rs = Open(*dbs_->ListDb, source);
        // The count covers the rows reached so far, not the whole set: 1 after opening, 300 once
        // moveLast() has been to the end. A caller who needs the total has to move there first.
        EXPECT_EQ(rs->recordCount(), 1) << source.toStdString();
        rs->moveLast();
        EXPECT_EQ(rs->recordCount(), 300);
        EXPECT_EQ(rs->field(QStringLiteral("email_address")).toString(),
                  QStringLiteral("user299@example.com"));
        rs->moveFirst();
        QStringList seen;
        for (; !rs->isEOF(); rs->moveNext())
            seen << rs->field(QStringLiteral("email_address")).toString();
        // Comparing the lists and not just their sizes also catches rows that come in the wrong
        // order.
        EXPECT_EQ(seen, many);
    }
    auto none = dbs_->ListDb->openQuery(QStringLiteral("SELECT * FROM Big WHERE 0"));
    EXPECT_TRUE(none->isEOF());
    EXPECT_TRUE(none->isBOF());
    // On an empty set moveLast() passes quietly, unlike moveNext(), which gives NoCurrentRow in
    // the first test.
    none->moveLast();
    EXPECT_EQ(none->recordCount(), 0);
}

TEST_F(EngineTest, EditingRowsWhileWalkingTheTable) {
    QStringList many;
    for (int i = 0; i < 200; ++i) many << QStringLiteral("u%1@example.com").arg(i);
    makeList(QStringLiteral("L"), many);
    Database& lists = *dbs_->ListDb;
    // Marking every row sent while walking, with a failed insert rolled back
    // half-way, visits every row once.
    auto rs = lists.openTable(QStringLiteral("L"));
    // A second record set on the same table takes the failing insert, so that rs keeps its own
    // position and edit state.
    auto other = lists.openTable(QStringLiteral("L"));
    int visited = 0;
    for (; !rs->isEOF(); rs->moveNext()) {
        // Each row gets its own transaction, so the walk has to carry on across 200 commits and
        // one rollback.
        dbs_->workspace.BeginTrans();
        rs->edit();
        rs->setField(QStringLiteral("email_sent"), -1);
        rs->update();
        dbs_->workspace.CommitTrans();
        if (++visited == 100) {
            dbs_->workspace.BeginTrans();
            other->addNew();
            other->setField(QStringLiteral("email_address"), QStringLiteral("U1@EXAMPLE.COM"));
            EXPECT_EQ(ErrorOf([&] { other->update(); }), err::DuplicateKey);
            // Undoes the failed insert alone. The hundred rows marked so far are committed
            // already, which the count of 200 at the end confirms.
            dbs_->workspace.Rollback();
        }
    }
    EXPECT_EQ(visited, 200);
    EXPECT_EQ(lists.scalar(QStringLiteral("SELECT count(*) FROM L WHERE email_sent = -1")).toInt(),
              200);
}

TEST_F(EngineTest, UpdatableSelectWritesItsTable) {
    makeList(QStringLiteral("L"),
             {QStringLiteral("a@example.com"), QStringLiteral("b@example.com")});
    auto rs = dbs_->ListDb->openQuery(
        QStringLiteral("SELECT email_address, email_sent FROM L WHERE email_address LIKE ?1"),
        RecordsetType::Updatable, RecordsetOption::DenyWrite, {QStringLiteral("B%")});
    ASSERT_FALSE(rs->isEOF());
    rs->edit();
    rs->setField(QStringLiteral("email_sent"), -1);
    rs->update();
    // After update() the edited row is still the current one and shows its new value; it takes
    // moveNext() to leave it.
    EXPECT_EQ(rs->field(QStringLiteral("email_sent")).toInt(), -1);
    rs->moveNext();
    EXPECT_TRUE(rs->isEOF());
    EXPECT_EQ(
        dbs_->ListDb->scalar(QStringLiteral("SELECT email_address FROM L WHERE email_sent = -1"))
            .toString(),
        QStringLiteral("b@example.com"));
}

TEST_F(EngineTest, ClosingTheFileInvalidatesItsRecordSets) {
    makeList(QStringLiteral("L"), {QStringLiteral("a@example.com")});
    auto table = dbs_->ListDb->openTable(QStringLiteral("L"));
    auto select = dbs_->ListDb->openQuery(QStringLiteral("SELECT * FROM L"));
    // The record sets and the Database object outlive the file. Using them afterwards must give
    // ObjectInvalid, not touch a closed connection.
    dbs_->ListDb->close();
    EXPECT_EQ(ErrorOf([&] { table->moveNext(); }), err::ObjectInvalid);
    EXPECT_EQ(ErrorOf([&] { select->field(QStringLiteral("email_address")); }), err::ObjectInvalid);
    EXPECT_EQ(ErrorOf([&] { dbs_->ListDb->tableNames(); }), err::ObjectInvalid);
    table.reset();  // destroying a stale record set is harmless
}

// The try block spans the whole body, so a KestromError that escapes from a step is reported with
// its number and description.
TEST_F(EngineTest, CatalogueListsRenamesAndDeletes) try {
    makeList(QStringLiteral("Beta"), {QStringLiteral("a@example.com")});
    makeList(QStringLiteral("alpha"), {});
    Database& lists = *dbs_->ListDb;
    // Names are sorted without regard to case; by character code "Beta" would come before "alpha".
    EXPECT_EQ(lists.tableNames(), (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(lists.tableCount(), 2);
    EXPECT_EQ(lists.fieldNames(QStringLiteral("Beta")),
              (QStringList{QStringLiteral("email_id"), QStringLiteral("email_address"),
                           QStringLiteral("email_sent")}));

    // A Mail List's rename takes its address index along.
    ASSERT_EQ(RenameTable(*dbs_, QStringLiteral("Beta"), QStringLiteral("Gamma")), 0);
    EXPECT_EQ(addresses(QStringLiteral("Gamma")), QStringList{QStringLiteral("a@example.com")});
    // The old name is free again, index included, and the renamed list
    // still refuses duplicates.
    makeList(QStringLiteral("Beta"), {QStringLiteral("a@example.com")});
    // A bare INSERT has no lookup before it, so the refusal must come from the index that moved
    // along with the table.
    EXPECT_EQ(ErrorOf([&] {
                  lists.execute(QStringLiteral("INSERT INTO Gamma (email_address) VALUES (?1)"),
                                {QStringLiteral("A@EXAMPLE.COM")});
              }),
              err::DuplicateKey);
    // "beta" collides with the new Beta, as names compare without case. The rename below differs
    // from the old name in case alone, and meeting itself must not count as a collision.
    EXPECT_EQ(ErrorOf([&] { lists.renameTable(QStringLiteral("Gamma"), QStringLiteral("beta")); }),
              err::TableExists);
    lists.renameTable(QStringLiteral("Gamma"), QStringLiteral("GAMMA"));  // case only
    EXPECT_TRUE(lists.tableNames().contains(QStringLiteral("GAMMA")));

    lists.deleteTable(QStringLiteral("gamma"));
    EXPECT_FALSE(lists.tableExists(QStringLiteral("GAMMA")));
    EXPECT_EQ(ErrorOf([&] { lists.deleteTable(QStringLiteral("GAMMA")); }), err::TableNotFound);
} catch (const KestromError& e) {
    FAIL() << e.number() << " " << e.description().toStdString();
}

TEST_F(EngineTest, TransactionsSpanBothFiles) {
    makeList(QStringLiteral("L"), {});
    Workspace& ws = dbs_->workspace;
    // Writes the same address to both files, so a transaction that covered just one of them would
    // show as unequal counts.
    auto insert = [&](const QString& address) {
        dbs_->ListDb->execute(QStringLiteral("INSERT INTO L (email_address) VALUES (?1)"),
                              {address});
        dbs_->MainDb->execute(QStringLiteral("INSERT INTO Remove (Removes) VALUES (?1)"),
                              {address});
    };
    auto counts = [&] {
        return std::make_pair(
            dbs_->ListDb->scalar(QStringLiteral("SELECT count(*) FROM L")).toInt(),
            dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM Remove")).toInt());
    };

    ws.BeginTrans();
    insert(QStringLiteral("a@example.com"));
    ws.Rollback();
    EXPECT_EQ(counts(), std::make_pair(0, 0));

    ws.BeginTrans();
    insert(QStringLiteral("a@example.com"));
    ws.BeginTrans();  // nested: a savepoint
    insert(QStringLiteral("b@example.com"));
    // Ends the inner transaction and takes back b alone. The commit after it closes the outer one
    // with a, which leaves one row in each file.
    ws.Rollback();
    ws.CommitTrans();
    EXPECT_EQ(counts(), std::make_pair(1, 1));

    // Rolling back with nothing open does nothing, so a catch block may call it without knowing
    // how far the work got. A commit with nothing open is an error.
    EXPECT_NO_THROW(ws.Rollback());  // nothing open
    EXPECT_EQ(ErrorOf([&] { ws.CommitTrans(); }), err::CommitWithoutBegin);
}

TEST_F(EngineTest, BatchKeepsEachChangeAtomicAndCommitsAtItsEnd) {
    makeList(QStringLiteral("L"), {});
    Workspace& ws = dbs_->workspace;
    auto rs = dbs_->ListDb->openTable(QStringLiteral("L"));
    // Adds one row the way a caller does, in a transaction of its own, and gives 0 or the error's
    // number.
    auto add = [&](const QString& address) {
        ws.BeginTrans();
        try {
            rs->addNew();
            rs->setField(QStringLiteral("email_address"), address);
            rs->update();
            ws.CommitTrans();
            return 0;
        } catch (const KestromError& e) {
            // Inside the batch this takes back the failed row alone: the address added before it
            // must still be there at the end.
            ws.Rollback();
            return e.number();
        }
    };
    {
        Workspace::Batch batch(ws);
        EXPECT_EQ(add(QStringLiteral("a@example.com")), 0);
        EXPECT_EQ(add(QStringLiteral("A@example.com")), err::DuplicateKey);
        EXPECT_EQ(add(QStringLiteral("b@example.com")), 0);
        // Another connection sees nothing before the batch ends.
        Databases other(folder_.path());
        // A second connection to the same file, opened by hand. It sees what is committed and not
        // what the batch still holds back.
        other.ListDb = Database::open(dbs_->listPath());
        EXPECT_EQ(other.ListDb->scalar(QStringLiteral("SELECT count(*) FROM L")).toInt(), 0);
        // Ends the batch while the Batch object is still alive. Its destructor then meets a batch
        // that is over and must leave the two rows as they are.
        ws.EndBatch();
        EXPECT_EQ(other.ListDb->scalar(QStringLiteral("SELECT count(*) FROM L")).toInt(), 2);
    }
    EXPECT_FALSE(ws.inBatch());
    EXPECT_EQ(addresses(QStringLiteral("L")),
              (QStringList{QStringLiteral("a@example.com"), QStringLiteral("b@example.com")}));
}

TEST_F(EngineTest, ALongBatchCommitsAtLeastOnceASecond) {
    makeList(QStringLiteral("L"), {});
    Workspace& ws = dbs_->workspace;
    auto now = std::chrono::steady_clock::time_point{};
    // The workspace reads the time from the local variable, which the test moves by hand. The
    // seconds below are exact and need no sleeping.
    ws.setTimeSource([&] { return now; });
    Databases other(folder_.path());
    other.ListDb = Database::open(dbs_->listPath());
    // Counts through the other connection, so rows not yet committed are missing from the number.
    auto seen = [&] {
        return other.ListDb->scalar(QStringLiteral("SELECT count(*) FROM L")).toInt();
    };
    auto insert = [&](const QString& a) {
        dbs_->ListDb->execute(QStringLiteral("INSERT INTO L (email_address) VALUES (?1)"), {a});
    };

    Workspace::Batch batch(ws);
    insert(QStringLiteral("a@example.com"));
    now += std::chrono::milliseconds(900);
    insert(QStringLiteral("b@example.com"));
    // 900 ms after the start the second is not up, so neither row is visible yet.
    EXPECT_EQ(seen(), 0);
    now += std::chrono::milliseconds(200);
    insert(QStringLiteral("c@example.com"));  // a second has passed: a and b are committed
    // At 1100 ms the write of c commits what came before it. c itself belongs to the next stretch,
    // hence 2 and not 3.
    EXPECT_EQ(seen(), 2);
    // No write comes: the batch's timer commits once the second is up.
    ws.CommitBatchIfDue();
    // The clock has not moved since the last commit, so the call had nothing to do yet and c stays
    // hidden.
    EXPECT_EQ(seen(), 2);
    now += std::chrono::milliseconds(1000);
    ws.CommitBatchIfDue();
    // Exactly 1000 ms after the last commit is enough for the batch to be due.
    EXPECT_EQ(seen(), 3);
    insert(QStringLiteral("d@example.com"));
    ws.CommitBatch();  // before a wait on a peer or the user
    // CommitBatch() does not ask for the time: d is visible although the clock stood still.
    EXPECT_EQ(seen(), 4);
    ws.EndBatch();
    EXPECT_EQ(seen(), 4);
}

// An import that waits (a slow server, a dialog) keeps nothing of what it
// reported added uncommitted: killed in the wait, every row is there.
TEST_F(EngineTest, RowsAddedBeforeAWaitSurviveAKill) {
    // The writer process opens both files itself, so the fixture gives them up here and opens them
    // again after the kill.
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    QProcess writer;
    writer.start(QStringLiteral(BATCH_WRITER), {folder_.path(), QStringLiteral("500")});
    ASSERT_TRUE(writer.waitForStarted(5000));
    while (!writer.readAllStandardOutput().contains("added")) {
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << "the writer never added its rows";
    }
    Databases other(folder_.path());
    // Looks into the file while the writer is still running, so the count grows by what the writer
    // has committed.
    other.ListDb = Database::open(dbs_->listPath());
    auto seen = [&] {
        return other.ListDb->scalar(QStringLiteral("SELECT count(*) FROM L")).toInt();
    };
    // The writer says "added" before its last rows need be committed. They are due within about a
    // second; ten leave room for a slow machine.
    QDeadlineTimer deadline(10000);
    while (seen() < 500 && !deadline.hasExpired()) QThread::msleep(20);
    // A killed process runs no destructors, so the end of its batch cannot commit anything. What
    // is found below was committed during the wait.
    writer.kill();
    writer.waitForFinished(5000);
    other.ListDb->close();
    ASSERT_EQ(OpenDatabases(*dbs_), 0);
    EXPECT_EQ(addresses(QStringLiteral("L")).size(), 500);
    // Besides the rows, the file itself must have come through the kill whole.
    EXPECT_EQ(dbs_->ListDb->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
}

}  // namespace
}  // namespace kestrom::database::test
