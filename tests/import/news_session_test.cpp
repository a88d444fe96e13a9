// The Internet News import as the wizard drives it: the group list download,
// the stored list, and the harvest, against a real INN server and, for the
// faults, a scripted peer or a scripted component; with the real client and
// real database files.
#include "import/news_session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <deque>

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

// What the session reports, as the wizard would take it: failures shown
// as their boxes, the rest recorded.
class Recorder {
public:
    // The connections have no context object, so they last as long as the session. The lambdas
    // hold this recorder and the Ui by address, so the session must not emit once either of them
    // is gone.
    Recorder(NewsSession& session, Ui& ui) {
        QObject::connect(&session, &NewsImport::connecting, [this](bool on) { connecting = on; });
        QObject::connect(&session, &NewsImport::downloadStarted, [this] {
            getNews = true;
            ++getNewsShown;
        });
        QObject::connect(&session, &NewsImport::downloadProgress, [this](int server, int added) {
            serverGroups = server;
            newGroups = added;
        });
        QObject::connect(&session, &NewsImport::loadStarted, [this] {
            getNews = false;
            defNews = true;
        });
        QObject::connect(&session, &NewsImport::loadProgress,
                         [this](int percent) { lastPercent = percent; });
        QObject::connect(&session, &NewsImport::groupsLoaded,
                         [this](const QStringList& names) { groups = names; });
        QObject::connect(&session, &NewsImport::groupListEnded,
                         [this, &ui](bool ok, const std::optional<ImportFailure>& failure) {
                             // The box goes up before the flags and counters change, and the count
                             // of ends goes up last, so a test that sees a new end also finds the
                             // box and the result in place.
                             if (failure) ReportFailure(ui, *failure);
                             getNews = defNews = false;
                             loaded = ok;
                             ++listEnds;
                         });
        QObject::connect(&session, &NewsImport::groupStarted,
                         [this](const QString& name) { visits << name; });
        QObject::connect(&session, &NewsImport::notice,
                         [&ui](const ImportFailure& failure) { ReportFailure(ui, failure); });
        QObject::connect(&session, &ImportSource::countersChanged,
                         [this](const ImportCounters& shown) { counters = shown; });
        QObject::connect(&session, &ImportSource::finished, [this, &ui](const ImportOutcome& o) {
            // A failure carried by the outcome becomes a box just like one from notice or
            // groupListEnded. These three are the only ways a box gets shown through the recorder.
            if (o.failure) ReportFailure(ui, *o.failure);
            outcome = o;
            ++ends;
        });
    }

    bool connecting = false;
    bool getNews = false, defNews = false;
    // Counted because getNews is false again by the time a finished download is looked at; only
    // the count tells that the display was shown, and how often.
    int getNewsShown = 0;
    // The -1 in lastPercent tells a load that reported no progress from one that reported 0.
    int serverGroups = 0, newGroups = 0, lastPercent = -1;
    QStringList groups;
    bool loaded = false;
    int listEnds = 0;
    QStringList visits;
    ImportCounters counters;
    ImportOutcome outcome;
    int ends = 0;
};

// Gives each test its own database files, settings and Ui fake in a temporary folder. A test names
// the port with useServer(), then calls loadGroups(), download() or harvest(), which run the event
// loop until the session has come to rest, and reads the result from the recorder, the boxes and
// the tables.
class NewsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        dbs_ = std::make_unique<database::Databases>(folder_.path());
        ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
        store_ = std::make_unique<config::ConfigStore>(folder_.filePath(QStringLiteral("k.conf")));
        store_->EnsureInstalledSections();
        renew();
    }
    // Taken down from user to used: the recorder and session first, then the target that writes
    // through target_, then the table itself, and the databases last because the others work on
    // them.
    void TearDown() override {
        recorder_.reset();
        session_.reset();
        recordsetTarget_.reset();
        database::CloseTable(target_);
        database::CloseDatabases(*dbs_);
    }
    // A fresh session over a fresh client.
    void renew() {
        // Only the session, client and recorder are replaced. The databases, the stored settings
        // and the boxes already shown stay, so a test can repeat a download against a filled table
        // but must clear the boxes itself.
        recorder_.reset();
        auto client = std::make_unique<net::NntpClient>();
        // Keeps a peer that falls silent from holding a test up for long.
        client->setTimeout(3s);
        session_ = std::make_unique<NewsSession>(*dbs_, ports_.ui, std::move(client));
        recorder_ = std::make_unique<Recorder>(*session_, ports_.ui);
    }

    // Writes the port to the settings store, from which server() reads it back, so this has to
    // come before the request that is to use it. A failed assertion here returns from this helper
    // only; the test body runs on.
    void useServer(quint16 port, config::Security security = config::Security::None) {
        config::ServerConnection c;
        c.port = port;
        c.security = security;
        ASSERT_EQ(config::PutServerConnection(*store_, config::Server::News, c), 0);
    }
    ServerEndpoint server(const QString& host = QStringLiteral("127.0.0.1")) {
        ServerEndpoint s = config::GetNewsServer(*store_);
        // The host is not part of what useServer() stores, so it is set on every call; that lets
        // one test aim at several host names.
        s.host = host;
        return s;
    }
    // Asks for the group list and waits until the attempt has ended.
    void loadGroups(bool download, const QString& host = QStringLiteral("127.0.0.1")) {
        // One recorder may see several attempts, so the wait is for a count above the present one.
        // With a fixed number, a second download would be taken as ended before it began.
        const int before = recorder_->listEnds;
        session_->LoadGroups({server(host), download});
        EXPECT_TRUE(WaitUntil([&] {
            // The count shows that the result was reported, the step that the session is at rest
            // and can take the next request.
            return recorder_->listEnds > before && session_->step() == kNewsIdle;
        })) << "step "
            << session_->step();
    }
    void download(const QString& host = QStringLiteral("127.0.0.1")) { loadGroups(true, host); }
    void openPosters() {
        // A second harvest in the same test finds the table open and adds to the same list;
        // creating it again would lose or clash with what is there.
        if (target_) return;
        database::CreateMailListTable(*dbs_->ListDb, QStringLiteral("Posters"));
        ASSERT_EQ(database::OpenTable(*dbs_, target_, QStringLiteral("Posters"), false), 0);
        recordsetTarget_ =
            std::make_unique<database::RecordsetTarget>(dbs_->workspace, *target_, ports_.clock);
    }
    // Harvests the groups in this order into the list Posters.
    void harvest(const QStringList& chosen, const QString& host = QStringLiteral("127.0.0.1")) {
        openPosters();
        // As in loadGroups(), ends are counted from here, so earlier harvests by the same session
        // do not satisfy the wait.
        const int endsBefore = recorder_->ends;
        session_->Harvest({server(host), chosen}, *recordsetTarget_);
        EXPECT_TRUE(WaitUntil([&] {
            return recorder_->ends > endsBefore && session_->step() == kNewsIdle;
        })) << "step "
            << session_->step();
    }
    QStringList stored() { return StoredGroups(*dbs_); }
    // Reads the addresses in the order of email_id, which the tests compare with the order in
    // which the senders were met. A test of order as well as content thus needs only one list.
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
        // With no box or several, the count comes back in place of a text, for example "2 boxes".
        // A comparison with an expected box then fails and says why, and nothing is read from an
        // empty list.
        if (boxes.size() != 1) return QStringLiteral("%1 boxes").arg(boxes.size());
        return boxes[0].title + QStringLiteral(": ") + boxes[0].text;
    }

    // Declared first and so destroyed last: the folder is deleted only after the members that keep
    // files in it. In the same way ports_ outlives the session that uses its Ui.
    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    std::unique_ptr<config::ConfigStore> store_;
    test::FakePorts ports_;
    std::unique_ptr<NewsSession> session_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<database::Recordset> target_;
    std::unique_ptr<database::RecordsetTarget> recordsetTarget_;
};

// ---------------------------------------------------------------------------
// Against INN

const QString kAlpha = QStringLiteral("kestrom.import.alpha");
const QString kBeta = QStringLiteral("kestrom.import.beta");
// 73 characters long. Cut to 63 it loses exactly the last word and ends in "sixty-three-", which
// is the form the download test looks for in the table.
const QString kLongGroup =
    QStringLiteral("kestrom.import.a-group-name-that-runs-on-well-past-sixty-three-characters");

InnServer& Inn() {
    InnServer& inn = test::servers::SharedInnServer();
    // A static local, so the groups and articles are posted once per process however many tests
    // call this; posting them again would change the counts. If the server is not running,
    // populate() is skipped, the result stays false and each caller's test fails with the server's
    // error text.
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
    // The server may carry groups besides the three created here, so the later counts are measured
    // against what was stored and not against 3.
    const QStringList first = stored();
    for (const QString& g : {kAlpha, kBeta, kLongGroup.left(63)})
        EXPECT_TRUE(first.contains(g)) << g.toStdString();
    // The full name must be absent, not merely present beside its cut form.
    EXPECT_FALSE(first.contains(kLongGroup));
    const Recorder& r = *recorder_;
    EXPECT_EQ(r.serverGroups, first.size());
    EXPECT_EQ(r.newGroups, first.size());
    EXPECT_EQ(r.getNewsShown, 1);
    EXPECT_FALSE(r.getNews);
    EXPECT_FALSE(r.defNews);
    EXPECT_EQ(r.lastPercent, 100);
    QStringList sorted = first;
    // The table is compared as a set of rows, but the list shown has the order of
    // SortGroupNames(), so the expected list is put through the same function.
    SortGroupNames(sorted);
    EXPECT_EQ(r.groups, sorted);
    EXPECT_TRUE(r.loaded);
    EXPECT_FALSE(r.connecting);
    EXPECT_EQ(ports_.ui.lastPointer(nullptr), Pointer::Default);

    // A second download of the same server adds none and counts all as known.
    renew();
    // The new session has a new recorder with counters at zero, while the table still holds the
    // first download. A total equal to first.size() with 0 new groups therefore means that every
    // line was recognised as known.
    download();
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(recorder_->serverGroups, first.size());
    EXPECT_EQ(recorder_->newGroups, 0);
}

// Two groups chosen B then A are harvested B first; every article counts as
// found, and its sender's address goes in unless it is there already or is
// not acceptable.
TEST_F(NewsSessionTest, HarvestVisitsTheChosenGroupsInOrderAndCounts) {
    InnServer& inn = Inn();
    ASSERT_TRUE(inn.isRunning()) << inn.error().toStdString();
    useServer(inn.port());
    harvest({kBeta, kAlpha});
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    // Beta gives Jörg, then Ann, whose header also names Bob but yields only its first address,
    // then the spammer, who is turned away. Alpha then adds Joe and Mary; Jörg's cross-posted
    // article is met a second time and adds nothing.
    EXPECT_EQ(harvested(),
              (QStringList{QStringLiteral("jorg@example.org"), QStringLiteral("ann@example.com"),
                           QStringLiteral("joe@example.com"), QStringLiteral("mary@example.net")}));
    const ImportOutcome& o = recorder_->outcome;
    EXPECT_EQ(o.end, ImportEnd::Completed);
    // Three articles in each group. The cross-post counts in both, and the header with two
    // addresses counts once.
    EXPECT_EQ(o.counters.addressesFound, 6);
    EXPECT_EQ(o.counters.duplicateOrIllegal, 2);  // the spammer and the cross-post
    EXPECT_EQ(o.counters.totalImported, 4);
    // 2 of 6 found, that is 33.33 per cent with two decimals.
    EXPECT_EQ(DuplicatesPercentage(o.counters), QStringLiteral("33.33"));
    // The last countersChanged must agree with the outcome, or the figures on display would differ
    // from the final ones.
    EXPECT_EQ(recorder_->counters.totalImported, 4);
    EXPECT_EQ(recorder_->visits, (QStringList{kBeta, kAlpha}));
    EXPECT_EQ(recorder_->ends, 1);
}

// ---------------------------------------------------------------------------
// Against a scripted peer

const QByteArray kList = "215 list\r\nalpha.one 3 1 y\r\nbeta.two 2 1 y\r\n.\r\n";

// A failed connect or a refusal reports itself once and ends the attempt:
// the group list is not loaded, and a harvest has not started.
TEST_F(NewsSessionTest, FailedConnectsAndRefusalsEndTheAttempt) {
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
         QStringLiteral("Kestrom Import: News Server  \"no-such-host.invalid\"  is not known to "
                        "your \nInternet Domain Name Service."),
         true},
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
        // An empty script means no peer is started, and the port then comes from FreePort() with
        // nothing listening on it. For the unknown host the port plays no part: names under
        // .invalid are reserved and do not resolve.
        if (c.script) peer = std::make_unique<ScriptedPeer>(c.script);
        useServer(peer ? peer->port() : test::servers::FreePort());
        // The Ui fake outlives the cases, so boxes and beeps left from the case before would be
        // counted in this one.
        ports_.ui.clear();
        renew();
        download(c.host);
        EXPECT_EQ(onlyBox(), c.box);
        EXPECT_EQ(ports_.ui.beeps(), c.beep ? 1 : 0);
        EXPECT_FALSE(recorder_->getNews);
        EXPECT_FALSE(recorder_->connecting);
        EXPECT_FALSE(recorder_->loaded);
        EXPECT_FALSE(session_->Busy());
    }
    // On the results page the same ends a harvest before it started.
    ScriptedPeer refusing(NewsReader({}, "502 go away\r\n"));
    useServer(refusing.port());
    ports_.ui.clear();
    // Asked of the session that the last case left behind, without renew(), so this also shows
    // that a refused group list does not keep the session from taking a harvest.
    harvest({QStringLiteral("alpha.one")});
    // NotStarted because the refusal came before a group was entered. A connection lost after that
    // ends as Failed, as the test of dropped article data shows.
    EXPECT_EQ(recorder_->outcome.end, ImportEnd::NotStarted);
    EXPECT_EQ(ports_.ui.boxes().size(), 1u);
    EXPECT_FALSE(session_->Busy());
}

// The whole lines that came before a dropped connection are stored; the
// failure is reported and the download can be tried again.
TEST_F(NewsSessionTest, ConnectionDroppedInTheGroupListKeepsWhatCame) {
    // The text breaks off within the third line and the flag makes the peer close there.
    // "third.gr" has no line end and so must not turn up as a group.
    const NewsReplies dropping = {
        {"LIST ACTIVE", {"215 list\r\nfirst.group 1 1 y\r\nsecond.group 1 1 y\r\nthird.gr", true}}};
    // The number of the connection, from 0, picks the script: the first one is dropped, later ones
    // get the whole of kList.
    ScriptedPeer peer([&](PeerConnection& c, int n) {
        NewsReader(n == 0 ? dropping : NewsReplies{{"LIST ACTIVE", {kList}}})(c, n);
    });
    useServer(peer.port());
    download();
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("first.group"), QStringLiteral("second.group")}));
    EXPECT_EQ(onlyBox(), QStringLiteral("News1_Done(): Error 10054: The news server closed the "
                                        "connection."));
    EXPECT_FALSE(recorder_->loaded);
    EXPECT_FALSE(recorder_->getNews);

    ports_.ui.clear();
    // The same session asks again, without renew(), so the drop must have left it fit for another
    // attempt.
    download();
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    // first.group and second.group from the broken download, plus alpha.one and beta.two from
    // kList. The second download adds to the stored list and does not replace it.
    EXPECT_EQ(stored().size(), 4);
    EXPECT_TRUE(recorder_->loaded);
}

// Groups that vanished, have no articles or an empty range yield nothing and
// the harvest goes on; the senders' odd forms are handled by the address rules.
TEST_F(NewsSessionTest, HarvestPassesOverEmptyAndVanishedGroups) {
    // Each group stops at a different point: gone.group at GROUP with 411, empty.group at a count
    // of 0, sparse.group at OVER with 423 although GROUP promised 2 articles. In the overview
    // lines the fields are parted by tabs and the sender is the third.
    const NewsReplies replies = {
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
    harvest({QStringLiteral("gone.group"), QStringLiteral("empty.group"),
             QStringLiteral("sparse.group"), QStringLiteral("full.group")});
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(harvested(), (QStringList{QStringLiteral("andre@example.com"),
                                        QStringLiteral("ann@example.com")}));
    const ImportCounters& c = recorder_->outcome.counters;
    // All three articles come from full.group. The sender without an address counts as found and
    // as illegal, which leaves André and Ann; Bob, second in his header, is not counted at all.
    EXPECT_EQ(c.addressesFound, 3);
    EXPECT_EQ(c.duplicateOrIllegal, 1);
    EXPECT_EQ(c.totalImported, 2);
    EXPECT_EQ(recorder_->ends, 1);
    const QByteArrayList requests = test::servers::NewsRequests(peer);
    // One GROUP for each chosen group: a group that yields nothing is neither skipped beforehand
    // nor asked for twice.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const QByteArray& r) { return r.startsWith("GROUP "); }),
              4);
}

// A connection dropped in a group's article data keeps the senders of the
// lines that came, says so, and ends the harvest cut short.
TEST_F(NewsSessionTest, ConnectionDroppedInTheArticleDataKeepsWhatCame) {
    // The drop comes in the third overview line of second.group, within Dee's address. The two
    // whole lines before it must count; the piece "dee@exam" must not be taken for an address.
    const NewsReplies replies = {
        {"GROUP first.group", {"211 1 1 1 first.group\r\n"}},
        {"OVER 1-1", {"224 follows\r\n1\tHi\tAnn <ann@example.com>\td\t<1@x>\t\t1\t1\r\n.\r\n"}},
        {"GROUP second.group", {"211 3 1 3 second.group\r\n"}},
        {"OVER 1-3",
         {"224 follows\r\n1\tHi\tBob <bob@example.com>\td\t<1@x>\t\t1\t1\r\n"
          "2\tHi\tCy <cy@example.com>\td\t<2@x>\t\t1\t1\r\n3\tHi\tDee <dee@exam",
          true}},
        {"GROUP third.group", {"211 1 1 1 third.group\r\n"}},
    };
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    harvest({QStringLiteral("first.group"), QStringLiteral("second.group"),
             QStringLiteral("third.group")});
    EXPECT_EQ(onlyBox(), QStringLiteral("News1_Done(): Error 10054: The news server closed the "
                                        "connection."));
    EXPECT_EQ(harvested(),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com"),
                           QStringLiteral("cy@example.com")}));
    const ImportOutcome& o = recorder_->outcome;
    EXPECT_EQ(o.end, ImportEnd::Failed);
    // Ann from the first group, Bob and Cy from the second. The lost line is not counted as found,
    // so found and imported agree.
    EXPECT_EQ(o.counters.addressesFound, 3);
    EXPECT_EQ(o.counters.totalImported, 3);
    // third.group has a reply ready, so its absence here shows that the harvest stopped at the
    // drop and did not go on over a new connection.
    EXPECT_EQ(recorder_->visits,
              (QStringList{QStringLiteral("first.group"), QStringLiteral("second.group")}));
    EXPECT_EQ(recorder_->ends, 1);
    EXPECT_EQ(session_->step(), kNewsIdle);
}

// When the wizard's connection time-out runs out while connecting, the
// connection closes at once and nothing is reported later.
TEST_F(NewsSessionTest, ATimeOutWhileConnectingClosesTheConnectionQuietly) {
    // The script writes this while the test polls it, hence the atomic. It is declared before the
    // peer so that it outlives the script that refers to it; the same holds in the test of the
    // endless list.
    std::atomic<bool> clientClosed{false};
    ScriptedPeer peer([&](PeerConnection& c, int) {
        // The read comes back when the client closes, or after 3 seconds. The test waits only 2
        // seconds for the flag, so a connection left open until the read runs out fails it.
        c.readLine(3000);  // never greets
        clientClosed = !c.isOpen();
    });
    useServer(peer.port());
    // Called directly, since loadGroups() waits for an end and a time-out reports none. The checks
    // that follow run before the event loop does, so the connecting state must be set within this
    // call.
    session_->LoadGroups({server(), true});
    EXPECT_TRUE(recorder_->connecting);
    EXPECT_EQ(session_->step(), kNewsConnecting);
    // Returns true when there was an attempt to stop. The second call finds the session idle and
    // returns false.
    EXPECT_TRUE(session_->TimedOut());
    EXPECT_EQ(session_->step(), kNewsIdle);
    EXPECT_FALSE(session_->Busy());
    EXPECT_FALSE(session_->TimedOut());
    EXPECT_TRUE(WaitUntil([&] { return clientClosed.load(); }, 2000));
    EXPECT_TRUE(ports_.ui.boxes().empty());
    EXPECT_EQ(recorder_->listEnds, 0);

    // A harvest that times out may be asked for again.
    openPosters();
    session_->Harvest({server(), {QStringLiteral("alpha.one")}}, *recordsetTarget_);
    EXPECT_TRUE(session_->Busy());
    EXPECT_TRUE(session_->TimedOut());
    EXPECT_FALSE(session_->Busy());
    // Lets the event loop run for a while so that a report still queued from the stopped harvest
    // would arrive and be counted.
    test::RunEventsFor(100);
    EXPECT_EQ(recorder_->ends, 0);
}

TEST_F(NewsSessionTest, StoredListIsLoadedWhenNotDownloading) {
    // Put in out of order, so the expected list also shows that loading sorts the names.
    for (const char* g : {"comp.lang.c", "alt.test"}) {
        dbs_->MainDb->execute(QStringLiteral("INSERT INTO DefaultNewsGroups VALUES (?1)"),
                              {QString::fromLatin1(g)});
    }
    session_->LoadGroups({server(), false});
    // True before the event loop has run: the start is announced within LoadGroups(), while the
    // end comes later through the loop.
    EXPECT_TRUE(recorder_->defNews);
    EXPECT_TRUE(session_->Busy());
    ASSERT_TRUE(WaitUntil([&] { return recorder_->listEnds == 1; }));
    EXPECT_EQ(recorder_->groups,
              (QStringList{QStringLiteral("alt.test"), QStringLiteral("comp.lang.c")}));
    EXPECT_FALSE(recorder_->defNews);
    EXPECT_EQ(recorder_->getNewsShown, 0);
    EXPECT_TRUE(recorder_->loaded);
    EXPECT_TRUE(ports_.ui.boxes().empty());
}

TEST_F(NewsSessionTest, StoredListThatCannotBeLoadedIsReportedTwice) {
    dbs_->MainDb->execute(QStringLiteral("DROP TABLE DefaultNewsGroups"));
    loadGroups(false);
    const auto boxes = ports_.ui.boxes();
    // The same failure is shown under two titles with one text. onlyBox() would answer "2 boxes"
    // here, so the boxes are looked at one by one, and the assertion guards the indexing below.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("GetDefNewsList()"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("vstImport_Switch()"));
    EXPECT_EQ(boxes[1].text, boxes[0].text);
    EXPECT_FALSE(recorder_->loaded);
    EXPECT_FALSE(recorder_->defNews);
}

// Closing the wizard in the middle stops the conversation at once: nothing
// is reported, what was taken over stays, and nothing comes late.
TEST_F(NewsSessionTest, UnloadStopsWhateverRunsWithoutAWord) {
    // Neither the list nor the overview data has its closing "." line, and the peer is not told to
    // close. The session therefore stays in the middle of the transfer until Unload() stops it.
    const NewsReplies replies = {
        {"LIST ACTIVE", {"215 list\r\nfirst.group 2 1 y\r\nsecond.group 1 1 y\r\n"}},
        {"GROUP first.group", {"211 2 1 2 first.group\r\n"}},
        {"OVER 1-2", {"224 follows\r\n1\tHi\tAnn <ann@example.com>\td\t<1@x>\t\t1\t1\r\n"}},
    };
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    session_->LoadGroups({server(), true});
    // Waits until both lines have been taken over, not merely received, because only those must be
    // in the table after the stop.
    ASSERT_TRUE(WaitUntil([&] { return recorder_->serverGroups == 2; }));
    // False here and true for the harvest below: the return value tells the caller whether a
    // harvest was cut off.
    EXPECT_FALSE(session_->Unload());
    EXPECT_EQ(session_->step(), kNewsIdle);
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("first.group"), QStringLiteral("second.group")}));

    // The harvest of a group whose data never ends.
    openPosters();
    session_->Harvest({server(), {QStringLiteral("first.group")}}, *recordsetTarget_);
    ASSERT_TRUE(WaitUntil([&] { return session_->step() == kNewsFetching; }));
    EXPECT_TRUE(session_->Unload());
    EXPECT_EQ(session_->step(), kNewsIdle);
    // A batch left open would stay pending on the workspace that the rest of the program shares.
    EXPECT_FALSE(dbs_->workspace.inBatch());
    // A wait that is meant to run out: for 300 ms neither an end nor a box may appear.
    EXPECT_FALSE(WaitUntil([&] { return recorder_->ends > 0 || !ports_.ui.boxes().empty(); }, 300));
}

// A list that never ends stops at the limit with a message; what was
// stored up to it is kept and shown, and the lines waiting in the component
// stay few all along.
TEST_F(NewsSessionTest, AGroupListThatNeverEndsStopsAtTheLimit) {
    std::atomic<bool> clientClosed{false};
    ScriptedPeer peer([&](PeerConnection& c, int) {
        c.send("200 ready\r\n");
        for (;;) {
            const QByteArray command = c.readLine(5000);
            if (command.isNull()) return;
            if (command != "LIST ACTIVE") {
                c.send("500 What?\r\n");
                continue;
            }
            c.send("215 list follows\r\n");
            // Sends until the client closes, so the download can end only through the session's
            // own limit. The inner loop moves i on as well: the first chunk holds endless.1 to
            // endless.500 and the next begins at endless.502. Gaps do no harm, but a repeated name
            // would, because it is stored only once and the table could then fall short of the
            // limit.
            for (int i = 1; c.isOpen(); ++i) {
                QByteArray chunk;
                for (int j = 0; j < 500; ++j, ++i)
                    chunk += "endless." + QByteArray::number(i) + " 1 1 y\r\n";
                c.send(chunk);
            }
            clientClosed = true;
            return;
        }
    });
    useServer(peer.port());
    constexpr int kLimit = 20000;
    session_->setGroupListLimit(kLimit);
    int mostWaiting = 0;
    // GroupCount() counts all lines received, including those already discarded, and serverGroups
    // those the session reported as taken over; the difference is what waits. With 3,000 received
    // and 2,500 taken over, 500 wait.
    QObject::connect(&session_->news(), &net::NewsTransport::DataReady, [&] {
        mostWaiting =
            std::max(mostWaiting, session_->news().GroupCount() - recorder_->serverGroups);
    });
    download();
    EXPECT_EQ(onlyBox(),
              QStringLiteral("Contacting News Server...: The news server's list has more than "
                             "20,000 groups. The first 20,000 are kept in the default list of "
                             "News Groups."));
    EXPECT_EQ(stored().size(), kLimit);
    // Reaching the limit counts as a successful load in spite of the box, unlike a dropped
    // connection, which leaves loaded false.
    EXPECT_TRUE(recorder_->loaded);
    EXPECT_EQ(recorder_->groups.size(), kLimit);
    EXPECT_LE(mostWaiting, 10000);
    // The peer must also see the connection close; otherwise its loop would go on sending after
    // the test's checks are done.
    EXPECT_TRUE(WaitUntil([&] { return clientClosed.load(); }, 5000));
}

// A component that hands the senders on as they arrive: they are taken over
// as they come and may be forgotten, and a connection that drops keeps what
// came.
class ArrivingSenders final : public net::NewsTransport {
public:
    void setServer(const net::ServerSettings& server) override { host_ = server.host; }
    QString host() const override { return host_; }
    void Connect() override { later(0); }
    void RequestGroupList() override {}
    int GroupCount() const override { return 0; }
    QString Groups(int) const override { return {}; }
    void DiscardGroups(int) override {}
    void setGroup(const QString&) override {}
    void SelectGroup() override { later(0); }
    void FetchArticleData() override {}
    bool FetchRefused() const override { return false; }
    // Counts from the start of the group, discarded senders included, so positions already handed
    // out keep their meaning. With 1,000 discarded and 500 kept this is 1,500.
    int ItemCount() const override { return discarded_ + static_cast<int>(items_.size()); }
    QString Item(int i) const override {
        // Positions start at 1. With 1,000 discarded, position 1001 is the front of the queue; one
        // already discarded or not yet arrived gives an empty string.
        const int at = i - 1 - discarded_;
        return at >= 0 && at < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(at)]
                                                               : QString();
    }
    void DiscardItems(int position) override {
        // Forgets everything up to and including the position. A position already passed does
        // nothing, and one beyond the end empties the queue without counting senders that never
        // came.
        while (discarded_ < position && !items_.empty()) {
            items_.pop_front();
            ++discarded_;
        }
    }
    void Quit() override { later(0); }
    void Abort() override {}

    void arrive(int from, int count) {
        for (int i = from; i < from + count; ++i) {
            // The running number makes each address different, so none is lost as a duplicate and
            // the totals can be compared exactly.
            items_.push_back(QStringLiteral("Poster <p%1@example.com>").arg(i));
        }
        // Measured before the signal, when the queue is at its fullest; afterwards the session may
        // already have discarded some.
        mostKept = std::max(mostKept, static_cast<int>(items_.size()));
        Q_EMIT ItemsReady();
    }
    void end(int status) { Q_EMIT Done(status); }

    int mostKept = 0;

private:
    void later(int status) {
        // Done comes from the event loop after the call has returned, as it would from a real
        // connection, so the session is not entered again in the middle of its own call. With this
        // as the context, the timer is dropped if the component is destroyed first.
        QTimer::singleShot(0, this, [this, status] { Q_EMIT Done(status); });
    }
    QString host_;
    std::deque<QString> items_;
    int discarded_ = 0;
};

TEST_F(NewsSessionTest, SendersAreTakenOverAsTheyArriveAndKeptWhenTheConnectionDrops) {
    auto component = std::make_unique<ArrivingSenders>();
    // The session takes ownership below. This reference stays valid only as long as that session
    // lives, which here is to the end of the test.
    ArrivingSenders& news = *component;
    session_ = std::make_unique<NewsSession>(*dbs_, ports_.ui, std::move(component));
    recorder_ = std::make_unique<Recorder>(*session_, ports_.ui);
    openPosters();
    session_->Harvest({server(), {QStringLiteral("big.group")}}, *recordsetTarget_);
    ASSERT_TRUE(WaitUntil([&] { return session_->step() == kNewsFetching; }));
    constexpr int kArrivals = 30, kEach = 1000;
    for (int a = 0; a < kArrivals; ++a) {
        news.arrive(a * kEach, kEach);
        // Gives the session a turn to take over and discard between arrivals. Without it all
        // 30,000 senders would pile up and break the bound of 10,000 below.
        test::RunEventsFor(1);
    }
    // Some senders must be in the list while the fetch is still open, which rules out storing them
    // all at the end.
    EXPECT_GT(recorder_->counters.totalImported, 0);
    EXPECT_EQ(recorder_->ends, 0);
    news.end(err::ConnectionReset);
    ASSERT_TRUE(WaitUntil([&] { return recorder_->ends == 1; }));
    const ImportOutcome& o = recorder_->outcome;
    EXPECT_EQ(o.end, ImportEnd::Failed);
    // All 30,000, including any that arrived but had not been taken over when the connection
    // dropped.
    EXPECT_EQ(o.counters.addressesFound, kArrivals * kEach);
    EXPECT_EQ(o.counters.totalImported, kArrivals * kEach);
    EXPECT_EQ(harvested().size(), kArrivals * kEach);
    EXPECT_LE(news.mostKept, 10000);
    ASSERT_TRUE(o.failure.has_value());
    EXPECT_EQ(o.failure->error.number(), err::ConnectionReset);
    EXPECT_FALSE(dbs_->workspace.inBatch());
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
                    // The list goes out in pieces of 1,000 lines. 100,000 divides evenly, so the
                    // last piece has been sent before the closing "." line.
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
    QObject::connect(&session_->news(), &net::NewsTransport::DataReady, [&] {
        mostWaiting =
            std::max(mostWaiting, session_->news().GroupCount() - recorder_->serverGroups);
    });
    session_->LoadGroups({server(), true});
    // Waits up to two minutes because of the size of the list, and gives up the test if it has not
    // ended, as the counts below would mean nothing.
    ASSERT_TRUE(WaitUntil([&] { return recorder_->listEnds == 1; }, 120000));
    EXPECT_TRUE(ports_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(
        dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM DefaultNewsGroups")).toInt(),
        kGroups);
    // The row count alone could hide a group stored twice and another missing; equal total and
    // distinct counts rule that out.
    EXPECT_EQ(
        dbs_->MainDb
            ->scalar(QStringLiteral("SELECT count(DISTINCT group_name) FROM DefaultNewsGroups"))
            .toInt(),
        kGroups);
    EXPECT_EQ(recorder_->serverGroups, kGroups);
    EXPECT_EQ(recorder_->newGroups, kGroups);
    EXPECT_EQ(recorder_->groups.size(), kGroups);
    // Shows that the slot ran and saw lines waiting; without it the upper bound would also hold if
    // nothing had been measured.
    EXPECT_GT(mostWaiting, 0);
    EXPECT_LE(mostWaiting, kGroups / 10);
}

}  // namespace
}  // namespace kestrom::import
