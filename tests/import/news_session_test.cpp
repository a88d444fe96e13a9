// The Internet News import as the wizard drives it: the group list download,
// the stored list, and the harvest, against a real INN server and, for the
// faults, a scripted peer; with the real client and real database files.
#include "import/news_session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>

#include "config/config_store.h"
#include "config/server_settings.h"
#include "database/mail_list_table.h"
#include "database/recordset_target.h"
#include "net/nntp_client.h"
#include "platform/error_catalogue.h"
#include "tests/import/stored_groups.h"
#include "tests/servers/nntp_server.h"
#include "tests/servers/scripted_reader.h"
#include "tests/support/event_loop.h"
#include "tests/support/fakes.h"

namespace kestrom::import {
namespace {

using namespace std::chrono_literals;
using test::WaitUntil;
using test::servers::InnServer;
using test::servers::NewsReader;
using test::servers::NewsReplies;
using test::servers::PeerConnection;
using test::servers::ScriptedPeer;

// The wizard's side, recorded.
class Pages final : public NewsWizardPages {
public:
    explicit Pages(test::FakeUi& ui) : ui_(ui) {}

    void SetWizardButtons(bool enabled) override {
        buttons = enabled;
        log << QStringLiteral("buttons %1").arg(enabled);
    }
    void SetWizardStage(int stage) override { log << QStringLiteral("stage %1").arg(stage); }
    void SetNetTimer(bool enabled) override { timer = enabled; }
    // The wizard's count: the tick given by timeoutTick times out.
    bool CountNetTick(const std::function<void()>& beforeMessage) override {
        if (++ticks < timeoutTick) return false;
        timer = false;
        beforeMessage();
        ui_.messageBox(QStringLiteral("timed out"), QStringLiteral("wizard"), Icon::Exclamation);
        return true;
    }
    void ReportUnknownHost() override {
        ui_.beep();
        ui_.messageBox(QStringLiteral("unknown host"), QStringLiteral("wizard"), Icon::Exclamation);
        buttons = true;
        timer = false;
    }
    void ShowGroupList(const QStringList& shown) override { groups = shown; }
    void UncheckGetList() override { log << QStringLiteral("uncheck"); }
    void ShowCounters(const ImportCounters& shown) override { counters = shown; }
    void ShowNewsgroupLabel() override { log << QStringLiteral("label"); }
    void ShowNewsgroup(const QString& name) override { log << QStringLiteral("group ") + name; }
    void EndImport() override {
        ++ends;
        log << QStringLiteral("end");
    }

    bool buttons = true;
    bool timer = false;
    int ticks = 0;
    int timeoutTick = 16;
    int ends = 0;
    QStringList groups;
    ImportCounters counters;
    QStringList log;

private:
    Ui& ui_;
};

class Progress final : public NewsProgress {
public:
    void ShowGetNews() override { getNews = true, ++getNewsShown; }
    void ShowGetNewsCounts(int server, int added) override {
        serverGroups = server;
        newGroups = added;
    }
    void CloseGetNews() override { getNews = false; }
    void ShowDefNews() override { defNews = true, ++defNewsShown; }
    void SetDefNewsProgress(int percent) override { lastPercent = percent; }
    void CloseDefNews() override { defNews = false; }

    bool getNews = false, defNews = false;
    int getNewsShown = 0, defNewsShown = 0;
    int serverGroups = 0, newGroups = 0, lastPercent = -1;
};

class NewsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        dbs_ = std::make_unique<database::Databases>(folder_.path());
        ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
        store_ = std::make_unique<config::ConfigStore>(folder_.filePath(QStringLiteral("k.conf")));
        store_->EnsureInstalledSections();
        client_.setTimeout(3s);
        session_ = std::make_unique<NewsSession>(*dbs_, *store_, ports_.ui, nullptr, client_,
                                                 pages_, progress_);
    }
    void TearDown() override {
        session_->Cancel();
        session_.reset();
        database::CloseTable(target_);
        database::CloseDatabases(*dbs_);
    }

    void useServer(quint16 port, config::Security security = config::Security::None) {
        config::ServerConnection c;
        c.port = port;
        c.security = security;
        ASSERT_EQ(config::PutServerConnection(*store_, config::Server::News, c), 0);
    }
    // Downloads the server's list and waits until the buttons are back.
    void download(const QString& host = QStringLiteral("127.0.0.1")) {
        session_->PrepareGroupPage(true, QStringLiteral("  ") + host + QStringLiteral(" "));
        EXPECT_FALSE(pages_.buttons);
        EXPECT_TRUE(settled()) << "step " << session_->step();
    }
    bool settled() {
        return WaitUntil([&] { return session_->step() == kNewsIdle && pages_.buttons; });
    }
    // Chooses the groups in this order and harvests them into a new list.
    void harvest(const QStringList& chosen, const QString& host = QStringLiteral("127.0.0.1")) {
        std::vector<int> selected;
        for (const QString& name : chosen) {
            const int row = static_cast<int>(session_->groups().indexOf(name));
            ASSERT_GE(row, 0) << name.toStdString();
            selected.push_back(row);
            session_->order().Follow(selected, row, false);
        }
        database::CreateMailListTable(*dbs_->ListDb, QStringLiteral("Posters"));
        ASSERT_EQ(database::OpenTable(*dbs_, target_, QStringLiteral("Posters"), false), 0);
        recordsetTarget_ =
            std::make_unique<database::RecordsetTarget>(dbs_->workspace, *target_, ports_.clock);
        const int endsBefore = pages_.ends;
        session_->StartHarvest(host, *recordsetTarget_);
        EXPECT_TRUE(WaitUntil([&] {
            return pages_.ends > endsBefore && session_->step() == kNewsIdle;
        })) << "step "
            << session_->step();
    }
    QStringList stored() { return StoredGroups(*dbs_); }
    QStringList harvested() {
        QStringList addresses;
        auto rs = dbs_->ListDb->openQuery(
            QStringLiteral("SELECT email_address FROM Posters ORDER BY email_id"));
        for (; !rs->isEOF(); rs->moveNext()) {
            addresses << rs->field(QStringLiteral("email_address")).toString();
        }
        return addresses;
    }
    // The one box shown, as "title: text".
    QString onlyBox() {
        const auto boxes = ports_.ui.boxes();
        if (boxes.size() != 1) return QStringLiteral("%1 boxes").arg(boxes.size());
        return boxes[0].title + QStringLiteral(": ") + boxes[0].text;
    }

    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    std::unique_ptr<config::ConfigStore> store_;
    test::FakePorts ports_;
    net::NntpClient client_;
    Pages pages_{ports_.ui};
    Progress progress_;
    std::unique_ptr<NewsSession> session_;
    std::unique_ptr<database::Recordset> target_;
    std::unique_ptr<database::RecordsetTarget> recordsetTarget_;
};

// ---------------------------------------------------------------------------
// Against INN

const QString kAlpha = QStringLiteral("kestrom.import.alpha");
const QString kBeta = QStringLiteral("kestrom.import.beta");
const QString kLongGroup =
    QStringLiteral("kestrom.import.a-group-name-that-runs-on-well-past-sixty-three-characters");

InnServer& Inn() {
    InnServer& inn = test::servers::SharedInnServer();
    static const bool populated =
        inn.isRunning() &&
        inn.populate({kAlpha, kBeta, kLongGroup},
                     {{{kAlpha}, QStringLiteral("Joe Bloggs <joe@example.com>")},
                      {{kAlpha, kBeta},
                       QStringLiteral("=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?= <jorg@example.org>")},
                      {{kAlpha}, QStringLiteral("mary@example.net (Mary)")},
                      {{kBeta}, QStringLiteral("Ann <ann@example.com>, Bob <bob@example.com>")},
                      {{kBeta}, QStringLiteral("The Spammer <spammer@example.com>")}});
    EXPECT_TRUE(populated) << inn.error().toStdString();
    return inn;
}

TEST_F(NewsSessionTest, DownloadStoresTheServersGroupsOnceAndShowsTheStoredList) {
    InnServer& inn = Inn();
    ASSERT_TRUE(inn.isRunning()) << inn.error().toStdString();
    useServer(inn.port());
    download();
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    const QStringList first = stored();
    for (const QString& g : {kAlpha, kBeta, kLongGroup.left(63)})
        EXPECT_TRUE(first.contains(g)) << g.toStdString();
    EXPECT_FALSE(first.contains(kLongGroup));
    EXPECT_EQ(progress_.serverGroups, first.size());
    EXPECT_EQ(progress_.newGroups, first.size());
    EXPECT_EQ(progress_.getNewsShown, 1);
    EXPECT_FALSE(progress_.getNews);
    EXPECT_FALSE(progress_.defNews);
    EXPECT_EQ(progress_.lastPercent, 100);
    QStringList sorted = first;
    SortGroupNames(sorted);
    EXPECT_EQ(pages_.groups, sorted);
    EXPECT_EQ(session_->groups(), sorted);
    EXPECT_TRUE(session_->GroupListLoaded());
    EXPECT_TRUE(pages_.log.contains(QStringLiteral("uncheck")));
    EXPECT_FALSE(pages_.timer);
    EXPECT_EQ(ports_.ui.lastPointer(nullptr), Pointer::Default);

    // The page is prepared once while the wizard is open.
    session_->PrepareGroupPage(true, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(progress_.getNewsShown, 1);

    // A second download of the same server adds none and counts all as known.
    NewsSession again(*dbs_, *store_, ports_.ui, nullptr, client_, pages_, progress_);
    session_->Cancel();
    again.PrepareGroupPage(true, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(WaitUntil([&] { return again.step() == kNewsIdle && pages_.buttons; }));
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(progress_.serverGroups, first.size());
    EXPECT_EQ(progress_.newGroups, 0);
}

// Two groups chosen B then A are harvested B first; every article counts as
// found, and its sender's address goes in unless it is there already or is
// not acceptable.
TEST_F(NewsSessionTest, HarvestVisitsTheChosenGroupsInOrderAndCounts) {
    InnServer& inn = Inn();
    ASSERT_TRUE(inn.isRunning()) << inn.error().toStdString();
    useServer(inn.port());
    download();
    harvest({kBeta, kAlpha});
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(harvested(),
              (QStringList{QStringLiteral("jorg@example.org"), QStringLiteral("ann@example.com"),
                           QStringLiteral("joe@example.com"), QStringLiteral("mary@example.net")}));
    EXPECT_EQ(pages_.counters.addressesFound, 6);
    EXPECT_EQ(pages_.counters.duplicateOrIllegal, 2);  // the spammer and the cross-post
    EXPECT_EQ(pages_.counters.totalImported, 4);
    EXPECT_EQ(DuplicatesPercentage(pages_.counters), QStringLiteral("33.33"));
    const QStringList visits = pages_.log.filter(QStringLiteral("group "));
    EXPECT_EQ(visits,
              (QStringList{QStringLiteral("group ") + kBeta, QStringLiteral("group ") + kAlpha}));
    EXPECT_EQ(pages_.ends, 1);
    // The buttons stay off from the start of the harvest to its end.
    const qsizetype start = pages_.log.lastIndexOf(QStringLiteral("stage 0"));
    ASSERT_GE(start, 0);
    EXPECT_FALSE(pages_.log.mid(start).contains(QStringLiteral("buttons 1")));
}

// ---------------------------------------------------------------------------
// Against a scripted peer

const QByteArray kList = "215 list\r\nalpha.one 3 1 y\r\nbeta.two 2 1 y\r\n.\r\n";

// A failed connect or a refusal reports itself once, closes the progress
// window and gives the buttons back.
TEST_F(NewsSessionTest, FailedConnectsAndRefusalsGiveTheButtonsBack) {
    const struct {
        const char* name;
        QString host;
        ScriptedPeer::Script script;  // none: nothing listens
        QString box;
        bool beep;
    } cases[] = {
        {"refused", QStringLiteral("127.0.0.1"), nullptr,
         QStringLiteral("News1_Done(): Error 10061: The news server \"127.0.0.1\" refused the "
                        "connection."),
         true},
        {"unknown host", QStringLiteral("no-such-host.invalid"), nullptr,
         QStringLiteral("wizard: unknown host"), true},
        {"502 greeting", QStringLiteral("127.0.0.1"), NewsReader({}, "502 go away\r\n"),
         QStringLiteral("Contacting News Server...: You do not have permission to access News "
                        "host  \"127.0.0.1\"."),
         true},
        {"400 greeting", QStringLiteral("127.0.0.1"), NewsReader({}, "400 busy\r\n"),
         QStringLiteral("News1_Done(): Error 20002: The news server is not available now: "
                        "\"400 busy\""),
         true},
        {"480 without a login", QStringLiteral("127.0.0.1"),
         NewsReader({{"LIST ACTIVE", {"480 login first\r\n"}}}),
         QStringLiteral("Contacting News Server...: You do not have permission to access News "
                        "host  \"127.0.0.1\"."),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ScriptedPeer> peer;
        if (c.script) peer = std::make_unique<ScriptedPeer>(c.script);
        useServer(peer ? peer->port() : test::servers::FreePort());
        ports_.ui.clear();
        session_ = std::make_unique<NewsSession>(*dbs_, *store_, ports_.ui, nullptr, client_,
                                                 pages_, progress_);
        download(c.host);
        EXPECT_EQ(onlyBox(), c.box);
        EXPECT_EQ(ports_.ui.beeps(), c.beep ? 1 : 0);
        EXPECT_FALSE(progress_.getNews);
        EXPECT_FALSE(pages_.timer);
        EXPECT_FALSE(session_->GroupListLoaded());
        EXPECT_EQ(ports_.ui.lastPointer(nullptr), Pointer::Default);
    }
}

// The whole lines that came before a dropped connection are stored; the
// failure is reported and the download can be tried again.
TEST_F(NewsSessionTest, ConnectionDroppedInTheGroupListKeepsWhatCame) {
    const NewsReplies dropping = {
        {"LIST ACTIVE", {"215 list\r\nfirst.group 1 1 y\r\nsecond.group 1 1 y\r\nthird.gr", true}}};
    ScriptedPeer peer([&](PeerConnection& c, int n) {
        NewsReader(n == 0 ? dropping : NewsReplies{{"LIST ACTIVE", {kList}}})(c, n);
    });
    useServer(peer.port());
    download();
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("first.group"), QStringLiteral("second.group")}));
    EXPECT_EQ(onlyBox(), QStringLiteral("News1_Done(): Error 10054: The news server closed the "
                                        "connection."));
    EXPECT_FALSE(session_->GroupListLoaded());
    EXPECT_FALSE(progress_.getNews);

    ports_.ui.clear();
    download();
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(stored().size(), 4);
    EXPECT_TRUE(session_->GroupListLoaded());
}

// Groups that vanished, have no articles or an empty range yield nothing and
// the harvest goes on; the senders' odd forms are handled by the address rules.
TEST_F(NewsSessionTest, HarvestPassesOverEmptyAndVanishedGroups) {
    const NewsReplies replies = {
        {"LIST ACTIVE",
         {"215 list\r\ngone.group 5 1 y\r\nempty.group 0 1 y\r\nsparse.group 9 8 y\r\n"
          "full.group 3 1 y\r\n.\r\n"}},
        {"GROUP gone.group", {"411 no such group\r\n"}},
        {"GROUP empty.group", {"211 0 1 0 empty.group\r\n"}},
        {"GROUP sparse.group", {"211 2 8 9 sparse.group\r\n"}},
        {"OVER 8-9", {"423 no articles\r\n"}},
        {"GROUP full.group", {"211 3 1 3 full.group\r\n"}},
        {"OVER 1-3",
         {"224 follows\r\n"
          "1\tHi\t=?ISO-8859-1?Q?Andr=E9?= <andre@example.com>\td\t<1@x.org>\t\t1\t1\r\n"
          "2\tHi\tno address at all\td\t<2@x.org>\t\t1\t1\r\n"
          "3\tHi\tAnn <ann@example.com>, Bob <bob@example.com>\td\t<3@x.org>\t\t1\t1\r\n"
          ".\r\n"}},
    };
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    download();
    harvest({QStringLiteral("gone.group"), QStringLiteral("empty.group"),
             QStringLiteral("sparse.group"), QStringLiteral("full.group")});
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(harvested(), (QStringList{QStringLiteral("andre@example.com"),
                                        QStringLiteral("ann@example.com")}));
    EXPECT_EQ(pages_.counters.addressesFound, 3);
    EXPECT_EQ(pages_.counters.duplicateOrIllegal, 1);
    EXPECT_EQ(pages_.counters.totalImported, 2);
    EXPECT_EQ(pages_.ends, 1);
    const QByteArrayList requests = test::servers::NewsRequests(peer);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const QByteArray& r) { return r.startsWith("GROUP "); }),
              4);
}

TEST_F(NewsSessionTest, ConnectionDroppedInTheArticleDataEndsTheImportWithWhatCame) {
    const NewsReplies replies = {
        {"LIST ACTIVE", {"215 list\r\nfirst.group 2 1 y\r\nsecond.group 1 1 y\r\n.\r\n"}},
        {"GROUP first.group", {"211 1 1 1 first.group\r\n"}},
        {"OVER 1-1", {"224 follows\r\n1\tHi\tAnn <ann@example.com>\td\t<1@x>\t\t1\t1\r\n.\r\n"}},
        {"GROUP second.group", {"211 2 1 2 second.group\r\n"}},
        {"OVER 1-2", {"224 follows\r\n1\tHi\tBob <bob@exam", true}},
    };
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    download();
    harvest({QStringLiteral("first.group"), QStringLiteral("second.group")});
    EXPECT_EQ(onlyBox(), QStringLiteral("News1_Done(): Error 10054: The news server closed the "
                                        "connection."));
    EXPECT_EQ(harvested(), QStringList{QStringLiteral("ann@example.com")});
    EXPECT_EQ(pages_.counters.totalImported, 1);
    EXPECT_EQ(pages_.ends, 1);
    EXPECT_EQ(session_->step(), kNewsIdle);
}

// When the wizard's connection time-out runs out while connecting, the
// connection closes before the message shows (nothing the component reports
// late can add a box), and everything is given back.
TEST_F(NewsSessionTest, ConnectionTimeoutClosesTheConnectionBeforeItsMessage) {
    std::atomic<bool> clientClosed{false};
    ScriptedPeer peer([&](PeerConnection& c, int) {
        c.readLine(3000);  // never greets
        clientClosed = !c.isOpen();
    });
    useServer(peer.port());
    int stepAtMessage = -1;
    ports_.ui.onEvent = [&](const test::UiEvent& e) {
        if (e.kind == test::UiEvent::Kind::Box) stepAtMessage = session_->step();
    };
    session_->PrepareGroupPage(true, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(pages_.timer);
    for (int tick = 0; tick < 15; ++tick) session_->tmrNet_Timer();
    EXPECT_TRUE(ports_.ui.boxes().empty());
    EXPECT_EQ(session_->step(), kNewsConnecting);
    session_->tmrNet_Timer();
    EXPECT_EQ(onlyBox(), QStringLiteral("wizard: timed out"));
    EXPECT_EQ(stepAtMessage, kNewsIdle);
    EXPECT_TRUE(pages_.buttons);
    EXPECT_FALSE(pages_.timer);
    EXPECT_FALSE(progress_.getNews);
    EXPECT_FALSE(session_->GroupListLoaded());
    EXPECT_EQ(ports_.ui.lastPointer(nullptr), Pointer::Default);
    EXPECT_TRUE(WaitUntil([&] { return clientClosed.load(); }, 2000));
    ports_.ui.onEvent = nullptr;
}

TEST_F(NewsSessionTest, StoredListIsLoadedWhenNotDownloading) {
    for (const char* g : {"comp.lang.c", "alt.test"}) {
        dbs_->MainDb->execute(QStringLiteral("INSERT INTO DefaultNewsGroups VALUES (?1)"),
                              {QString::fromLatin1(g)});
    }
    session_->PrepareGroupPage(false, QString());
    EXPECT_FALSE(pages_.buttons);
    EXPECT_TRUE(progress_.defNews);
    ASSERT_TRUE(settled());
    EXPECT_EQ(pages_.groups,
              (QStringList{QStringLiteral("alt.test"), QStringLiteral("comp.lang.c")}));
    EXPECT_FALSE(progress_.defNews);
    EXPECT_EQ(progress_.getNewsShown, 0);
    EXPECT_TRUE(session_->GroupListLoaded());
    EXPECT_TRUE(ports_.ui.boxes().empty());

    // Next with no group chosen says so.
    EXPECT_FALSE(session_->CheckGroupsChosen());
    EXPECT_EQ(onlyBox(), QStringLiteral("Mail List Import Wizard: You must select one or more "
                                        "News groups before proceeding."));
    session_->order().Follow({1}, 1, true);
    EXPECT_TRUE(session_->CheckGroupsChosen());
}

TEST_F(NewsSessionTest, StoredListThatCannotBeLoadedIsReportedTwiceAndGivesTheButtonsBack) {
    dbs_->MainDb->execute(QStringLiteral("DROP TABLE DefaultNewsGroups"));
    session_->PrepareGroupPage(false, QString());
    ASSERT_TRUE(settled());
    const auto boxes = ports_.ui.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("GetDefNewsList()"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("vstImport_Switch()"));
    EXPECT_EQ(boxes[1].text, boxes[0].text);
    EXPECT_FALSE(session_->GroupListLoaded());
    EXPECT_FALSE(progress_.defNews);
}

// Closing the wizard in the middle stops the conversation at once: nothing
// is reported, what was taken over stays, and nothing comes late.
TEST_F(NewsSessionTest, CancelStopsWhateverRunsWithoutAWord) {
    const NewsReplies replies = {
        {"LIST ACTIVE", {"215 list\r\nfirst.group 2 1 y\r\nsecond.group 1 1 y\r\n"}},
        {"GROUP first.group", {"211 2 1 2 first.group\r\n"}},
        {"OVER 1-2", {"224 follows\r\n1\tHi\tAnn <ann@example.com>\td\t<1@x>\t\t1\t1\r\n"}},
    };
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    session_->PrepareGroupPage(true, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(WaitUntil([&] { return progress_.serverGroups == 2; }));
    session_->Cancel();
    EXPECT_EQ(session_->step(), kNewsIdle);
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("first.group"), QStringLiteral("second.group")}));
    EXPECT_FALSE(pages_.timer);

    // The harvest of a group whose data never ends.
    const std::vector<int> rows = {0};
    database::CreateMailListTable(*dbs_->ListDb, QStringLiteral("Posters"));
    ASSERT_EQ(database::OpenTable(*dbs_, target_, QStringLiteral("Posters"), false), 0);
    database::RecordsetTarget target(dbs_->workspace, *target_, ports_.clock);
    NewsSession harvesting(*dbs_, *store_, ports_.ui, nullptr, client_, pages_, progress_);
    // The stored list gives the harvest its group names.
    harvesting.PrepareGroupPage(false, QString());
    ASSERT_TRUE(WaitUntil([&] { return harvesting.GroupListLoaded(); }));
    harvesting.order().Follow(rows, 0, true);
    harvesting.StartHarvest(QStringLiteral("127.0.0.1"), target);
    ASSERT_TRUE(WaitUntil([&] { return harvesting.step() == kNewsFetching; }));
    harvesting.Cancel();
    EXPECT_EQ(harvesting.step(), kNewsIdle);
    EXPECT_FALSE(WaitUntil([&] { return pages_.ends > 0 || !ports_.ui.boxes().empty(); }, 300));
}

// A list of 100,000 groups: each is stored once, and the lines waiting to be
// taken over stay few while the list comes in.
TEST_F(NewsSessionTest, HundredThousandGroupsAreEachStoredOnce) {
    constexpr int kGroups = 100000;
    ScriptedPeer peer([](PeerConnection& c, int) {
        c.send("200 ready\r\n");
        for (;;) {
            const QByteArray command = c.readLine(5000);
            if (command.isNull()) return;
            if (command == "LIST ACTIVE") {
                c.send("215 list follows\r\n");
                QByteArray chunk;
                for (int i = 1; i <= kGroups; ++i) {
                    chunk +=
                        "big.list.group" + QByteArray::number(i) + " 0000000010 0000000001 y\r\n";
                    if (i % 1000 == 0) {
                        c.send(chunk);
                        chunk.clear();
                    }
                }
                c.send(".\r\n");
            } else if (command == "QUIT") {
                return c.send("205 bye\r\n");
            } else {
                c.send("500 What?\r\n");
            }
        }
    });
    useServer(peer.port());
    // Seen before the session takes the new lines over.
    int mostWaiting = 0;
    QObject::connect(&client_, &net::NewsTransport::DataReady, [&] {
        mostWaiting = std::max(mostWaiting, client_.GroupCount() - progress_.serverGroups);
    });
    session_ = std::make_unique<NewsSession>(*dbs_, *store_, ports_.ui, nullptr, client_, pages_,
                                             progress_);
    session_->PrepareGroupPage(true, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(WaitUntil([&] { return session_->step() == kNewsIdle && pages_.buttons; }, 120000));
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(
        dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM DefaultNewsGroups")).toInt(),
        kGroups);
    EXPECT_EQ(
        dbs_->MainDb
            ->scalar(QStringLiteral("SELECT count(DISTINCT group_name) FROM DefaultNewsGroups"))
            .toInt(),
        kGroups);
    EXPECT_EQ(progress_.serverGroups, kGroups);
    EXPECT_EQ(progress_.newGroups, kGroups);
    EXPECT_EQ(pages_.groups.size(), kGroups);
    EXPECT_GT(mostWaiting, 0);
    EXPECT_LE(mostWaiting, kGroups / 10);
}

}  // namespace
}  // namespace kestrom::import
