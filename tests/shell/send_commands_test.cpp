// Sending from the main window, as a user meets it: the Send command and
// its enabling, the attachment list, the broadcast through a real SMTP
// server, and what closing the window does to a broadcast under way.
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "shell/tree_nodes.h"
#include "tests/servers/scripted_peer.h"
#include "tests/shell/commands_fixture.h"
#include "tests/support/controls.h"
#include "tests/support/event_loop.h"

namespace kestrom::shell::test {
namespace {

using kestrom::test::Indexed;
using kestrom::test::WaitUntil;
using servers::PeerConnection;
using servers::ScriptedPeer;

// Returns the digest as lower-case hex text, to be compared with the "sha256" text that the server
// reports for an attachment.
QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Two tests compare this text in full with the box shown, so a change of wording in the program
// has to be made here too.
const QString kQuitWhileSending = QStringLiteral(
    "A message is being sent to the Mail Lists. If you quit now, the broadcast stops; the "
    "recipients the server has accepted stay marked as sent, and File, \"Resume broadcast…\" "
    "sends to the others later.\nDo you want to stop the broadcast and quit Kestrom?");

// The watchdog of the broadcast's connection, by its design name.
bool WatchdogRuns(const mail::Broadcast& broadcast) {
    // A timer that cannot be found is recorded as a failure besides returning false. Without that,
    // callers that expect a stopped watchdog would pass quietly once the timer had been renamed.
    auto* timer = broadcast.findChild<QTimer*>(QStringLiteral("tmrNet"));
    EXPECT_NE(timer, nullptr);
    return timer != nullptr && timer->isActive();
}

// A peer that takes the connection and never greets.
ScriptedPeer::Script Silent() {
    // An SMTP client waits for the greeting before it speaks, so the read finds no line to return
    // and the connection stays open meanwhile. That keeps the broadcast under way while a test
    // acts on it.
    return [](PeerConnection& c, int) { c.readLine(3000); };
}

// A newcomer's broadcast: two attachments chosen with "&Attachments", three
// Mail Lists dropped into the recipients box, the confirmation dialog, a
// STARTTLS server with a password. The progress shows, the "Sent" box
// counts the accepted recipients and names the refused one, and exactly the
// accepted are marked sent.
TEST_F(CommandsTest, ABroadcastWithTwoAttachmentsToThreeListsThroughASecureServer) {
    useSecureServer();
    setSmtp("ShowTestSend", QStringLiteral(" 1"));
    QStringList friends, clients;
    for (int i = 0; i < 104; ++i) friends << QStringLiteral("friend%1@example.net").arg(i);
    // The refused address stands among accepted ones, so the test also shows that a refusal does
    // not stop the recipients after it.
    friends.insert(3, QStringLiteral("refuse-me@example.net"));
    for (int i = 0; i < 5; ++i) clients << QStringLiteral("client%1@example.net").arg(i);
    clients << QStringLiteral("friend7@example.net");  // in two lists: sent once
    const QStringList others = {QStringLiteral("Gone@Example.net"),
                                QStringLiteral("other@example.net")};
    makeList(QStringLiteral("Friends"), friends);
    makeList(QStringLiteral("Clients"), clients);
    makeList(QStringLiteral("Others"), others);
    addRemoveRequest(QStringLiteral("gone@example.net"));
    QByteArray binary;
    // 7 and 256 have no common factor, so the bytes run through all 256 values, zero and line
    // breaks included, before they repeat. An encoding that damages any of them changes the
    // digest.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
    const QByteArray notes = "Minutes of the meeting\n";
    const QString report = writeFile(QStringLiteral("Report.BIN"), binary);
    const QString minutes = writeFile(QStringLiteral("Notes.txt"), notes);
    frmMain& w = openWired();

    fakes_.ui.fileNames = {report, minutes};
    // Two clicks on button 0 take the two queued file names in turn, and button 2 ends the dialog.
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        kestrom::test::Click(dialog, Indexed("cmdAttach", 0));
        kestrom::test::Click(dialog, Indexed("cmdAttach", 0));
        kestrom::test::Click(dialog, Indexed("cmdAttach", 2));
        return dialog.result();
    });
    click(QStringLiteral("cmdAttach"));
    // The names are full paths in the order chosen, joined by a comma without a blank.
    EXPECT_EQ(attachmentNames()->text(), report + u',' + minutes);
    EXPECT_EQ(modalsShown_, QStringList{QStringLiteral("frmAttach")});

    type(subject(), QStringLiteral("Club news"));
    type(body(), QStringLiteral("Dear members"));
    addRecipients({QStringLiteral("Friends"), QStringLiteral("Clients"), QStringLiteral("Others")});
    ASSERT_TRUE(toolButton(1)->isEnabled());

    fakes_.ui.modals.push_back([](QDialog& dialog) {
        kestrom::test::Click(dialog, Indexed("cmdWiz", 1));  // "&Send"
        return dialog.result();
    });
    click(toolButton(1));
    // The command returns while the broadcast is still running; the rest of it happens in the
    // event loop, inside waitForBroadcastEnd().
    EXPECT_TRUE(broadcast_->IsBusy());
    QDialog* progress = progressWindow();
    ASSERT_NE(progress, nullptr);
    bool progressShown = false;
    auto* animation = kestrom::test::Find<QLabel>(*progress, QStringLiteral("anim1"));
    // The progress can be seen only while the broadcast runs, so the slot notes it and the check
    // comes afterwards. Once true, the flag stays true, whatever later values bring.
    QObject::connect(kestrom::test::Find<QProgressBar>(*progress, QStringLiteral("pbSend")),
                     &QProgressBar::valueChanged, [&](int value) {
                         progressShown = progressShown || (progress->isVisible() &&
                                                           animation->isVisible() && value > 0);
                     });
    EXPECT_FALSE(sendEnabled());
    ASSERT_TRUE(waitForBroadcastEnd()) << boxes().join(u'\n').toStdString();

    EXPECT_EQ(modalsShown_.last(), QStringLiteral("frmSendOpts"));
    // Friends gives 105 addresses, Clients 5 more because friend7 is known already, and Others 1
    // after the remove request: 111 in all. One is refused, which leaves 110.
    ASSERT_EQ(boxes(), QStringList{QStringLiteral(
                           "Kestrom Send|Sent \"untitled\" to 110 of 111 recipients.\n\n"
                           "Refused for good (1):\nrefuse-me@example.net: 550 5.1.1 "
                           "<refuse-me@example.net>: Recipient address rejected: User unknown")});
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
    EXPECT_TRUE(sendEnabled());
    EXPECT_TRUE(toolButton(1)->isEnabled());

    const auto transactions = server_->transactions();
    // The recipients are split over two transactions. Where the split falls is left open: the two
    // lists are joined before they are compared, and the comparison includes the order.
    ASSERT_EQ(transactions.size(), 2u);
    // mid(0, 5) leaves out friend7, which is the sixth client and was already reached through
    // Friends.
    QStringList accepted =
        friends + clients.mid(0, 5) + QStringList{QStringLiteral("other@example.net")};
    accepted.removeAll(QStringLiteral("refuse-me@example.net"));
    EXPECT_EQ(transactions[0].recipients + transactions[1].recipients, accepted);
    for (const auto& t : transactions) {
        EXPECT_TRUE(t.tls);
        EXPECT_EQ(t.login, servers::SmtpServer::kUser);
        EXPECT_EQ(t.mailFrom, QStringLiteral("ann@example.org"));
        EXPECT_EQ(t.header(QStringLiteral("Subject")), QStringLiteral("Club news"));
        // The recipients must not learn each other's addresses from the message.
        EXPECT_EQ(t.header(QStringLiteral("To")), QStringLiteral("undisclosed-recipients:;"));
        EXPECT_TRUE(t.text().contains(QStringLiteral("Dear members")));
        const QJsonArray parts = t.message.value(QStringLiteral("attachments")).toArray();
        ASSERT_EQ(parts.size(), 2);
        // The parts keep the order in which the files were chosen, but their names arrive in lower
        // case: Report.BIN becomes report.bin.
        const std::pair<const char*, QByteArray> files[] = {{"report.bin", binary},
                                                            {"notes.txt", notes}};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject part = parts[i].toObject();
            EXPECT_EQ(part.value(QStringLiteral("filename")).toString(),
                      QString::fromLatin1(files[i].first));
            EXPECT_EQ(part.value(QStringLiteral("sha256")).toString().toLatin1(),
                      Sha256(files[i].second));
        }
    }

    QStringList friendsSent = friends;
    friendsSent.removeAll(QStringLiteral("refuse-me@example.net"));
    EXPECT_EQ(addresses(QStringLiteral("Friends"), true), friendsSent);
    // friend7 was mailed once, yet its row in this list is marked as well. Otherwise a later
    // resume could take it for an address still to be served.
    EXPECT_EQ(addresses(QStringLiteral("Clients"), true), clients);
    EXPECT_EQ(addresses(QStringLiteral("Others"), true),
              QStringList{QStringLiteral("other@example.net")});
    // The rows the server accepted.
    const std::pair<const char*, int> sentCounts[] = {
        {"Friends", 104}, {"Clients", 6}, {"Others", 1}};
    // Rows are counted here, not recipients: 104, 6 and 1 make 111 marked rows for 110 accepted
    // addresses, since friend7 has a row in two lists.
    for (const auto& [list, count] : sentCounts) {
        const QString name = QString::fromLatin1(list);
        EXPECT_EQ(property(name, "lp_sent").toInt(), count) << list;
        EXPECT_EQ(property(name, "lp_modified").toString(), QStringLiteral("2026-12-22")) << list;
    }
}

// File 6 and toolbar button 1 are one command, on while the body holds
// text and the recipients box a list, and off while a broadcast runs,
// whatever the user does meanwhile in the window, which stays usable.
TEST_F(CommandsTest, SendFollowsTheBodyTheRecipientsAndABroadcastUnderWay) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    makeList(QStringLiteral("Clients"), {QStringLiteral("bob@example.net")});
    ScriptedPeer silent(Silent());
    usePort(silent.port());
    openWired();
    // The steps run in this order on one window, and each starts from the state the one before it
    // left. The send field is what both the menu command and the toolbar button must show after
    // the step.
    const struct {
        const char* what;
        std::function<void()> action;
        bool send;
    } steps[] = {
        {"at start", [] {}, false},
        {"a body without recipients", [&] { type(body(), QStringLiteral("Hello")); }, false},
        {"a recipient", [&] { addRecipients({QStringLiteral("Friends")}); }, true},
        {"the broadcast starts", [&] { trigger("mnuFile(6)"); }, false},
        {"the body changes meanwhile", [&] { type(body(), QStringLiteral("!")); }, false},
        {"a list is dropped meanwhile",
         [&] { drop(node(kListRoot, QStringLiteral("Clients")), recipients()); }, false},
        {"a second Send is refused",
         [&] {
             // Waits until the first broadcast has reached the peer. A second one would then show
             // up as a second connection in the count checked at the end.
             ASSERT_TRUE(WaitUntil([&] { return silent.connections() == 1; }));
             click(toolButton(1));
             trigger("mnuFile(6)");
         },
         false},
        {"the progress window is closed",
         [&] {
             // Closing the progress window cancels the broadcast. The body and the recipients are
             // still there, so Send comes back on.
             ASSERT_NE(progressWindow(), nullptr);
             progressWindow()->close();
             ASSERT_TRUE(waitForBroadcastEnd());
         },
         true},
        {"the body is emptied", [&] { erase(body()); }, false},
    };
    for (const auto& step : steps) {
        step.action();
        EXPECT_EQ(sendEnabled(), step.send) << step.what;
        EXPECT_EQ(toolButton(1)->isEnabled(), step.send) << step.what;
    }
    EXPECT_EQ(body()->toPlainText(), QString());
    // The list dropped while the broadcast ran was taken into the box, although Send stayed off.
    EXPECT_EQ(entries(*recipients()),
              QStringList({QStringLiteral("Friends"), QStringLiteral("Clients")}));
    EXPECT_EQ(silent.connections(), 1);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty());
}

// The Database Tool closes the files and remove processing deletes from the
// lists; both wait while a broadcast runs.
TEST_F(CommandsTest, TheDatabaseToolWaitsForABroadcast) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    ScriptedPeer silent(Silent());
    usePort(silent.port());
    openWired();
    type(body(), QStringLiteral("Hello"));
    addRecipients({QStringLiteral("Friends")});
    trigger("mnuFile(6)");
    ASSERT_TRUE(broadcast_->IsBusy());
    showPage(2);
    // The first two buttons share a title and the third has its own, so the title shows which
    // command refused.
    const std::pair<const char*, const char*> tools[] = {
        {"cmdData(0)", "Database Tool"},
        {"cmdData(1)", "Database Tool"},
        {"cmdData(3)", "Process Remove Requests"},
    };
    for (const auto& [tool, title] : tools) {
        // Forgets the boxes and beeps of the button before, so the counts of one below hold for
        // this button alone.
        fakes_.ui.clear();
        click(QString::fromLatin1(tool));
        ASSERT_EQ(fakes_.ui.boxes().size(), 1u) << tool;
        const auto box = fakes_.ui.boxes()[0];
        EXPECT_EQ(box.title, QString::fromLatin1(title)) << tool;
        EXPECT_EQ(box.text, QStringLiteral("A message is being sent to the Mail Lists.\n"
                                           "Wait until the broadcast has ended, then try again."))
            << tool;
        EXPECT_EQ(box.icon, Icon::Exclamation);
        EXPECT_EQ(fakes_.ui.beeps(), 1) << tool;
    }
    // The refusal comes before a tool opens its dialog, and the list database is still open for
    // the broadcast.
    EXPECT_TRUE(modalsShown_.isEmpty());
    EXPECT_NE(state_->dbs.ListDb, nullptr);
    EXPECT_TRUE(broadcast_->IsBusy());
    // Ends the broadcast here, so that the test does not finish with one still running.
    progressWindow()->close();
    EXPECT_TRUE(waitForBroadcastEnd());
}

// Closing the main window while a broadcast runs ends the broadcast before
// the databases close: nothing more is sent or shown, nothing is marked.
TEST_F(CommandsTest, ClosingTheWindowCancelsABroadcastFirst) {
    QStringList many;
    // The list is long so that its reading is still going on when the window is closed right after
    // Send. With a few addresses the first case could reach the server.
    for (int i = 0; i < 3000; ++i) many << QStringLiteral("member%1@example.net").arg(i);
    makeList(QStringLiteral("Friends"), many);
    ScriptedPeer silent(Silent());
    const struct {
        const char* what;
        // Right after the Send command, while the recipients are being
        // read; else once the server was reached.
        bool whileReading;
        // The number of connections this case adds: none if the window closes during the reading,
        // one if the server was reached first.
        int connections;
    } cases[] = {
        {"while the recipients are read", true, 0},
        {"while the server does not answer", false, 1},
    };
    // One peer serves both cases and its count is not reset, so the expected total is carried
    // along: 0 after the first case, 1 after the second.
    int connections = 0;
    for (const auto& c : cases) {
        // The case before has closed the window and its databases, so each case needs them opened
        // again.
        reopen();
        usePort(silent.port());
        type(body(), QStringLiteral("Hello"));
        addRecipients({QStringLiteral("Friends")});
        // Quit, and the edited message is not kept.
        fakes_.ui.answers = {Answer::Yes, Answer::No};
        auto closeWindow = [this] { trigger("mnuFile(8)"); };
        trigger("mnuFile(6)");
        if (!c.whileReading) {
            ASSERT_TRUE(WaitUntil([&] { return silent.connections() == connections + 1; }));
        }
        ASSERT_TRUE(broadcast_->IsBusy()) << c.what;
        closeWindow();
        connections += c.connections;
        EXPECT_FALSE(main_->isVisible()) << c.what;
        EXPECT_EQ(state_->dbs.ListDb, nullptr) << c.what;
        EXPECT_FALSE(broadcast_->IsBusy()) << c.what;
        // A watchdog still running could fire after the databases have closed.
        EXPECT_FALSE(WatchdogRuns(*broadcast_)) << c.what;
        // Late answers of the dropped connection show nothing.
        QTest::qWait(100);
        // The order counts: the question about the broadcast comes first, then the one about the
        // changed message. No report of the cancelled broadcast follows.
        EXPECT_EQ(boxes(), QStringList({QStringLiteral("Kestrom|") + kQuitWhileSending,
                                        QStringLiteral("Kestrom|Your message has changed. Do "
                                                       "you wish to save the changes now?")}))
            << c.what;
        EXPECT_EQ(progressWindow(), nullptr) << c.what;
        EXPECT_EQ(fakes_.ui.lastPointer(main_.get()), Pointer::Default) << c.what;
        EXPECT_EQ(silent.connections(), connections) << c.what;
        // Closing the window also closed the databases, so they are opened again to read what the
        // broadcast left in the lists.
        ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
        EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty()) << c.what;
        EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 0) << c.what;
    }
}

// Quitting while a broadcast runs asks first, from File Exit and from the
// window's close box alike: No keeps the window and the broadcast, Yes ends
// the broadcast and closes.
TEST_F(CommandsTest, QuittingDuringABroadcastAsksFirst) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    ScriptedPeer silent(Silent());
    const struct {
        const char* what;
        bool closeBox;
    } routes[] = {{"File Exit", false}, {"the close box", true}};
    for (const auto& route : routes) {
        reopen();
        usePort(silent.port());
        addRecipients({QStringLiteral("Friends")});
        type(body(), QStringLiteral("Hello"));
        // A saved message: no question about changes.
        answerNameDialog(QStringLiteral("Note"));
        trigger("mnuFile(3)");
        trigger("mnuFile(6)");
        ASSERT_TRUE(broadcast_->IsBusy()) << route.what;
        // clear() runs after the answer has been set; it drops the recorded boxes and leaves the
        // queued answer for the question to come.
        auto quit = [&] {
            fakes_.ui.clear();
            if (route.closeBox) {
                // Closing through the window handle takes the route of the window's close box,
                // which passes by the menu command.
                main_->windowHandle()->close();
            } else {
                trigger("mnuFile(8)");
            }
        };

        fakes_.ui.answers = {Answer::No};
        quit();
        ASSERT_EQ(fakes_.ui.boxes().size(), 1u) << route.what;
        const auto box = fakes_.ui.boxes()[0];
        EXPECT_EQ(box.text, kQuitWhileSending);
        EXPECT_EQ(box.title, QStringLiteral("Kestrom"));
        EXPECT_EQ(box.buttons, Buttons::YesNo);
        EXPECT_EQ(box.icon, Icon::Question);
        // After No the window, the broadcast and the list database must be as before, because the
        // second attempt below goes on with them.
        EXPECT_TRUE(main_->isVisible()) << route.what;
        EXPECT_TRUE(broadcast_->IsBusy()) << route.what;
        EXPECT_NE(state_->dbs.ListDb, nullptr) << route.what;

        fakes_.ui.answers = {Answer::Yes};
        quit();
        // quit() has dropped the first question, so this is the second attempt alone: the user is
        // asked again, and a saved message adds no further question.
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Kestrom|") + kQuitWhileSending})
            << route.what;
        EXPECT_FALSE(main_->isVisible()) << route.what;
        EXPECT_FALSE(broadcast_->IsBusy()) << route.what;
        EXPECT_EQ(state_->dbs.ListDb, nullptr) << route.what;
    }
}

// Closing the progress window while the recipients are still being read
// ends the broadcast there: no connection, nothing marked.
TEST_F(CommandsTest, ClosingTheProgressWindowWhileTheListsAreReadSendsNothing) {
    QStringList many;
    for (int i = 0; i < 3000; ++i) many << QStringLiteral("member%1@example.net").arg(i);
    makeList(QStringLiteral("Friends"), many);
    ScriptedPeer silent(Silent());
    usePort(silent.port());
    frmMain& w = openWired();
    type(body(), QStringLiteral("Hello"));
    addRecipients({QStringLiteral("Friends")});
    trigger("mnuFile(6)");
    ASSERT_NE(progressWindow(), nullptr);
    // No wait comes between Send and this close, so the 3000 addresses are still being read.
    progressWindow()->close();
    EXPECT_FALSE(WatchdogRuns(*broadcast_));
    ASSERT_TRUE(waitForBroadcastEnd());
    // Gives a late connection or box time to appear. Without the pause the checks below could pass
    // too early.
    QTest::qWait(100);
    EXPECT_EQ(silent.connections(), 0);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty());
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
    EXPECT_TRUE(sendEnabled());
}

// A send that fails is reported once, by the broadcast; nothing goes out
// and Send is there for another try.
TEST_F(CommandsTest, AFailedSendIsReportedOnce) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    // The file is never written. The Attachments dialog takes the name all the same, and the error
    // comes up only when the message is sent.
    const QString missing = folder_.filePath(QStringLiteral("Gone.PDF"));
    frmMain& w = openWired();
    fakes_.ui.fileNames = {missing};
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        kestrom::test::Click(dialog, Indexed("cmdAttach", 0));
        kestrom::test::Click(dialog, Indexed("cmdAttach", 2));
        return dialog.result();
    });
    click(QStringLiteral("cmdAttach"));
    type(body(), QStringLiteral("Hello"));
    addRecipients({QStringLiteral("Friends")});
    trigger("mnuFile(6)");
    ASSERT_TRUE(waitForBroadcastEnd());
    const QString error = QStringLiteral("Error 53: File not found: ") + missing;
    // One box in all: the main window must not add a report of its own to that of the broadcast.
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Send|") + error}));
    // The missing file stops the broadcast before any message has been handed to the server.
    EXPECT_EQ(server_->transactionCount(), 0);
    EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty());
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
    EXPECT_TRUE(sendEnabled());
}

// "&Process remove requests" deletes every requested address from every
// list in any case, and says so when there is nothing to do.
TEST_F(CommandsTest, ProcessRemoveRequestsFromTheListManager) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.net"), QStringLiteral("BOB@example.net"),
              QStringLiteral("cy@example.net")});
    makeList(QStringLiteral("Clients"),
             {QStringLiteral("bob@Example.NET"), QStringLiteral("dee@example.net")});
    // Both cases work on the same lists and requests. The first changes nothing, so the second
    // starts from the full lists; in the other order the expected addresses would be wrong.
    const struct {
        const char* what;
        QStringList requests;
        QStringList friends, clients;
        QStringList boxes;
    } cases[] = {
        {"no requests",
         {},
         {QStringLiteral("ann@example.net"), QStringLiteral("BOB@example.net"),
          QStringLiteral("cy@example.net")},
         {QStringLiteral("bob@Example.NET"), QStringLiteral("dee@example.net")},
         {QStringLiteral("Process Remove Requests|There are no Remove Requests to process.")}},
        {"two requests",
         {QStringLiteral("bob@example.net"), QStringLiteral("CY@EXAMPLE.NET")},
         {QStringLiteral("ann@example.net")},
         {QStringLiteral("dee@example.net")},
         {}},
    };
    frmMain& w = openWired();
    showPage(2);
    for (const auto& c : cases) {
        for (const QString& r : c.requests) addRemoveRequest(r);
        fakes_.ui.clear();
        modalsShown_.clear();
        fakes_.ui.modals.push_back([](QDialog& dialog) {
            // The dialog must be visible before the wait below, which ends as soon as it is hidden
            // and would otherwise return at once.
            dialog.show();
            // The window's start timer.
            QMetaObject::invokeMethod(
                kestrom::test::Find<QTimer>(dialog, QStringLiteral("tmrRemove")), "timeout");
            // The dialog closes by itself when the work is done; no button is clicked.
            EXPECT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
            return dialog.result();
        });
        click(QStringLiteral("cmdData(3)"));
        EXPECT_EQ(modalsShown_, QStringList{QStringLiteral("frmRemoves")}) << c.what;
        EXPECT_EQ(boxes(), c.boxes) << c.what;
        EXPECT_EQ(addresses(QStringLiteral("Friends")), c.friends) << c.what;
        EXPECT_EQ(addresses(QStringLiteral("Clients")), c.clients) << c.what;
        EXPECT_EQ(removeRequests(), c.requests) << c.what;  // requests stay
        // The stored count must follow the deletions: for Friends it stays at 3 without requests
        // and falls to 1 once BOB and cy are gone.
        EXPECT_EQ(property(QStringLiteral("Friends"), "lp_count").toInt(), c.friends.size())
            << c.what;
        EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default) << c.what;
    }
}

}  // namespace
}  // namespace kestrom::shell::test
