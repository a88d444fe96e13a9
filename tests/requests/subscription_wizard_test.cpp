// Subscriptions by Email in the import wizard, against dovecot and a
// scripted mailbox: the senders go into the list, and a message goes from
// the server once the list holds its sender.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <atomic>

#include "platform/window_helpers.h"
#include "requests/subscription_download.h"
#include "tests/import/wizard_fixture.h"
#include "tests/requests/requests_fixture.h"
#include "tests/support/event_loop.h"

namespace kestrom::requests::test {
namespace {

using import::kResultsPage;
using import::kSubscriptionPage;
using import::kSubscriptions;

const QString kList = QStringLiteral("Club");

// Runs the wizard with a real download behind it. It derives from WizardTest rather than
// RequestsTest, so it keeps its own suite-wide server and reaches the shared setup through the
// free functions that take a store. A test fills the mailbox, calls openWizard and download, then
// compares the wizard's figures, the list, the message boxes and what the server still holds.
class SubscriptionWizardTest : public import::test::WizardTest {
protected:
    static void SetUpTestSuite() { server_ = new servers::Pop3Server; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // Has to come first: the steps below already use store_ and the databases.
        WizardTest::SetUp();
        ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString();
        server_->setMessages({});
        useDovecot();
        // The list's own mailbox: never the global one.
        SetGlobalMailbox(*store_, QStringLiteral("nobody"), QStringLiteral("wrong"));
        SetProfile(*store_, kList, servers::Pop3Server::kUser, servers::Pop3Server::kPassword);
        // Eve is the one address present from the start, so the counts expected in the tests
        // include her: 1 means that nothing was added.
        makeList(kList, {QStringLiteral("eve@example.com")});
    }

    void useDovecot() { SetIncomingServer(*store_, QStringLiteral("localhost"), server_->port()); }
    void usePeer(const servers::ScriptedPeer& peer) {
        SetIncomingServer(*store_, QStringLiteral("127.0.0.1"), peer.port());
    }

    // The wizard with the program's subscription download.
    void openWizard() {
        import::ImportSources s = sources();
        // Each opening gets a new SubscriptionDownload, and it must be in the sources before open
        // takes them by move. A test changes the settings before this call.
        s.subscriptions = std::make_unique<SubscriptionDownload>(
            *dbs_, *store_, fakes_.ui, Transport(std::chrono::seconds(20)));
        open(std::move(s));
        next();
        chooseType(kSubscriptions);
        next();
        ASSERT_EQ(page(), kSubscriptionPage);
        find<QComboBox>(QStringLiteral("cboSubscribe"))->setCurrentText(kList);
    }
    // Next on the subscription page: the download runs to its end.
    void download() {
        next();
        ASSERT_EQ(page(), kResultsPage);
        // Not waitForDone: its sleeps between looks would hold each answer
        // of the server back.
        ASSERT_TRUE(kestrom::test::WaitUntil(
            [this] { return wizard_ == nullptr || button(1)->text() == QStringLiteral("&Done"); },
            20000));
        // Carries out deleteLater calls that are still pending, so the checks that follow do not
        // meet objects already due for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Joins title and text as "title|text". An index past the last box gives an empty string, so
    // box() can also be used in a failure message when nothing was shown.
    QString box(size_t i = 0) const {
        const auto boxes = fakes_.ui.boxes();
        return i < boxes.size() ? boxes[i].title + u'|' + boxes[i].text : QString();
    }

    static servers::Pop3Server* server_;
};

servers::Pop3Server* SubscriptionWizardTest::server_ = nullptr;

TEST_F(SubscriptionWizardTest, SendersGoIntoTheListAndTheirMessagesFromTheServer) {
    // 70 characters plus the 12 of "@example.com" make 82.
    const QByteArray longSender = QByteArray(70, 'x') + "@example.com";
    server_->setMessages({
        Mail("Ann <ann@example.com>", "Please subscribe me"),
        Mail("eve@example.com", "subscribe"),  // on the list already
        Mail("bob@example.com", "subscribe", "body\n", "X-Note: unsubscribe later\n"),
        Mail("carl@example.com", "Hello there"),
        Mail("john.smith@example.com", "subscribe"),  // refused by the address rules
        Mail("dan@example.com", "suscribe me"),
        Mail(longSender, "subscribe"),  // longer than the list takes
    });
    openWizard();
    download();
    // The last figure counts the addresses added, here ann and dan. The second and the last add up
    // to the first, 2 + 2 = 4, and the percentage is 2 of 4.
    EXPECT_EQ(figures(), QStringList({QStringLiteral("4"), QStringLiteral("2"),
                                      QStringLiteral("50.00"), QStringLiteral("2")}));
    EXPECT_EQ(addresses(kList),
              QStringList({QStringLiteral("eve@example.com"), QStringLiteral("ann@example.com"),
                           QStringLiteral("dan@example.com")}));
    // Left are bob, carl, john.smith and the long sender. Eve's message goes although she adds
    // nothing, because the list already holds her.
    EXPECT_EQ(SubjectsLeft(*server_),
              QStringList({QStringLiteral("subscribe"), QStringLiteral("Hello there"),
                           QStringLiteral("subscribe"), QStringLiteral("subscribe")}));
    // Three of the four subjects left are the same, so this pins the first to bob. His request
    // differs from a plain one by its X-Note header, which mentions unsubscribe.
    EXPECT_EQ(server_->messages()[0].contains("bob@example.com"), true);
    EXPECT_EQ(storedCount(kList), 3);
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << box().toStdString();
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
    EXPECT_FALSE(database::IsListHeld(*dbs_, kList));
}

// A mailbox of several bursts: each burst's senders are added together and
// only then are their messages deleted, by their numbers; what no burst
// could take stays.
TEST_F(SubscriptionWizardTest, SeveralBurstsDeleteExactlyTheMetRequests) {
    // Two whole bursts and seven messages over, so the download has to go on past the second
    // burst.
    const int count = 2 * PopDownload::kBurst + 7;
    QList<QByteArray> mailbox;
    QStringList wanted{QStringLiteral("eve@example.com")}, left;
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray sender = "new" + n + "@example.com";
        QByteArray subject = "subscribe";
        // The branches are tried in order, so a number that fits several takes the first: 40 would
        // be a bad sender (40 % 9 is 4) although 5 divides it. The choice between left and wanted
        // below repeats the first two conditions and must change with them.
        if (i % 9 == 4) {
            sender = "bad..sender" + n + "@example.com";  // refused by the address rules
        } else if (i % 11 == 3) {
            subject = "Hello";
        } else if (i % 5 == 0) {
            // These senders are put into the list before the download, so they add nothing, yet
            // their messages must still go. That is why they count as wanted.
            sender = "old" + n + "@example.com";
            dbs_->ListDb->execute(QStringLiteral("INSERT INTO Club (email_address) VALUES (?1)"),
                                  {QString::fromLatin1(sender)});
        }
        (i % 9 == 4 || i % 11 == 3 ? left : wanted) << QString::fromLatin1(sender);
        // Most subjects are alike, so the sender is repeated in X-Case for CasesLeft to tell the
        // messages apart.
        mailbox << Mail(sender, subject, "body\n", "X-Case: " + sender + "\n");
    }
    server_->setMessages(mailbox);
    openWizard();
    download();
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << box().toStdString();
    QStringList all = addresses(kList);
    // Sorted because the old senders enter the table ahead of the new ones, while wanted follows
    // the mailbox. The messages left are compared unsorted, so their order on the server is
    // checked too.
    all.sort();
    wanted.sort();
    EXPECT_EQ(all, wanted);
    EXPECT_EQ(CasesLeft(*server_), left);
}

TEST_F(SubscriptionWizardTest, AnEmptyMailboxIsSaidSo) {
    openWizard();
    download();
    EXPECT_EQ(box(), QStringLiteral("Subscriptions by Email|There are no new  \"Subscription\"  "
                                    "requests for this List."));
    EXPECT_EQ(lastBox().icon, Icon::Information);
    EXPECT_EQ(figures(), QStringList({QStringLiteral("0"), QStringLiteral("0"),
                                      QStringLiteral("0.00"), QStringLiteral("0")}));
    EXPECT_EQ(storedCount(kList), 1);
}

// Going back and running again reads the mailbox afresh from its first
// message, however many the first run saw.
TEST_F(SubscriptionWizardTest, EveryDownloadStartsAfresh) {
    server_->setMessages({Mail("ann@example.com", "subscribe"), Mail("bob@example.com", "Hi"),
                          Mail("carl@example.com", "subscribe")});
    openWizard();
    download();
    EXPECT_EQ(figures().last(), QStringLiteral("2"));
    // One message where the first run saw three: a download that went on from its old position
    // would miss it.
    server_->setMessages({Mail("dan@example.com", "subscribe")});
    back();
    ASSERT_EQ(page(), kSubscriptionPage);
    download();
    // The figures cover the second run alone; ann and carl from the first are not added in.
    EXPECT_EQ(figures(), QStringList({QStringLiteral("1"), QStringLiteral("0"),
                                      QStringLiteral("0.00"), QStringLiteral("1")}));
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << box().toStdString();
    EXPECT_TRUE(server_->messages().isEmpty());
    // Eve, ann and carl, then dan from the second run.
    EXPECT_EQ(addresses(kList).size(), 4);
}

// What the settings lack is said, and the wizard is finished; nothing was
// read.
TEST_F(SubscriptionWizardTest, MissingSettingsAreToldOnTheFirstTick) {
    // Each case spoils one setting through set and lists the boxes expected, in order, as box()
    // writes them.
    const struct {
        const char* what;
        std::function<void()> set;
        QStringList boxes;
    } cases[] = {
        {"no server name",
         [&] { SetIncomingServer(*store_, QString(), server_->port()); },
         {QStringLiteral("Contacting Mail Server...|You must enter a valid POP3 mail server name "
                         "on the\nOptions Screen before you can use this feature.")}},
        // A user name longer than the settings' reader takes cannot be read.
        {"no user name",
         [&] { SetProfile(*store_, kList, QString(200, u'u'), QStringLiteral("x")); },
         {QStringLiteral("GetSubscribeUser()|Error 234: The configuration value is longer than "
                         "its read buffer."),
          QStringLiteral("Contacting Mail Server...|An error occurred while retrieving the POP3 "
                         "account name\nfor the Subscription list  \"Club\"")}},
        {"unknown host",
         [&] { SetIncomingServer(*store_, QStringLiteral("no-such-host.invalid"), 110); },
         {QStringLiteral("Contacting Mail Server...|Mail host no-such-host.invalid does not "
                         "respond.\nIf this Host Name Is correct, try again later.")}},
    };
    server_->setMessages({Mail("ann@example.com", "subscribe")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes and beeps of the case before would otherwise be counted again.
        fakes_.ui.clear();
        c.set();
        openWizard();
        download();
        QStringList shown;
        for (size_t i = 0; i < fakes_.ui.boxes().size(); ++i) shown << box(i);
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(fakes_.ui.beeps(), c.boxes.size());
        // Unlike after a mail error, the wizard stays open here, so the test has to close it
        // before the next case opens another.
        EXPECT_NE(wizard_, nullptr);
        closeWizard();
        // Both settings are put back whichever one the case changed, so each case starts from a
        // working setup.
        useDovecot();
        SetProfile(*store_, kList, servers::Pop3Server::kUser, servers::Pop3Server::kPassword);
    }
    EXPECT_EQ(server_->messages().size(), 1);
    EXPECT_EQ(addresses(kList).size(), 1);
}

// A mail error closes the wizard, once the list's properties count what the
// download added; the server keeps every message.
TEST_F(SubscriptionWizardTest, MailErrorsCloseTheWizardAfterStoringTheList) {
    const QList<QByteArray> mailbox = {Mail("ann@example.com", "subscribe"),
                                       Mail("bob@example.com", "subscribe")};
    servers::ScriptedPeer dropsInFetch(ScriptedMailbox{mailbox, ScriptedMailbox::DropAt("RETR 2")});
    servers::ScriptedPeer dropsInDelete(
        ScriptedMailbox{mailbox, ScriptedMailbox::DropAt("DELE 2")});
    // The list is not reset between cases, so stored builds up in this order: 1 is eve alone, 2
    // adds ann, who was fetched before the drop at RETR 2, and 3 adds bob.
    const struct {
        const char* what;
        std::function<void()> set;
        QString box;
        Icon icon;
        long stored;
    } cases[] = {
        {"wrong password",
         [&] { SetProfile(*store_, kList, servers::Pop3Server::kUser, QStringLiteral("x")); },
         QStringLiteral("Subscriptions by Email|Invalid POP3 password"), Icon::Exclamation, 1},
        {"dropped in a fetch", [&] { usePeer(dropsInFetch); },
         QStringLiteral("Mail1_AsyncError()|Error 10054: "), Icon::Critical, 2},
        // Both were added and committed, and the first message's DELE sent.
        {"dropped in a delete", [&] { usePeer(dropsInDelete); },
         QStringLiteral("Mail1_AsyncError()|Error 10054: "), Icon::Critical, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.ui.clear();
        server_->setMessages(mailbox);
        c.set();
        openWizard();
        download();
        // Only the beginning is compared, which leaves the wording after the error number open.
        EXPECT_TRUE(box().startsWith(c.box)) << box().toStdString();
        EXPECT_EQ(lastBox().icon, c.icon);
        EXPECT_EQ(wizard_, nullptr);
        EXPECT_EQ(storedCount(kList), c.stored);
        EXPECT_EQ(server_->messages().size(), 2);
        EXPECT_FALSE(database::IsListHeld(*dbs_, kList));
        useDovecot();
        SetProfile(*store_, kList, servers::Pop3Server::kUser, servers::Pop3Server::kPassword);
    }
    EXPECT_TRUE(dropsInDelete.received().contains("DELE 1"));
    // A POP3 server removes marked messages only when the session ends with QUIT. Without one,
    // even the message named in DELE 1 stays.
    for (const servers::ScriptedPeer* peer : {&dropsInFetch, &dropsInDelete}) {
        EXPECT_FALSE(peer->received().contains("QUIT"));
    }
}

// Cancel stops the download at once: no QUIT, so nothing is deleted, and
// what was added stays.
TEST_F(SubscriptionWizardTest, CancelStopsTheDownload) {
    // Atomic because the mailbox script sets it while the test polls it. It is declared before the
    // peer, whose script refers to it, so it also outlives the peer.
    std::atomic<bool> stalled{false};
    servers::ScriptedPeer stalls(ScriptedMailbox{
        {Mail("ann@example.com", "subscribe"), Mail("bob@example.com", "subscribe")},
        [&](const QByteArray& command) {
            // Ann's message is served and bob's request is never answered, which holds the
            // download at a known point with one sender received.
            if (command != "RETR 2") return ScriptedMailbox::Answer;
            stalled = true;
            return ScriptedMailbox::Ignore;
        }});
    usePeer(stalls);
    openWizard();
    // Not download(), which would wait for an end that cannot come while the peer is silent.
    next();
    // Cancelling earlier could come before ann's message was fetched, and the count of 1 below
    // would not hold.
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return stalled.load(); }));
    EXPECT_FALSE(button(0)->isEnabled());
    EXPECT_FALSE(button(1)->isEnabled());
    click(2);
    ASSERT_TRUE(waitForDone());
    EXPECT_NE(wizard_, nullptr);
    EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
              QStringLiteral("The import was cancelled. Total addresses imported before it "
                             "stopped: 1. Click on Done to return to the Kestrom main window."));
    // Eve and ann: the sender received before the cancel was still added.
    EXPECT_EQ(addresses(kList).size(), 2);
    EXPECT_TRUE(fakes_.ui.boxes().empty()) << box().toStdString();
    EXPECT_FALSE(stalls.received().contains("QUIT"));
}

}  // namespace
}  // namespace kestrom::requests::test
