#include "database/mail_lists.h"

#include <gtest/gtest.h>

#include "database/address_store.h"
#include "database/address_tool.h"
#include "database/list_dialogs.h"
#include "database/remove_requests.h"
#include "platform/error_catalogue.h"
#include "tests/database/database_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/fakes.h"

namespace kestrom::database::test {
namespace {

using kestrom::test::FakeClock;
using kestrom::test::FakeUi;

class MailListsTest : public DatabaseTest {
protected:
    ListProperties properties(const QString& name) {
        ListProperties p;
        EXPECT_TRUE(GetProperties(*dbs_, ui_, name, p)) << name.toStdString();
        return p;
    }
    int count(const QString& sql) { return dbs_->MainDb->scalar(sql).toInt(); }

    // The Address Tool's run, answered until it has ended.
    int run(AddressToolRun::Operation operation, const QString& address, bool all,
            const QString& list = {}) {
        AddressToolRun tool(*dbs_, ui_, clock_);
        int result = -1;
        QObject::connect(&tool, &AddressToolRun::finished,
                         [&](int status, const QString&) { result = status; });
        tool.start({operation, address, all, list});
        EXPECT_TRUE(kestrom::test::WaitUntil([&] { return result != -1; }));
        EXPECT_FALSE(tool.isRunning());
        EXPECT_FALSE(dbs_->workspace.inBatch());
        return result;
    }
    int add(const QString& address, bool all, const QString& list = {}) {
        return run(AddressToolRun::Operation::Add, address, all, list);
    }
    int remove(const QString& address, bool all, const QString& list = {}) {
        return run(AddressToolRun::Operation::Remove, address, all, list);
    }

    FakeUi ui_;
    FakeClock clock_;
};

TEST(MakeTableName, TypedNamesBecomeListNames) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Customers 1999", u"Customers_1999"},
        {u"2 Sales-Team!", u"SalesTeam"},
        {u"Z\u00fcrich Clients", u"Zrich_Clients"},
        {u"123", u""},
        {u"", u""},
        {u"  _a_b ", u"a_b_"},
        {u"Line\r\nbreak\ttab", u"Line__breaktab"},
        {u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs",
         u"abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
        {u"x' OR \"1\"=\"1", u"x_OR_11"},
    };
    for (const auto& [typed, name] : cases) {
        EXPECT_EQ(MakeTableName(QString::fromUtf16(typed)), QString::fromUtf16(name))
            << QString::fromUtf16(typed).toStdString();
    }
}

// Names a list may not take: those the lists would never show, and the
// main database's tables, which the table routines would open instead.
TEST(CheckListName, NamesTheProgramKeeps) {
    const std::pair<const char*, ListNameProblem> cases[] = {
        {"Friends", ListNameProblem::None},
        {"Msys_Friends", ListNameProblem::Hidden},
        {"MSysObjects", ListNameProblem::Hidden},
        {"sqlite_stat1", ListNameProblem::Hidden},
        {"SQLITE_x", ListNameProblem::Hidden},
        {"sqlite", ListNameProblem::None},
        {"Mys", ListNameProblem::None},
        {"Messages", ListNameProblem::Reserved},
        {"MESSAGES", ListNameProblem::Reserved},
        {"remove", ListNameProblem::Reserved},
        {"Removed", ListNameProblem::None},
        {"ListProperties", ListNameProblem::Reserved},
        {"defaultnewsgroups", ListNameProblem::Reserved},
        {"NewsGrpTmp", ListNameProblem::Reserved},
        {"NewsGrpTmp2", ListNameProblem::None},
    };
    for (const auto& [name, problem] : cases) {
        EXPECT_EQ(CheckListName(QString::fromLatin1(name)), problem) << name;
    }
}

TEST_F(MailListsTest, NamesAreFreeWithoutRegardToCase) {
    makeList(QStringLiteral("Friends"), {});
    dbs_->ListDb->execute(QStringLiteral("CREATE TABLE MSysObjects (x)"));
    EXPECT_FALSE(IsTableNameFree(*dbs_, QStringLiteral(" FRIENDS ")));
    EXPECT_FALSE(IsTableNameFree(*dbs_, QStringLiteral("msysobjects")));
    EXPECT_TRUE(IsTableNameFree(*dbs_, QStringLiteral("Family")));
    CloseDatabases(*dbs_);
    EXPECT_FALSE(IsTableNameFree(*dbs_, QStringLiteral("Family")));  // a failed lookup
}

TEST_F(MailListsTest, RenameAndDeleteTables) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    makeList(QStringLiteral("Family"), {});
    EXPECT_EQ(RenameTable(*dbs_, QStringLiteral(" Friends "), QStringLiteral("FAMILY")),
              err::AlreadyExists);
    EXPECT_EQ(RenameTable(*dbs_, QStringLiteral("Friends"), QStringLiteral(" Pals ")), 0);
    EXPECT_EQ(addresses(QStringLiteral("Pals")), QStringList{QStringLiteral("ann@example.com")});
    EXPECT_EQ(DeleteTable(*dbs_, QStringLiteral(" Pals ")), 0);
    EXPECT_FALSE(dbs_->ListDb->tableExists(QStringLiteral("Pals")));
    EXPECT_EQ(DeleteTable(*dbs_, QStringLiteral("Pals")), err::TableNotFound);
    EXPECT_EQ(dbs_->workspace.depth(), 0);
}

TEST_F(MailListsTest, PropertiesRowFollowsTheList) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")});
    clock_.date = QDate(2026, 3, 4);
    SetProperties(*dbs_, ui_, clock_, QStringLiteral(" Friends "));
    ListProperties p = properties(QStringLiteral("friends"));
    EXPECT_EQ(p.name, QStringLiteral("Friends"));
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.created, QDate(2026, 3, 4));
    EXPECT_EQ(p.modified, QDate(2026, 3, 4));
    EXPECT_EQ(p.sent, 0);

    dbs_->ListDb->execute(QStringLiteral("DELETE FROM Friends"));
    clock_.date = QDate(2026, 5, 6);
    SetProperties(*dbs_, ui_, clock_, QStringLiteral("Friends"));
    p = properties(QStringLiteral("Friends"));
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.created, QDate(2026, 3, 4));
    EXPECT_EQ(p.modified, QDate(2026, 5, 6));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ListProperties")), 1);

    clock_.date = QDate(2026, 7, 8);
    RenameProperties(*dbs_, ui_, clock_, QStringLiteral("Friends"), QStringLiteral("Pals"));
    p = properties(QStringLiteral("Pals"));
    EXPECT_EQ(p.modified, QDate(2026, 7, 8));
    RenameProperties(*dbs_, ui_, clock_, QStringLiteral("Nobody"), QStringLiteral("X"));
    KillProperties(*dbs_, ui_, QStringLiteral("Pals"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ListProperties")), 0);
    ListProperties none;
    EXPECT_FALSE(GetProperties(*dbs_, ui_, QStringLiteral("Pals"), none));
    EXPECT_TRUE(ui_.boxes().empty());

    // A name without a table: the engine's error, nothing written.
    SetProperties(*dbs_, ui_, clock_, QStringLiteral("Nowhere"));
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_TRUE(ui_.boxes()[0].text.startsWith(QStringLiteral("Error 3078: ")));
    EXPECT_EQ(ui_.boxes()[0].title, QStringLiteral("SetProperties()"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ListProperties")), 0);
}

// One properties row per list without regard to case, also from a second
// program on the same files; an old file with two rows keeps the first.
TEST_F(MailListsTest, OnePropertiesRowPerList) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    Databases second(folder_.path());
    ASSERT_EQ(OpenDatabases(second), 0);
    SetProperties(*dbs_, ui_, clock_, QStringLiteral("Friends"));
    SetProperties(second, ui_, clock_, QStringLiteral("FRIENDS"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ListProperties")), 1);
    EXPECT_EQ(ErrorOf([&] {
                  dbs_->MainDb->execute(
                      QStringLiteral("INSERT INTO ListProperties (lp_name) VALUES ('friends')"));
              }),
              err::DuplicateKey);
    CloseDatabases(second);

    // A file from before the index was unique.
    dbs_->MainDb->execute(QStringLiteral("DROP INDEX \"ListProperties lp_name\""));
    dbs_->MainDb->execute(QStringLiteral(
        "INSERT INTO ListProperties (lp_name, lp_count) VALUES ('FRIENDS', 99), ('Pals', 3)"));
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    ASSERT_EQ(OpenDatabases(*dbs_), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ListProperties")), 2);
    EXPECT_EQ(properties(QStringLiteral("friends")).count, 1);
    EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(MailListsTest, PropertyLabels) {
    EXPECT_EQ(PropertyNumber(5), QStringLiteral(" 5 "));
    EXPECT_EQ(PropertyNumber(-12), QStringLiteral("-12 "));
    EXPECT_EQ(PropertyNumber(0), QStringLiteral(" 0 "));
    const QString date = PropertyDate(QDate(2026, 12, 2));
    EXPECT_TRUE(date.startsWith(u' '));
    EXPECT_TRUE(date.endsWith(QStringLiteral(" 02, 2026"))) << date.toStdString();
}

TEST_F(MailListsTest, RecordsOfEachKind) {
    makeList(QStringLiteral("L"), {});
    Workspace& ws = dbs_->workspace;
    std::unique_ptr<Recordset> list, remove, groups;
    ASSERT_EQ(OpenTable(*dbs_, list, QStringLiteral("L"), false), 0);
    ASSERT_EQ(OpenTable(*dbs_, remove, QStringLiteral("Remove"), false), 0);
    ASSERT_EQ(OpenTable(*dbs_, groups, QStringLiteral("DefaultNewsGroups"), false), 0);

    const QString address = QStringLiteral("O'Neil@example.com");
    EXPECT_TRUE(IsRecordAbsent(*list, address, kMailListRow));
    EXPECT_EQ(AddRecord(ws, *list, address, kMailListRow, clock_), 0);
    EXPECT_FALSE(IsRecordAbsent(*list, QStringLiteral("o'neil@EXAMPLE.com"), kMailListRow));
    EXPECT_EQ(AddRecord(ws, *list, QStringLiteral("O'NEIL@example.com"), kMailListRow, clock_),
              err::DuplicateKey);
    const QString tooLong = QString(60, u'a') + QStringLiteral("@b.com");
    EXPECT_EQ(AddRecord(ws, *list, tooLong, kMailListRow, clock_), err::FieldTooSmall);
    const QString withNul = QStringLiteral("a@b.com") + QChar(u'\0') + QString(300, u'x');
    EXPECT_EQ(AddRecord(ws, *list, withNul, kMailListRow, clock_), err::FieldTooSmall);
    // A failed insert leaves the record set usable and the table as it was.
    EXPECT_EQ(AddRecord(ws, *list, QStringLiteral("next@example.com"), kMailListRow, clock_), 0);
    EXPECT_EQ(addresses(QStringLiteral("L")),
              (QStringList{address, QStringLiteral("next@example.com")}));
    EXPECT_EQ(dbs_->ListDb->scalar(QStringLiteral("SELECT sum(email_sent) FROM L")).toInt(), 0);

    EXPECT_EQ(AddRecord(ws, *remove, QStringLiteral("gone@example.com"), kRemoveRow, clock_), 0);
    EXPECT_FALSE(IsRecordAbsent(*remove, QStringLiteral("GONE@example.com"), kRemoveRow));
    EXPECT_FALSE(dbs_->MainDb->scalar(QStringLiteral("SELECT DateEntered FROM Remove"))
                     .toString()
                     .isEmpty());

    dbs_->MainDb->execute(QStringLiteral("INSERT INTO DefaultNewsGroups VALUES ('comp.lang.c')"));
    groups->moveFirst();
    EXPECT_FALSE(IsRecordAbsent(
        *groups, QStringLiteral("  COMP.lang.c") + QChar(0) + QStringLiteral("junk"), kGroupRow));
    EXPECT_TRUE(IsRecordAbsent(*groups, QStringLiteral("comp.lang"), kGroupRow));

    // A lookup that fails counts as present.
    list->close();
    EXPECT_FALSE(IsRecordAbsent(*list, QStringLiteral("new@example.com"), kMailListRow));
    EXPECT_EQ(ws.depth(), 0);
}

TEST_F(MailListsTest, AddingToAllListsSkipsThoseThatHoldIt) {
    makeList(QStringLiteral("A"), {QStringLiteral("Joe@Example.com")});
    makeList(QStringLiteral("B"), {});
    makeList(QStringLiteral("C"), {});
    dbs_->ListDb->execute(QStringLiteral("CREATE TABLE MSysObjects (x)"));
    clock_.date = QDate(2026, 1, 2);
    EXPECT_EQ(add(QStringLiteral("joe@example.com"), true), 0);
    EXPECT_EQ(addresses(QStringLiteral("A")), QStringList{QStringLiteral("Joe@Example.com")});
    EXPECT_EQ(addresses(QStringLiteral("B")), QStringList{QStringLiteral("joe@example.com")});
    EXPECT_EQ(addresses(QStringLiteral("C")), QStringList{QStringLiteral("joe@example.com")});
    for (const char* list : {"A", "B", "C"}) {
        EXPECT_EQ(properties(QString::fromLatin1(list)).modified, QDate(2026, 1, 2)) << list;
    }
    EXPECT_EQ(add(QStringLiteral("no address"), true), err::NotValid);

    // One list: already there (any case), no address, added.
    EXPECT_EQ(add(QStringLiteral("JOE@example.com"), false, QStringLiteral("A")),
              err::AlreadyExists);
    EXPECT_EQ(add(QStringLiteral("nobody"), false, QStringLiteral("A")), err::NotValid);
    EXPECT_EQ(add(QStringLiteral("ann@example.com"), false, QStringLiteral(" A ")), 0);
    EXPECT_EQ(properties(QStringLiteral("A")).count, 2);
    EXPECT_EQ(add(QStringLiteral("ann@example.com"), false, QStringLiteral("Missing")),
              err::TableNotFound);
    EXPECT_TRUE(ui_.boxes().empty());
}

// A lookup that fails (a table made elsewhere without the address field)
// reports its error: it never says the address is there already, nor that
// the address is not valid.
TEST_F(MailListsTest, AFailedLookupIsReportedAsItsError) {
    makeList(QStringLiteral("A"), {});
    dbs_->ListDb->execute(QStringLiteral("CREATE TABLE Odd (name TEXT)"));
    EXPECT_EQ(add(QStringLiteral("joe@example.com"), false, QStringLiteral("Odd")),
              err::ItemNotFound);
    // All lists: the lists before the failing one keep the address.
    EXPECT_EQ(add(QStringLiteral("joe@example.com"), true), err::ItemNotFound);
    EXPECT_EQ(addresses(QStringLiteral("A")), QStringList{QStringLiteral("joe@example.com")});
}

TEST_F(MailListsTest, RemovingFromAllListsStoresOneRemoveRequest) {
    makeList(QStringLiteral("A"),
             {QStringLiteral("joe@example.com"), QStringLiteral("ann@example.com")});
    makeList(QStringLiteral("B"), {QStringLiteral("JOE@example.com")});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(remove(QStringLiteral(" joe@example.com "), true, {}), 0);
    }
    EXPECT_EQ(addresses(QStringLiteral("A")), QStringList{QStringLiteral("ann@example.com")});
    EXPECT_TRUE(addresses(QStringLiteral("B")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Remove")), 1);
    EXPECT_EQ(properties(QStringLiteral("B")).count, 0);

    // From the selected list only: no remove request; an address the list
    // lacks changes nothing.
    EXPECT_EQ(remove(QStringLiteral("ann@example.com"), false, QStringLiteral("A")), 0);
    EXPECT_EQ(remove(QStringLiteral("zed@example.com"), false, QStringLiteral("A")), 0);
    EXPECT_TRUE(addresses(QStringLiteral("A")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Remove")), 1);
    EXPECT_EQ(remove(QStringLiteral("no-dot@example"), true), err::NotValid);
}

TEST_F(MailListsTest, RemoveRequestForOneList) {
    makeList(QStringLiteral("A"), {QStringLiteral("joe@example.com")});
    EXPECT_EQ(PutRemoveRequest(*dbs_, ui_, clock_, QStringLiteral(" A "),
                               QStringLiteral("JOE@example.com")),
              0);
    EXPECT_TRUE(addresses(QStringLiteral("A")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM Remove")), 0);
    EXPECT_EQ(PutRemoveRequest(*dbs_, ui_, clock_, QStringLiteral("A"),
                               QStringLiteral("joe@example.com")),
              0);
    EXPECT_EQ(PutRemoveRequest(*dbs_, ui_, clock_, QStringLiteral("Missing"),
                               QStringLiteral("joe@example.com")),
              err::TableNotFound);
}

// A run ended at once, as its window closes, changes nothing more and
// reports nothing; the next run starts afresh.
TEST_F(MailListsTest, ACancelledAddressToolRunEndsWithoutAWord) {
    makeList(QStringLiteral("A"), {});
    makeList(QStringLiteral("B"), {});
    AddressToolRun tool(*dbs_, ui_, clock_);
    int finished = 0;
    QObject::connect(&tool, &AddressToolRun::finished, [&] { ++finished; });
    tool.start({AddressToolRun::Operation::Add, QStringLiteral("joe@example.com"), true, {}});
    ASSERT_TRUE(tool.isRunning());
    ASSERT_TRUE(dbs_->workspace.inBatch());
    tool.cancel();
    EXPECT_FALSE(tool.isRunning());
    EXPECT_FALSE(dbs_->workspace.inBatch());
    kestrom::test::RunEventsFor(50);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(addresses(QStringLiteral("A")).isEmpty());

    tool.start({AddressToolRun::Operation::Add, QStringLiteral("joe@example.com"), true, {}});
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return finished == 1; }));
    EXPECT_EQ(addresses(QStringLiteral("B")), QStringList{QStringLiteral("joe@example.com")});
}

TEST_F(MailListsTest, AnAddressToolRunOnClosedFilesReportsTheirError) {
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    for (const bool all : {true, false}) {
        EXPECT_EQ(add(QStringLiteral("joe@example.com"), all, QStringLiteral("A")),
                  err::ObjectNotSet)
            << all;
        EXPECT_EQ(remove(QStringLiteral("joe@example.com"), all, QStringLiteral("A")),
                  err::ObjectNotSet)
            << all;
    }
}

// A list whose import or filter run was killed has a table but no
// properties row; the repair gives it the row SetProperties would have
// written and leaves the other rows alone.
TEST_F(MailListsTest, ListsWithoutAPropertiesRowGetOne) {
    makeList(QStringLiteral("Kept"), {QStringLiteral("ann@example.com")});
    clock_.date = QDate(2026, 1, 2);
    SetProperties(*dbs_, ui_, clock_, QStringLiteral("kept"));
    makeList(QStringLiteral("Orphan"),
             {QStringLiteral("a@example.com"), QStringLiteral("b@example.com")});
    dbs_->ListDb->execute(QStringLiteral("CREATE TABLE MSysObjects (x)"));
    clock_.date = QDate(2026, 3, 4);
    RepairListProperties(*dbs_, ui_, clock_);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ListProperties")), 2);
    const ListProperties orphan = properties(QStringLiteral("Orphan"));
    EXPECT_EQ(orphan.count, 2);
    EXPECT_EQ(orphan.created, QDate(2026, 3, 4));
    EXPECT_EQ(orphan.modified, QDate(2026, 3, 4));
    EXPECT_EQ(orphan.sent, 0);
    EXPECT_EQ(properties(QStringLiteral("Kept")).modified, QDate(2026, 1, 2));
    EXPECT_TRUE(ui_.boxes().empty());
}

}  // namespace
}  // namespace kestrom::database::test
