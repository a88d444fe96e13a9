// The stored list of newsgroups: names, taking a downloaded list over, the
// loading for the group page, and the chosen groups' order.
#include "import/news_groups.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <deque>

#include "import/news_group_order.h"
#include "net/news_transport.h"
#include "platform/error_catalogue.h"
#include "platform/job.h"
#include "tests/import/stored_groups.h"
#include "tests/support/event_loop.h"
#include "tests/support/fakes.h"

namespace kestrom::import {
namespace {

using test::WaitUntil;

// Checks how received group lines become stored names, how they reach the DefaultNewsGroups table,
// how that table is loaded, and how chosen rows keep their order. The table tests share a fixture
// with real database files in a temporary folder, where rows are either inserted directly or taken
// over from an in-memory transport. A takeover must be opened first and then called after each
// arrival; it reads on from its running position and lets the transport drop what it has read.
// Loading ends in a callback, so those tests wait on the event loop. The order and type-ahead
// tests need no database.
const QString kLong70 = QStringLiteral("alt.binaries.") + QString(57, u'x');  // 70 characters

// Leading white space, line breaks included, is skipped before the first word is taken, and the
// word is then cut to 63 code units, so the 70-character name loses its last seven. In the final
// case a plain cut at 63 would keep 62 letters and half of a surrogate pair, so the name ends at
// 62.
TEST(GroupNamesTest, TheNameIsTheFirstWordTrimmedAndCut) {
    const struct {
        QString line;
        QString stored;
    } cases[] = {
        {QStringLiteral("comp.lang.c 0000000010 0000000001 y"), QStringLiteral("comp.lang.c")},
        {QStringLiteral("  alt.odd\t\t  5   1 m "), QStringLiteral("alt.odd")},
        {QStringLiteral("single"), QStringLiteral("single")},
        {QStringLiteral("\nafter.feed 1 1 y"), QStringLiteral("after.feed")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {kLong70 + QStringLiteral(" 1 1 y"), kLong70.left(63)},
        // A character of two code units at the cut is not kept in half.
        {QString(62, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" 1 1 y"),
         QString(62, u'a')},
    };
    for (const auto& c : cases) {
        // Qt treats null and empty strings as equal, so the blank cases only require that no name
        // comes out.
        EXPECT_EQ(StoredGroupName(GroupNameOf(c.line)), c.stored) << c.line.toStdString();
    }
}

// A component that has received the given lines; every other request is
// unused here.
class ReceivedLines final : public net::NewsTransport {
public:
    void arrive(const QStringList& lines) {
        for (const QString& l : lines) lines_.push_back(l);
    }
    // Discarded lines still count, so the total never drops and a reader can compare it with the
    // last position it handled.
    int GroupCount() const override { return discarded_ + static_cast<int>(lines_.size()); }
    // Positions start at 1 and keep their meaning after a discard. With two lines discarded,
    // position 3 is index 0 of the deque, while position 2 gives index -1 and so a null string.
    QString Groups(int position) const override {
        const int i = position - 1 - discarded_;
        return i >= 0 && i < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(i)]
                                                             : QString();
    }
    // Drops everything up to and including the given position. A position beyond the last line
    // stops at the empty deque, so lines that arrive later keep their proper numbers.
    void DiscardGroups(int position) override {
        while (discarded_ < position && !lines_.empty()) {
            lines_.pop_front();
            ++discarded_;
        }
    }
    int kept() const { return static_cast<int>(lines_.size()); }

    void setServer(const net::ServerSettings&) override {}
    QString host() const override { return {}; }
    void Connect() override {}
    void RequestGroupList() override {}
    void setGroup(const QString&) override {}
    void SelectGroup() override {}
    void FetchArticleData() override {}
    bool FetchRefused() const override { return true; }
    int ItemCount() const override { return 0; }
    void DiscardItems(int) override {}
    QString Item(int) const override { return {}; }
    void Quit() override {}
    void Abort() override {}

private:
    std::deque<QString> lines_;
    // Together with the size of lines_ this makes up the number of lines ever received; popping a
    // line without raising it would shift every later position.
    int discarded_ = 0;
};

class StoredGroupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        dbs_ = std::make_unique<database::Databases>(folder_.path());
        ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
    }
    void TearDown() override { database::CloseDatabases(*dbs_); }

    QStringList stored() { return StoredGroups(*dbs_); }
    // Writes the names exactly as given, without trimming or cutting, so a test can put padded and
    // empty rows into the table.
    void store(const QStringList& names) {
        for (const QString& n : names) {
            dbs_->MainDb->execute(QStringLiteral("INSERT INTO DefaultNewsGroups VALUES (?1)"), {n});
        }
    }

    // Declared before dbs_ so that it is destroyed after it: the folder must outlive the databases
    // whose files it holds.
    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    test::FakePorts ports_;
};

// Every received line is taken over once, the last one included, in as many
// arrivals as the server needs; names already stored count as known.
TEST_F(StoredGroupsTest, TakeOverStoresEachReceivedGroupOnce) {
    // Differs from the first received line only in case, so that line must count as known and this
    // spelling must stay.
    store({QStringLiteral("comp.lang.c")});
    ReceivedLines news;
    GroupTakeOver takeOver(*dbs_);
    ASSERT_EQ(takeOver.Open(), 0);
    const QStringList arrivals[] = {
        {QStringLiteral("COMP.LANG.C 10 1 y"), QStringLiteral("alt.test 3 1 y")},
        {},
        {QStringLiteral("  alt.odd\t 5 1 m"), QStringLiteral(""),
         kLong70 + QStringLiteral(" 1 1 y"), QStringLiteral("alt.test 3 1 y")},
        {QStringLiteral("last.group 1 1 y")},
    };
    int lines = 0;
    for (const QStringList& arrival : arrivals) {
        news.arrive(arrival);
        lines += static_cast<int>(arrival.size());
        takeOver.TakeOver(news);
        // The position counts lines read, not names stored: it goes 2, 2, 6, 7, with the empty
        // arrival leaving it alone and the blank line moving it on.
        EXPECT_EQ(takeOver.position(), lines);
        EXPECT_EQ(news.kept(), 0);  // the component need not keep them
    }
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("comp.lang.c"), QStringLiteral("alt.test"),
                                     QStringLiteral("alt.odd"), kLong70.left(63),
                                     QStringLiteral("last.group")}));
    // Of seven lines, four are new, two are known (COMP.LANG.C and the second alt.test) and the
    // blank one counts as neither.
    EXPECT_EQ(takeOver.added(), 4);
    EXPECT_EQ(takeOver.known(), 2);

    // The same list again adds nothing, the long name included.
    ReceivedLines again;
    // Opening again starts the position and both counts afresh; with the old position of 7, the
    // seven lines of the new transport would all be passed over.
    ASSERT_EQ(takeOver.Open(), 0);
    for (const QStringList& arrival : arrivals) again.arrive(arrival);
    // One call takes all seven lines here, so the result does not depend on how they were split
    // into arrivals. Six are known, and the long name is among them only if it is cut before it is
    // compared.
    takeOver.TakeOver(again);
    EXPECT_EQ(takeOver.added(), 0);
    EXPECT_EQ(takeOver.known(), 6);
    EXPECT_EQ(stored().size(), 5);
}

// Without Open the takeover throws before it writes anything, which the empty table at the end
// confirms.
TEST_F(StoredGroupsTest, TakeOverNeedsTheOpenTable) {
    ReceivedLines news;
    news.arrive({QStringLiteral("a.b 1 1 y")});
    GroupTakeOver takeOver(*dbs_);
    try {
        takeOver.TakeOver(news);
        FAIL() << "no error";
    } catch (const KestromError& e) {
        EXPECT_EQ(e.number(), err::ObjectInvalid);
    }
    EXPECT_TRUE(stored().isEmpty());
}

struct Loaded {
    bool finished = false;
    // Success is 0, so -1 marks a load that never called back.
    int status = -1;
    QStringList names;
    std::vector<int> percents;
};

// Runs one load to its end. The callbacks write to the local result by reference, so the wait has
// to come before the return.
Loaded Load(database::Databases& dbs, Ui& ui) {
    Loaded loaded;
    GetDefNewsList(
        dbs, ui, [&](int percent) { loaded.percents.push_back(percent); },
        [&](int status, const QStringList& names) {
            loaded.finished = true;
            loaded.status = status;
            loaded.names = names;
        },
        nullptr);
    // The job works between turns of the event loop.
    EXPECT_FALSE(loaded.finished);
    EXPECT_TRUE(WaitUntil([&] { return loaded.finished; }));
    return loaded;
}

// Six rows give four names: each is trimmed and the two blank ones are dropped. Sorting ignores
// case, since by character code Comp.Arch would come before alt.test.
TEST_F(StoredGroupsTest, StoredListLoadsSortedWithoutEmptyNames) {
    store({QStringLiteral("comp.lang.c"), QStringLiteral("  alt.test  "), QStringLiteral(""),
           QStringLiteral("Comp.Arch"), QStringLiteral("\nmisc.misc"), QStringLiteral("   ")});
    const Loaded loaded = Load(*dbs_, ports_.ui);
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.names,
              (QStringList{QStringLiteral("alt.test"), QStringLiteral("Comp.Arch"),
                           QStringLiteral("comp.lang.c"), QStringLiteral("misc.misc")}));
    ASSERT_FALSE(loaded.percents.empty());
    EXPECT_EQ(loaded.percents.back(), 100);
    // Equal neighbours pass this check; the test with many groups is the one that rules out
    // repeats.
    EXPECT_TRUE(std::is_sorted(loaded.percents.begin(), loaded.percents.end()));
    EXPECT_TRUE(ports_.ui.boxes().empty());
}

TEST_F(StoredGroupsTest, StoredListOfManyGroupsReportsProgressInSteps) {
    // The zero padding makes text order match number order, so group.00001 must come first. With
    // 20000 rows, about 200 fall on each percent, and a report for each row would repeat values.
    dbs_->MainDb->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
        "INSERT INTO DefaultNewsGroups SELECT printf('group.%05d', i) FROM n"));
    const Loaded loaded = Load(*dbs_, ports_.ui);
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.names.size(), 20000);
    EXPECT_EQ(loaded.names.front(), QStringLiteral("group.00001"));
    EXPECT_EQ(loaded.percents.back(), 100);
    // Each step is reported once, never beyond 100.
    EXPECT_EQ(std::adjacent_find(loaded.percents.begin(), loaded.percents.end()),
              loaded.percents.end());
    EXPECT_LE(*std::max_element(loaded.percents.begin(), loaded.percents.end()), 100);
}

TEST_F(StoredGroupsTest, StoredListThatCannotBeReadIsReported) {
    // With the table gone the query itself fails. The load must still call back, with the error
    // number and no names, after showing one box and beeping once.
    dbs_->MainDb->execute(QStringLiteral("DROP TABLE DefaultNewsGroups"));
    const Loaded loaded = Load(*dbs_, ports_.ui);
    EXPECT_EQ(loaded.status, err::TableNotFound);
    EXPECT_TRUE(loaded.names.isEmpty());
    const auto boxes = ports_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("GetDefNewsList()"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3078: ")));
    EXPECT_EQ(ports_.ui.beeps(), 1);
}

TEST(GroupOrderTest, ClicksKeepTheOrderInWhichGroupsWereChosen) {
    const struct {
        const char* name;
        // The order before the click, oldest choice first; selected holds the rows the list shows
        // as selected after it.
        std::vector<int> before;
        std::vector<int> selected;
        int clicked;
        bool plain;
        std::vector<int> after;
    } cases[] = {
        {"plain click", {4, 2}, {7}, 7, true, {7}},
        {"control click adds at the end", {4}, {2, 4}, 2, false, {4, 2}},
        {"control click takes one out", {4, 2, 9}, {4, 9}, 2, false, {4, 9}},
        {"shift click adds a range, the clicked row last",
         {5},
         {2, 3, 4, 5},
         2,
         false,
         {5, 3, 4, 2}},
        {"plain click on a range keeps it", {5}, {5, 6}, 6, true, {5, 6}},
        {"nothing left", {3}, {}, 3, false, {}},
    };
    for (const auto& c : cases) {
        GroupOrder order;
        // Builds the starting order one click at a time: {4, 2, 9} comes from following {4}, {4,
        // 2} and {4, 2, 9}, each time with the newest row as the clicked one.
        for (size_t i = 0; i < c.before.size(); ++i) {
            std::vector<int> upTo(c.before.begin(), c.before.begin() + static_cast<long>(i) + 1);
            order.Follow(upTo, c.before[i], false);
        }
        ASSERT_EQ(order.positions(), c.before) << c.name;
        // Rows no longer selected drop out, the others keep their places, and new rows go to the
        // end with the clicked one last. From {5}, a range of 2 to 5 clicked at 2 keeps 5, adds 3
        // and 4, then 2.
        order.Follow(c.selected, c.clicked, c.plain);
        EXPECT_EQ(order.positions(), c.after) << c.name;
    }
}

TEST(GroupOrderTest, KillGroupArrayNodeClosesTheGap) {
    GroupOrder order;
    order.Follow({8}, 8, false);
    order.Follow({8, 1}, 1, false);
    order.Follow({8, 1, 5}, 5, false);
    order.KillGroupArrayNode(1);
    EXPECT_EQ(order.positions(), (std::vector<int>{8, 5}));
    // A miss is ignored and leaves both remaining entries in place.
    order.KillGroupArrayNode(3);  // not in the order
    EXPECT_EQ(order.count(), 2);
    order.Restart(-1);
    EXPECT_TRUE(order.isEmpty());
}

// The text is trimmed and compared without regard to case, and the lowest matching row wins: "c"
// gives 1 although rows 2 and 3 match too. Blank text gives -1, although an empty prefix would fit
// every group.
TEST(GroupOrderTest, TypeAheadFindsTheFirstGroupBeginningWithTheText) {
    const QStringList groups = {QStringLiteral("alt.test"), QStringLiteral("comp.arch"),
                                QStringLiteral("comp.lang.c"), QStringLiteral("Comp.Lang.Python"),
                                QStringLiteral("misc.misc")};
    const struct {
        QString text;
        int row;
    } cases[] = {
        {QStringLiteral("comp.l"), 2},  {QStringLiteral("COMP.LANG.P"), 3},
        {QStringLiteral("  misc "), 4}, {QStringLiteral("rec."), -1},
        {QStringLiteral("   "), -1},    {QStringLiteral("c"), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindGroupByPrefix(groups, c.text), c.row) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace kestrom::import
