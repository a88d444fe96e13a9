// The Internet News import in the real wizard, driven by its controls: a
// real INN server for the main path, a scripted peer for the faults; real
// database files and settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <atomic>

#include "config/configuration.h"
#include "config/server_settings.h"
#include "database/mail_lists.h"
#include "import/news_session.h"
#include "net/nntp_client.h"
#include "platform/window_helpers.h"
#include "tests/import/wizard_fixture.h"
#include "tests/servers/nntp_server.h"
#include "tests/servers/scripted_reader.h"
#include "tests/support/event_loop.h"

namespace kestrom::import::test {
namespace {

using namespace std::chrono_literals;
using kestrom::test::UiEvent;
using kestrom::test::WaitUntil;
using kestrom::test::servers::InnServer;
using kestrom::test::servers::NewsReader;
using kestrom::test::servers::NewsReplies;
using kestrom::test::servers::PeerConnection;
using kestrom::test::servers::ScriptedPeer;

const QString kLocal = QStringLiteral("127.0.0.1");

QByteArray Overview(const QStringList& senders) {
    QByteArray block = "224 follows\r\n";
    for (int i = 0; i < senders.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        block += n + "\tHi\t" + senders[i].toUtf8() + "\td\t<" + n + "@x.org>\t\t1\t1\r\n";
    }
    return block + ".\r\n";
}

class NewsImportTest : public WizardTest {
protected:
    // The wizard with the program's own sources.
    void openWizard() {
        ImportSources s = realSources();
        session_ = static_cast<NewsSession*>(s.news.get());
        open(std::move(s));
    }
    NewsSession& news() const { return *session_; }
    void useServer(quint16 port) {
        config::ServerConnection c;
        c.port = port;
        ASSERT_EQ(config::PutServerConnection(*store_, config::Server::News, c), 0);
    }
    void storeGroups(const QStringList& names) {
        for (const QString& name : names) {
            dbs_->MainDb->execute(QStringLiteral("INSERT INTO DefaultNewsGroups VALUES (?1)"),
                                  {name});
        }
    }

    // From the first page to the group page, typing the server's name and
    // ticking or leaving "Download list from News Server".
    void toGroupPage(const QString& host, bool download) {
        next();
        ASSERT_EQ(page(), kTypePage);
        ASSERT_TRUE(find<QRadioButton>(Indexed("optImportType", kInternetNews))->isChecked());
        next();
        ASSERT_EQ(page(), kNewsServerPage);
        auto* server = find<QLineEdit>(Indexed("txtImport", 0));
        server->clear();
        QTest::keyClicks(server, host);
        auto* getList = find<QCheckBox>(QStringLiteral("chkGetList"));
        if (getList->isChecked() != download) {
            QTest::mouseClick(getList, Qt::LeftButton, {}, QPoint(6, getList->height() / 2));
        }
        next();
        ASSERT_EQ(page(), kNewsGroupsPage);
    }
    // The import has ended and the server has said goodbye.
    bool harvestEnds() {
        return waitForDone() && WaitUntil([&] { return news().step() == kNewsIdle; });
    }
    // The buttons are back and nothing of the news import runs.
    bool settled() {
        return WaitUntil([&] { return buttonsEnabled() && !news().Busy(); });
    }
    bool buttonsEnabled() const {
        for (int i = 0; i < 3; ++i) {
            if (!button(i)->isEnabled()) return false;
        }
        return true;
    }
    bool buttonsDisabled() const {
        for (int i = 0; i < 3; ++i) {
            if (button(i)->isEnabled()) return false;
        }
        return true;
    }
    QListWidget* groupList() const { return find<QListWidget>(Indexed("lstImport", 0)); }
    QStringList shownGroups() const {
        QStringList out;
        for (int i = 0; i < groupList()->count(); ++i) out << groupList()->item(i)->text();
        return out;
    }
    // Clicks the group's row, with Ctrl or Shift held when asked.
    void clickGroup(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
        QListWidget* list = groupList();
        const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        list->scrollToItem(items[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(items[0]).center());
    }
    // From the group page to the results page with a new list.
    void toResults(const QString& list) {
        next();
        ASSERT_EQ(page(), kTargetPage);
        find<QLineEdit>(QStringLiteral("txtTarget"))->setText(list);
        next();
        ASSERT_EQ(page(), kResultsPage);
    }
    // The stored group alpha.one chosen and harvested into a new list.
    void harvestAlphaOne() {
        storeGroups({QStringLiteral("alpha.one")});
        openWizard();
        toGroupPage(kLocal, false);
        ASSERT_TRUE(settled());
        clickGroup(QStringLiteral("alpha.one"));
        toResults(QStringLiteral("Posters"));
    }
    QStringList figures() const {
        return {results(4)->text(), results(5)->text(), results(6)->text(), results(7)->text()};
    }
    bool progressWindowShown() const {
        const auto* getNews = wizard_->findChild<QDialog*>(QStringLiteral("frmGetNews"));
        return getNews != nullptr && getNews->isVisible();
    }
    // The one box shown since the last clear, as "title: text", after its beep.
    QString onlyBox() const {
        const auto boxes = fakes_.ui.boxes();
        if (boxes.size() != 1) return QStringLiteral("%1 boxes").arg(boxes.size());
        return boxes[0].title + QStringLiteral(": ") + boxes[0].text;
    }

    NewsSession* session_ = nullptr;
};

// ---------------------------------------------------------------------------
// Against INN

const QString kFirst = QStringLiteral("kestrom.wizard.first");
const QString kSecond = QStringLiteral("kestrom.wizard.second");

InnServer& Inn() {
    InnServer& inn = kestrom::test::servers::SharedInnServer();
    static const bool populated =
        inn.isRunning() &&
        inn.populate({kFirst, kSecond},
                     {{{kFirst}, QStringLiteral("Ann Poster <ann@example.com>")},
                      {{kSecond, kFirst}, QStringLiteral("Dee <dee@example.com>")},
                      {{kSecond}, QStringLiteral("Cy <cy@example.org>")},
                      {{kSecond}, QStringLiteral("ed@example.net (Ed)")}});
    EXPECT_TRUE(populated) << inn.error().toStdString();
    return inn;
}

// A newcomer sets the news server, downloads its group list, picks two
// groups and finds their posters in a new Mail List; a second wizard offers
// the list kept from the download.
TEST_F(NewsImportTest, DownloadTheGroupsPickTwoAndHarvestTheirPosters) {
    InnServer& inn = Inn();
    ASSERT_TRUE(inn.isRunning()) << inn.error().toStdString();
    useServer(inn.port());
    openWizard();
    toGroupPage(kLocal, true);
    EXPECT_TRUE(progressWindowShown());
    EXPECT_TRUE(buttonsDisabled());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_FALSE(progressWindowShown());
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("chkGetList"))->isChecked());
    EXPECT_FALSE(netTimer()->isActive());
    const QStringList shown = shownGroups();
    EXPECT_TRUE(shown.contains(kFirst) && shown.contains(kSecond))
        << shown.join(u' ').toStdString();
    QStringList sorted = shown;
    SortGroupNames(sorted);
    EXPECT_EQ(shown, sorted);
    EXPECT_EQ(config::GetNewsHost(*store_), kLocal);

    // The second group first, then the first.
    clickGroup(kSecond);
    clickGroup(kFirst, Qt::ControlModifier);
    const int rebuilds = main_->rebuilds;
    toResults(QStringLiteral("Posters"));
    // The harvest runs with the buttons off and the page changes ignored.
    EXPECT_TRUE(buttonsDisabled());
    EXPECT_TRUE(news().Busy());
    EXPECT_TRUE(results(9)->isVisible());
    ASSERT_TRUE(harvestEnds());
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(addresses(QStringLiteral("Posters")),
              (QStringList{QStringLiteral("dee@example.com"), QStringLiteral("cy@example.org"),
                           QStringLiteral("ed@example.net"), QStringLiteral("ann@example.com")}));
    // Five articles; the cross-post's sender is there already the second time.
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("5"), QStringLiteral("1"),
                                      QStringLiteral("20.00"), QStringLiteral("4")}));
    EXPECT_EQ(storedCount(QStringLiteral("Posters")), 4);
    EXPECT_EQ(main_->rebuilds, rebuilds + 1);
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    EXPECT_FALSE(results(9)->isVisible());
    EXPECT_FALSE(results(10)->isVisible());
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
    next();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(wizard_.isNull());

    openWizard();
    toGroupPage(kLocal, false);
    EXPECT_FALSE(progressWindowShown());
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownGroups(), shown);
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << onlyBox().toStdString();
}

// ---------------------------------------------------------------------------
// Against a scripted peer

const NewsReplies kOneGroup = {
    {"GROUP alpha.one", {"211 2 1 2 alpha.one\r\n"}},
    {"OVER 1-2",
     {Overview(
         {QStringLiteral("Ann <ann@example.com>"), QStringLiteral("bob@example.net (Bob)")})}},
};

// A connection that fails reports itself once, closes the progress window
// and gives the buttons back, on the group page and on the results page
// alike; Back then works.
TEST_F(NewsImportTest, AFailedConnectionGivesTheButtonsBack) {
    const QString unknownHost = QStringLiteral("no-such-host.invalid");
    const QString unknown = QStringLiteral(
        "Kestrom Import: News Server  \"no-such-host.invalid\"  "
        "is not known to your \nInternet Domain Name Service.");
    const struct {
        const char* name;
        int page;
        QString host;
        ScriptedPeer::Script script;  // none: nothing listens
        QString box;
    } cases[] = {
        {"refused on the group page", kNewsGroupsPage, kLocal, nullptr,
         QStringLiteral("News1_Done(): Error 10061: The news server \"127.0.0.1\" refused the "
                        "connection.")},
        {"unknown host on the group page", kNewsGroupsPage, unknownHost, nullptr, unknown},
        {"unknown host on the results page", kResultsPage, unknownHost, nullptr, unknown},
        {"502 greeting on the results page", kResultsPage, kLocal,
         NewsReader(kOneGroup, "502 go away\r\n"),
         QStringLiteral("Contacting News Server...: You do not have permission to access News "
                        "host  \"127.0.0.1\".")},
    };
    storeGroups({QStringLiteral("alpha.one")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ScriptedPeer> peer;
        if (c.script) peer = std::make_unique<ScriptedPeer>(c.script);
        useServer(peer ? peer->port() : kestrom::test::servers::FreePort());
        openWizard();
        toGroupPage(c.host, c.page == kNewsGroupsPage);
        if (c.page == kResultsPage) {
            ASSERT_TRUE(settled());
            clickGroup(QStringLiteral("alpha.one"));
            toResults(QStringLiteral("Posters"));
        }
        fakes_.ui.clear();
        ASSERT_TRUE(settled());
        EXPECT_EQ(onlyBox(), c.box);
        ASSERT_GE(fakes_.ui.events.size(), 2u);
        EXPECT_EQ(fakes_.ui.events[0].kind, UiEvent::Kind::Beep);
        EXPECT_EQ(page(), c.page);
        EXPECT_FALSE(progressWindowShown());
        EXPECT_FALSE(netTimer()->isActive());
        EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
        back();
        EXPECT_EQ(page(), c.page == kResultsPage ? kTargetPage : kNewsServerPage);
        EXPECT_FALSE(database::AnyListHeld(*dbs_));
        closeWizard();
    }
}

// A connection that drops in the middle of a group keeps the senders that
// came; the page says the harvest was cut short and what reached the list.
TEST_F(NewsImportTest, ADroppedConnectionKeepsWhatCameAndSaysTheHarvestWasCutShort) {
    const NewsReplies replies = {
        {"GROUP alpha.one", {"211 2 1 2 alpha.one\r\n"}},
        {"OVER 1-2",
         {"224 follows\r\n1\tHi\tAnn <ann@example.com>\td\t<1@x>\t\t1\t1\r\n2\tHi\tBob <bob@ex",
          true}},
    };
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    harvestAlphaOne();
    ASSERT_TRUE(harvestEnds());
    EXPECT_EQ(onlyBox(), QStringLiteral("News1_Done(): Error 10054: The news server closed the "
                                        "connection."));
    EXPECT_EQ(addresses(QStringLiteral("Posters")), QStringList{QStringLiteral("ann@example.com")});
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("1"), QStringLiteral("0"),
                                      QStringLiteral("0.00"), QStringLiteral("1")}));
    EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
              QStringLiteral("The harvest was cut short. Total addresses imported before it "
                             "stopped: 1. Click on Done to return to the Kestrom main window."));
    EXPECT_EQ(storedCount(QStringLiteral("Posters")), 1);
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
}

// After a failed connection on the results page, Next tries the harvest
// again into the same list.
TEST_F(NewsImportTest, NextOnTheResultsPageTriesAFailedHarvestAgain) {
    storeGroups({QStringLiteral("alpha.one")});
    useServer(kestrom::test::servers::FreePort());
    openWizard();
    toGroupPage(kLocal, false);
    ASSERT_TRUE(settled());
    clickGroup(QStringLiteral("alpha.one"));
    toResults(QStringLiteral("Posters"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));

    ScriptedPeer peer(NewsReader(kOneGroup));
    useServer(peer.port());
    next();
    EXPECT_EQ(page(), kResultsPage);
    ASSERT_TRUE(harvestEnds());
    EXPECT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(addresses(QStringLiteral("Posters")),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.net")}));
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("2"), QStringLiteral("0"),
                                      QStringLiteral("0.00"), QStringLiteral("2")}));
    EXPECT_EQ(storedCount(QStringLiteral("Posters")), 2);
}

// The sixteenth tick of tmrNet shows the wizard's time-out once: the
// connection closes first, and the buttons come back. The tick counter is
// never reset, so the next attempt times out at its first tick.
TEST_F(NewsImportTest, AServerThatNeverGreetsTimesOutOnceAndTheButtonsComeBack) {
    std::atomic<int> closedByClient{0};
    ScriptedPeer peer([&](PeerConnection& c, int) {
        c.readLine(3000);
        if (!c.isOpen()) ++closedByClient;
    });
    useServer(peer.port());
    const QString timeout = QStringLiteral(
        "Connection timed out: Kestrom is unable to connect to the Network Server "
        "at this\ntime. If you use a modem to connect to the network, try\n"
        "re-dialing, then run the Import Mail List Wizard again.\nYou should also "
        "make sure that the server name on the\nOptions->Servers Tab is valid.");
    openWizard();
    toGroupPage(kLocal, true);
    EXPECT_TRUE(netTimer()->isActive());
    EXPECT_EQ(netTimer()->interval(), 1000);
    for (int i = 0; i < 15; ++i) tick();
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_TRUE(buttonsDisabled());
    // The connection closes before the message shows: nothing it reports
    // late can add a box.
    int stepAtMessage = -1;
    fakes_.ui.onEvent = [&](const UiEvent& e) {
        if (e.kind == UiEvent::Kind::Box) stepAtMessage = news().step();
    };
    tick();
    fakes_.ui.onEvent = nullptr;
    EXPECT_EQ(stepAtMessage, kNewsIdle);
    EXPECT_EQ(onlyBox(), timeout);
    EXPECT_FALSE(netTimer()->isActive());
    EXPECT_FALSE(news().Busy());
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_FALSE(progressWindowShown());
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
    EXPECT_TRUE(WaitUntil([&] { return closedByClient == 1; }, 2000));

    back();
    ASSERT_EQ(page(), kNewsServerPage);
    next();
    ASSERT_EQ(page(), kNewsGroupsPage);
    EXPECT_TRUE(buttonsDisabled());
    fakes_.ui.clear();
    tick();
    EXPECT_EQ(onlyBox(), timeout);
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_TRUE(WaitUntil([&] { return closedByClient == 2; }, 2000));
}

// Closing the wizard in the middle of a harvest stops it at once: nothing
// is reported, the connection, the batch and the list are closed, and what
// came in before stays, counted in the existing list's properties.
TEST_F(NewsImportTest, ClosingTheWizardDuringAHarvestLeavesNothingOpen) {
    const NewsReplies replies = {
        {"GROUP first.group", {"211 1 1 1 first.group\r\n"}},
        {"OVER 1-1", {Overview({QStringLiteral("Ann <ann@example.com>")})}},
        {"GROUP second.group", {"211 2 1 2 second.group\r\n"}},
        // The data never ends.
        {"OVER 1-2", {"224 follows\r\n1\tHi\tBob <bob@example.com>\td\t<1@x>\t\t1\t1\r\n"}},
    };
    std::atomic<bool> closedByClient{false};
    ScriptedPeer peer([&](PeerConnection& c, int n) {
        NewsReader(replies)(c, n);
        closedByClient = !c.isOpen();
    });
    useServer(peer.port());
    storeGroups({QStringLiteral("first.group"), QStringLiteral("second.group")});
    openWizard();
    toGroupPage(kLocal, false);
    ASSERT_TRUE(settled());
    clickGroup(QStringLiteral("first.group"));
    clickGroup(QStringLiteral("second.group"), Qt::ControlModifier);
    makeList(QStringLiteral("Posters"), {});
    next();
    ASSERT_EQ(page(), kTargetPage);
    clickOption(Indexed("optTarget", 1));
    find<QListWidget>(Indexed("lstImport", 1))->setCurrentRow(0);
    const int rebuilds = main_->rebuilds;
    next();
    ASSERT_EQ(page(), kResultsPage);
    // Bob's line has come and was taken over; the rest of the reply never
    // comes.
    ASSERT_TRUE(WaitUntil([&] {
        return results(10)->text() == u"second.group" && news().step() == kNewsFetching &&
               results(4)->text() == u"2";
    }));
    EXPECT_TRUE(buttonsDisabled());
    // Escape is Cancel, and like it does nothing while the harvest runs.
    QTest::keyClick(wizard_, Qt::Key_Escape);
    ASSERT_FALSE(wizard_.isNull());

    wizard_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard_.isNull());
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    EXPECT_FALSE(dbs_->workspace.inBatch());
    // What arrived before the close stays.
    EXPECT_EQ(addresses(QStringLiteral("Posters")),
              (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")}));
    EXPECT_EQ(storedCount(QStringLiteral("Posters")), 2);
    EXPECT_EQ(main_->rebuilds, rebuilds + 1);
    EXPECT_TRUE(WaitUntil([&] { return closedByClient.load(); }, 2000));
}

// Back from the results page right after a harvest, while the server has
// not yet said goodbye, runs the page's checks; coming forward harvests
// again into the same list, where every address is now a duplicate.
TEST_F(NewsImportTest, GoingBackFromTheResultsPageAndForwardHarvestsAgain) {
    NewsReplies replies = kOneGroup;
    replies.push_back({"QUIT", {""}});  // no goodbye
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    harvestAlphaOne();
    ASSERT_TRUE(waitForDone());
    ASSERT_EQ(news().step(), kNewsQuitting);

    back();
    EXPECT_EQ(page(), kTargetPage);
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    next();
    ASSERT_EQ(page(), kResultsPage);
    EXPECT_TRUE(buttonsDisabled());
    ASSERT_TRUE(waitForDone());
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << onlyBox().toStdString();
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("2"), QStringLiteral("2"),
                                      QStringLiteral("100.00"), QStringLiteral("0")}));
    EXPECT_EQ(addresses(QStringLiteral("Posters")).size(), 2);
    EXPECT_EQ(storedCount(QStringLiteral("Posters")), 2);
    EXPECT_EQ(peer.connections(), 2);
    closeWizard();  // before the peer, which still waits for the goodbye
}

// The group list is sorted without regard to case, and the groups chosen
// in it by clicks and by the keyboard are harvested in the order chosen:
// each row of the sorted list is the group it shows.
TEST_F(NewsImportTest, GroupsChosenInTheSortedListAreHarvestedInTheOrderChosen) {
    const QString alt = QStringLiteral("Alt.Binaries");
    const QString beta = QStringLiteral("beta.test");
    const QString ada = QStringLiteral("Comp.Lang.Ada");
    const QString c = QStringLiteral("comp.lang.c");
    storeGroups({c, alt, beta, ada});
    const NewsReplies replies = {
        {"GROUP Comp.Lang.Ada", {"211 1 1 1 Comp.Lang.Ada\r\n"}},
        {"GROUP Alt.Binaries", {"211 1 1 1 Alt.Binaries\r\n"}},
        {"OVER 1-1", {Overview({QStringLiteral("Ada <ada@example.com>")})}},
        {"OVER 1-1", {Overview({QStringLiteral("Al <al@example.com>")})}},
    };
    ScriptedPeer peer(NewsReader(replies));
    useServer(peer.port());
    openWizard();
    toGroupPage(kLocal, false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownGroups(), (QStringList{alt, beta, ada, c}));

    // Next with nothing chosen says so.
    fakes_.ui.clear();
    next();
    EXPECT_EQ(page(), kNewsGroupsPage);
    EXPECT_EQ(onlyBox(), QStringLiteral("Mail List Import Wizard: You must select one or more "
                                        "News groups before proceeding."));
    EXPECT_EQ(fakes_.ui.events[0].kind, UiEvent::Kind::Beep);

    // Typing moves the current entry and chooses nothing.
    QListWidget* list = groupList();
    QTest::keyClicks(find<QLineEdit>(Indexed("txtImport", 1)), QStringLiteral("comp.l"));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_TRUE(list->selectedItems().isEmpty());

    clickGroup(beta);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);                     // Comp.Lang.Ada alone
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);  // and comp.lang.c
    clickGroup(alt, Qt::ControlModifier);
    clickGroup(c, Qt::ControlModifier);  // out again
    ASSERT_EQ(list->selectedItems().size(), 2);

    fakes_.ui.clear();
    toResults(QStringLiteral("Posters"));
    ASSERT_TRUE(harvestEnds());
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << onlyBox().toStdString();
    QByteArrayList groups;
    for (const QByteArray& r : kestrom::test::servers::NewsRequests(peer)) {
        if (r.startsWith("GROUP ")) groups << r;
    }
    EXPECT_EQ(groups, (QByteArrayList{"GROUP Comp.Lang.Ada", "GROUP Alt.Binaries"}));
    EXPECT_EQ(addresses(QStringLiteral("Posters")),
              (QStringList{QStringLiteral("ada@example.com"), QStringLiteral("al@example.com")}));
}

}  // namespace
}  // namespace kestrom::import::test
