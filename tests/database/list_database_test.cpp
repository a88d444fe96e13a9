/*
 * Runs the opening, closing, table access, list holds and maintenance of a pair of SQLite files,
 * the main database and the lists database, against real files on disk. The fixture hands each of
 * its tests dbs_ with both databases open; a test closes them before it changes a file directly,
 * and opens them again to see what survived. File bytes show that a file was left untouched, and
 * inode numbers tell a replaced file from a kept one. The tests of list holds and system table
 * names open no database.
 */
#include "database/list_database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include "platform/error_catalogue.h"
#include "tests/database/database_fixture.h"

namespace kestrom::database::test {
namespace {

using ListDatabaseTest = DatabaseTest;

// A file written in place keeps its inode number, while one replaced by renaming another file over
// it takes on the number of that other file. The result is 0 when the file cannot be examined.
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(ListDatabaseTest, FirstOpenCreatesBothFilesAndTheFiveMainTables) {
    EXPECT_TRUE(QFile::exists(dbs_->mainPath()));
    EXPECT_TRUE(QFile::exists(dbs_->listPath()));
    EXPECT_EQ(dbs_->mainPath(), folder_.path() + QStringLiteral("/data/libmain.db"));
    QStringList tables = dbs_->MainDb->tableNames();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("DefaultNewsGroups"),
                                   QStringLiteral("ListProperties"), QStringLiteral("Messages"),
                                   QStringLiteral("NewsGrpTmp"), QStringLiteral("Remove")}));
    // The lists database starts without tables because each Mail List becomes a table of its own
    // there.
    EXPECT_TRUE(dbs_->ListDb->tableNames().isEmpty());

    // Reopening keeps what is there.
    dbs_->MainDb->execute(QStringLiteral("INSERT INTO Remove (Removes) VALUES ('a@example.com')"));
    // Closing also resets the pointers, so a later use of MainDb without reopening meets null and
    // not a stale connection.
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    EXPECT_EQ(dbs_->MainDb, nullptr);
    ASSERT_EQ(OpenDatabases(*dbs_), 0);
    EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM Remove")).toInt(), 1);
}

TEST_F(ListDatabaseTest, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
    // The text has 31 characters, so this makes 6200 bytes: the file is refused for its content
    // and not for being empty or very short.
    const QByteArray garbage = QByteArray("This is not a database at all. ").repeated(200);
    // One file is spoiled at a time and put back at the end of its round, so the second error can
    // come only from the lists database. The second round also closes databases that are already
    // closed, which has to return 0.
    for (const QString& path : {dbs_->mainPath(), dbs_->listPath()}) {
        ASSERT_EQ(CloseDatabases(*dbs_), 0);
        const QByteArray before = FileBytes(path);
        WriteFile(path, garbage);
        // A log left from the real database would belong to other content than the file now has.
        // Removing it also gives the later check its meaning: a log found then was made by the
        // refused open.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));

        const int result = OpenDatabases(*dbs_);
        EXPECT_EQ(result, err::UnrecognizedFormat) << path.toStdString();
        EXPECT_EQ(FileBytes(path), garbage);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        CloseDatabases(*dbs_);
        WriteFile(path, before);
    }
    EXPECT_EQ(OpenDatabases(*dbs_), 0);
}

// A database of another program is refused before anything is written to
// it; an empty file, or one of ours in the rollback journal, is taken.
TEST_F(ListDatabaseTest, AForeignDatabaseIsRefusedUnchanged) {
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    // The second case shows that a known table name is not enough, since the columns are looked at
    // too. The third has just one of the five main tables and is still accepted.
    const struct {
        const char* what;
        const char* schema;
        int result;
    } cases[] = {
        {"another program's tables", "CREATE TABLE Customers (name TEXT, email TEXT)",
         err::UnrecognizedFormat},
        {"a table of ours without its columns", "CREATE TABLE Messages (title TEXT)",
         err::UnrecognizedFormat},
        {"ours, from before", "CREATE TABLE Remove (Removes TEXT, DateEntered TEXT)", 0},
    };
    for (const auto& c : cases) {
        QFile::remove(dbs_->mainPath());
        {
            // The block closes this connection before the bytes are read, so OpenDatabases finds a
            // finished file that nobody else has open.
            SQLite::Database foreign(dbs_->mainPath().toStdString(),
                                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // With the rollback journal the whole schema is in the file itself, and a write-ahead
            // log seen afterwards cannot stem from this setup.
            foreign.exec("PRAGMA journal_mode=DELETE");
            foreign.exec(c.schema);
        }
        const QByteArray before = FileBytes(dbs_->mainPath());
        EXPECT_EQ(OpenDatabases(*dbs_), c.result) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(FileBytes(dbs_->mainPath()), before) << c.what;
            EXPECT_FALSE(QFile::exists(dbs_->mainPath() + QStringLiteral("-wal"))) << c.what;
        } else {
            // An accepted file is switched to the write-ahead log and gets the tables it lacked:
            // ListProperties was not in the schema above.
            EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
                      QStringLiteral("wal"));
            EXPECT_TRUE(dbs_->MainDb->tableExists(QStringLiteral("ListProperties")));
        }
        CloseDatabases(*dbs_);
    }
}

TEST_F(ListDatabaseTest, AnotherProcessHoldingAFileExclusively) {
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    // Our own databases are closed first because an open connection would keep the other process
    // from getting its exclusive lock.
    ExclusiveHolder holder(dbs_->listPath());
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(OpenDatabases(*dbs_), err::OpenedExclusively);
}

TEST_F(ListDatabaseTest, OpenTableReservedNamesAndMailLists) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    dbs_->MainDb->execute(
        QStringLiteral("INSERT INTO Remove (Removes) VALUES ('gone@example.com')"));

    std::unique_ptr<Recordset> rs;
    // The name decides which database is asked: reserved names such as Remove are read from the
    // main database, other names are Mail Lists in the lists database. The last argument allows a
    // missing list to be created.
    ASSERT_EQ(OpenTable(*dbs_, rs, QStringLiteral("Remove"), false), 0);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->field(QStringLiteral("Removes")).toString(), QStringLiteral("gone@example.com"));
    CloseTable(rs);
    EXPECT_EQ(rs, nullptr);

    for (const char* name : {"NewsGrpTmp", "DefaultNewsGroups"}) {
        ASSERT_EQ(OpenTable(*dbs_, rs, QString::fromLatin1(name), false), 0) << name;
        EXPECT_EQ(rs->fieldNames(), QStringList{QStringLiteral("group_name")});
        CloseTable(rs);
    }

    // Messages is reserved but yields no recordset: the call succeeds, rs stays null, and no list
    // of that name is created although creation is allowed. A caller must therefore check rs as
    // well as the result.
    EXPECT_EQ(OpenTable(*dbs_, rs, QStringLiteral("Messages"), true), 0);
    EXPECT_EQ(rs, nullptr);
    EXPECT_FALSE(dbs_->ListDb->tableExists(QStringLiteral("Messages")));

    // The reserved names match exactly: "remove" is a Mail List.
    ASSERT_EQ(OpenTable(*dbs_, rs, QStringLiteral("remove"), true), 0);
    // SQLite ignores case in table names, but this table and the main database's Remove are in
    // different files and do not collide.
    EXPECT_TRUE(dbs_->ListDb->tableExists(QStringLiteral("remove")));
    EXPECT_TRUE(rs->isEOF());
    CloseTable(rs);

    // Creating a list that exists opens it as it is.
    ASSERT_EQ(OpenTable(*dbs_, rs, QStringLiteral("FRIENDS"), true), 0);
    EXPECT_EQ(rs->field(QStringLiteral("email_address")).toString(),
              QStringLiteral("ann@example.com"));
    CloseTable(rs);

    EXPECT_EQ(OpenTable(*dbs_, rs, QStringLiteral("Missing"), false), err::TableNotFound);
    EXPECT_EQ(OpenTable(*dbs_, rs, QStringLiteral("Bad.Name"), true), err::InvalidName);
    // With the databases closed, even a list that exists gives ObjectNotSet and not TableNotFound.
    CloseDatabases(*dbs_);
    EXPECT_EQ(OpenTable(*dbs_, rs, QStringLiteral("Friends"), false), err::ObjectNotSet);
}

TEST(HeldLists, HoldsAddUpAndCompareWithoutCase) {
    // Holds are kept in the Databases object and need no open file, so the folder is never used.
    Databases dbs(QStringLiteral("/nowhere"));
    EXPECT_FALSE(AnyListHeld(dbs));
    // Names are compared without surrounding spaces or case, so this and the next call put two
    // holds on one list. The first release leaves one and the list stays held; the second leaves
    // none.
    HoldList(dbs, QStringLiteral(" Friends "), ListUse::Import);
    HoldList(dbs, QStringLiteral("friends"), ListUse::Import);
    EXPECT_TRUE(IsListHeld(dbs, QStringLiteral("FRIENDS")));
    EXPECT_FALSE(IsListHeld(dbs, QStringLiteral("Foes")));
    ReleaseList(dbs, QStringLiteral("Friends"), ListUse::Import);
    EXPECT_TRUE(IsListHeld(dbs, QStringLiteral("Friends")));
    ReleaseList(dbs, QStringLiteral("FRIENDS"), ListUse::Import);
    EXPECT_FALSE(AnyListHeld(dbs));
    ReleaseList(dbs, QStringLiteral("Friends"), ListUse::Import);  // nothing held: nothing happens
}

// An import's hold and a broadcast's are told apart, and each is let go by
// its own use only.
TEST(HeldLists, EachHoldSaysWhatHoldsTheList) {
    Databases dbs(QStringLiteral("/nowhere"));
    HoldList(dbs, QStringLiteral("Friends"), ListUse::Import);
    EXPECT_EQ(ListHeldFor(dbs, QStringLiteral("friends")), ListUse::Import);
    EXPECT_TRUE(AnyListHeld(dbs, ListUse::Import));
    EXPECT_FALSE(AnyListHeld(dbs, ListUse::Broadcast));
    HoldList(dbs, QStringLiteral("FRIENDS"), ListUse::Broadcast);
    // While both uses hold the list, the broadcast is the one reported. AnyListHeld with a use
    // still finds each of them separately.
    EXPECT_EQ(ListHeldFor(dbs, QStringLiteral("Friends")), ListUse::Broadcast);
    ReleaseList(dbs, QStringLiteral("Friends"), ListUse::Import);
    EXPECT_EQ(ListHeldFor(dbs, QStringLiteral("Friends")), ListUse::Broadcast);
    EXPECT_FALSE(AnyListHeld(dbs, ListUse::Import));
    ReleaseList(dbs, QStringLiteral("Friends"), ListUse::Broadcast);
    // An empty optional, not some default use, means that nothing holds the list.
    EXPECT_EQ(ListHeldFor(dbs, QStringLiteral("Friends")), std::nullopt);
    EXPECT_FALSE(AnyListHeld(dbs));
}

TEST(IsSystemTable, EngineTablesInAnyCase) {
    // Only the start of the name counts, after leading spaces and without regard to case. "MyMSys"
    // has the letters in the wrong place, "msy" is one letter short, and "sqlite" lacks the
    // underscore that belongs to the engine's prefix.
    const std::pair<const char*, bool> cases[] = {
        {"MSysObjects", true},     {"msysACEs", true},      {"MsYsQueries", true},
        {"  MSysX ", true},        {"sqlite_master", true}, {"SQLITE_stat1", true},
        {"Sqlite_Sequence", true}, {"msy", false},          {"MyMSys", false},
        {"sqlite", false},         {"Friends", false},      {"", false},
    };
    for (const auto& [name, system] : cases) {
        EXPECT_EQ(IsSystemTable(QString::fromLatin1(name)), system) << name;
    }
}

TEST_F(ListDatabaseTest, CompactionKeepsTheDataAndReplacesBothFilesInOrder) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")});
    dbs_->MainDb->execute(QStringLiteral(
        "INSERT INTO Messages (msg_name, msg_subj, msg_body) VALUES ('Hi', 's', 'b')"));
    const ino_t mainBefore = Inode(dbs_->mainPath());
    const ino_t listBefore = Inode(dbs_->listPath());

    std::vector<int> progress;
    ASSERT_EQ(RunDbMaintenance(*dbs_, kCompact, [&](int v) { progress.push_back(v); }), 0);
    // The values are compared in order, repeats included. A run that fails at the lists database
    // before copying it ends after 10, 25, 25; 75 comes once the lists copy is whole, and 100 ends
    // the run.
    EXPECT_EQ(progress, (std::vector<int>{10, 25, 25, 75, 100}));
    // A new inode number shows that the compacted copy took the original's place and that the
    // original was not rewritten where it stood.
    EXPECT_NE(Inode(dbs_->mainPath()), mainBefore);
    EXPECT_NE(Inode(dbs_->listPath()), listBefore);
    EXPECT_FALSE(QFile::exists(dbs_->mainCopyPath()));
    EXPECT_FALSE(QFile::exists(dbs_->listCopyPath()));
    // A successful run leaves the databases open on the new files, so the caller need not open
    // them again.
    ASSERT_NE(dbs_->ListDb, nullptr);
    EXPECT_EQ(addresses(QStringLiteral("Friends")),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")}));
    EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("SELECT msg_body FROM Messages")).toString(),
              QStringLiteral("b"));
    // The unique address index survived.
    EXPECT_ANY_THROW(dbs_->ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('ANN@example.com')")));
}

TEST_F(ListDatabaseTest, RepairTreatsBothFilesInOrder) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    std::vector<int> progress;
    ASSERT_EQ(RunDbMaintenance(*dbs_, kRepair, [&](int v) { progress.push_back(v); }), 0);
    // Repair reports its own steps, without the 75 that marks a finished lists copy in compaction.
    EXPECT_EQ(progress, (std::vector<int>{10, 33, 66, 100}));
    EXPECT_EQ(addresses(QStringLiteral("Friends")), QStringList{QStringLiteral("ann@example.com")});
}

// The original is only ever replaced by one rename, so a copy left by an
// interrupted run beside a whole original is removed and the compaction
// goes on; beside a missing or damaged original it may be all there is, and
// it stays.
TEST_F(ListDatabaseTest, ALeftoverCopyIsRemovedOnlyWhenTheOriginalIsWhole) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    // These bytes are no database, so the list can survive the run only if the original was used
    // as the source.
    const QByteArray leftover = QByteArray("half a copy from an interrupted run");
    WriteFile(dbs_->listCopyPath(), leftover);
    ASSERT_EQ(RunDbMaintenance(*dbs_, kCompact, [](int) {}), 0);
    EXPECT_FALSE(QFile::exists(dbs_->listCopyPath()));
    EXPECT_EQ(addresses(QStringLiteral("Friends")), QStringList{QStringLiteral("ann@example.com")});

    // A damaged original: the copy stays, the original is untouched.
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    // The bytes are read after closing, when SQLite has moved the write-ahead log into the file;
    // before that they could lack recent changes.
    const QByteArray whole = FileBytes(dbs_->listPath());
    QByteArray damaged = whole;
    ASSERT_GT(damaged.size(), 2 * 4096);
    // Bytes 4096 to 4159 are overwritten. The first page with the file header stays intact, so the
    // file still looks like a SQLite database and the damage shows only when its pages are
    // examined.
    for (int i = 0; i < 64; ++i) damaged[4096 + i] = '\xff';  // the second page's header
    WriteFile(dbs_->listPath(), damaged);
    WriteFile(dbs_->listCopyPath(), leftover);
    std::vector<int> progress;
    EXPECT_EQ(RunDbMaintenance(*dbs_, kCompact, [&](int v) { progress.push_back(v); }),
              err::DatabaseExists);
    // The main database was done first; the lists database is untouched.
    EXPECT_EQ(progress, (std::vector<int>{10, 25, 25}));
    EXPECT_EQ(FileBytes(dbs_->listCopyPath()), leftover);
    EXPECT_EQ(FileBytes(dbs_->listPath()), damaged);

    // A missing original: the copy stays too.
    CloseDatabases(*dbs_);
    QFile::remove(dbs_->listPath());
    WriteFile(dbs_->listCopyPath(), leftover);
    // Opening creates a missing file. A run that did so before looking for the copy would find an
    // empty but whole original and remove what may be the last of the data.
    EXPECT_EQ(RunDbMaintenance(*dbs_, kCompact, [](int) {}), err::DatabaseExists);
    EXPECT_EQ(FileBytes(dbs_->listCopyPath()), leftover);
}

// Nobody writes to a file between its compacted copy and the rename that
// puts the copy in its place: such a write would be lost.
TEST_F(ListDatabaseTest, CompactionHoldsTheFileUntilTheCopyHasReplacedIt) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    bool triedWhileCopied = false;
    ASSERT_EQ(RunDbMaintenance(*dbs_, kCompact,
                               [&](int v) {
                                   if (v != 75) return;  // the lists copy is whole, not in place
                                   // The callback runs in the middle of the compaction, so this
                                   // second process asks for the lock exactly between the finished
                                   // copy and the rename. It must fail to get it.
                                   ExclusiveHolder other(dbs_->listPath());
                                   EXPECT_FALSE(other.holding());
                                   triedWhileCopied = true;
                               }),
              0);
    // Without this flag the test would also pass if 75 were never reported and the lock never
    // tried.
    EXPECT_TRUE(triedWhileCopied);
    EXPECT_EQ(addresses(QStringLiteral("Friends")), QStringList{QStringLiteral("ann@example.com")});
    EXPECT_EQ(dbs_->ListDb->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
              QStringLiteral("ok"));
}

TEST_F(ListDatabaseTest, MaintenanceWhileAnotherProcessHoldsAFile) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    for (int op : {kCompact, kRepair}) {
        ASSERT_EQ(CloseDatabases(*dbs_), 0);
        const QByteArray before = FileBytes(dbs_->mainPath());
        {
            // The block lets go of the file before the databases are opened again below. The main
            // database is held because it comes first, so the run is refused before any copy
            // exists.
            ExclusiveHolder holder(dbs_->mainPath());
            ASSERT_TRUE(holder.holding());
            EXPECT_EQ(RunDbMaintenance(*dbs_, op, [](int) {}), err::OpenedExclusively) << op;
            EXPECT_FALSE(QFile::exists(dbs_->mainCopyPath()));
        }
        ASSERT_EQ(OpenDatabases(*dbs_), 0);
        EXPECT_EQ(addresses(QStringLiteral("Friends")),
                  QStringList{QStringLiteral("ann@example.com")});
    }
}

TEST_F(ListDatabaseTest, AFullDiskStopsCompactionWithTheOriginalsKept) {
    QStringList many;
    // The addresses alone make 70,890 characters (10 of 21, 90 of 22, 900 of 23 and 2000 of 24),
    // more than the 65,536 bytes allowed below, so even a tightly packed copy cannot fit.
    for (int i = 0; i < 3000; ++i) many << QStringLiteral("someone.%1@example.com").arg(i);
    makeList(QStringLiteral("Big"), many);
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    const ino_t listInode = Inode(dbs_->listPath());
    ASSERT_GT(FileBytes(dbs_->listPath()).size(), 100 * 1024);

    // No file may grow beyond 64 KiB: the copy of the lists database fails.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ would by default end the test process at the first write past the limit. Ignored, it
    // lets that write fail with an error that the compaction can report.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int result = RunDbMaintenance(*dbs_, kCompact, [](int) {});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The signal's default returns only after the limit is lifted; the other way round, a large
    // write in between could end the process.
    std::signal(SIGXFSZ, SIG_DFL);

    // The engine may report the failed write as a full disk or as a general I/O error, so either
    // is accepted.
    EXPECT_TRUE(result == err::NoDiskSpace || result == err::DiskError) << result;
    EXPECT_FALSE(QFile::exists(dbs_->listCopyPath()));
    EXPECT_EQ(Inode(dbs_->listPath()), listInode);
    // Closing and reopening makes the list come from the file on disk and not from a connection
    // left over from the run.
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    ASSERT_EQ(OpenDatabases(*dbs_), 0);
    EXPECT_EQ(addresses(QStringLiteral("Big")), many);
}

TEST_F(ListDatabaseTest, ReadOnlyDataFolderStopsCompactionWithTheOriginalsKept) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    // Without write permission on the folder no copy can be created in it and no file renamed,
    // even though the database files themselves stay writable.
    QFile::setPermissions(dbs_->dataFolder(), QFile::ReadOwner | QFile::ExeOwner);
    const int result = RunDbMaintenance(*dbs_, kCompact, [](int) {});
    // The permission is restored before anything is checked, because reopening needs to create the
    // write-ahead log files in this folder.
    QFile::setPermissions(dbs_->dataFolder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_NE(result, 0);
    ASSERT_EQ(OpenDatabases(*dbs_), 0);
    EXPECT_EQ(addresses(QStringLiteral("Friends")), QStringList{QStringLiteral("ann@example.com")});
}

}  // namespace
}  // namespace kestrom::database::test
