// The broadcast from the click to the server and back: what the server
// received, what is marked sent, what the user is shown, and how the user
// stops it.
#include "mail/broadcast.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>

#include "config/send_limits.h"
#include "mail/broadcast_run.h"
#include "mail/journal.h"
#include "mail/send_texts.h"
#include "mail/send_window.h"
#include "platform/error_catalogue.h"
#include "tests/mail/send_fixture.h"
#include "tests/servers/scripted_peer.h"
#include "tests/support/controls.h"

namespace kestrom::mail::test {
namespace {

using kestrom::test::Find;
using servers::PeerConnection;
using servers::ScriptedPeer;

// Reads one line at most and sends nothing, not even the 220 greeting an SMTP client waits for
// first. A broadcast to this peer therefore connects and then hangs in its wait for an answer,
// which is the state the timeout and cancel tests need.
ScriptedPeer::Script Silent() {
    return [](PeerConnection& c, int) { c.readLine(3000); };
}

// Adds to SendFixture the ways to drive a broadcast that these tests share. SendCurrentMessage
// returns while the broadcast is still under way, so a test has to wait on a condition before it
// checks results: send() waits for the end, startUntilTheServerTookSome() stops at a point where
// part of the recipients is already accepted.
class BroadcastTest : public SendFixture {
protected:
    // The share of recipients the server took, as the progress window shows
    // it once it sends; -1 before.
    static int sendingShare(const QDialog& window) {
        // The same bar also shows progress while the lists are read, so its value alone does not
        // tell whether anything was sent. The label's text separates the two phases; without this
        // test a bar at 60 during the reading would pass for 60 percent accepted.
        if (!Find<QLabel>(window, QStringLiteral("vseSend"))
                 ->text()
                 .startsWith(QStringLiteral("Sending to "))) {
            return -1;
        }
        return Find<QProgressBar>(window, QStringLiteral("pbSend"))->value();
    }

    // Starts the broadcast and waits until the server has taken some of it;
    // its progress window, or none when that did not come.
    QDialog* startUntilTheServerTookSome(Broadcast& b) {
        b.SendCurrentMessage();
        QDialog* window = progressWindow();
        // Above 0 rules out both the -1 from before the sending and the 0 at its start, so at
        // least one transaction has been accepted when this returns. A null result means the
        // window or the progress did not come in time, and callers assert on it before they use
        // the pointer.
        if (window == nullptr || !WaitUntil([&] { return sendingShare(*window) > 0; }))
            return nullptr;
        return window;
    }

    // Starts the broadcast and waits for its end: its window gone, the
    // broadcast no longer busy.
    void send(Broadcast& b) {
        b.SendCurrentMessage();
        // Both conditions are needed, as the window may still be there for a moment after IsBusy()
        // turns false. If the wait fails, the boxes shown so far are printed, since they usually
        // hold the reason.
        EXPECT_TRUE(WaitUntil([&] { return !b.IsBusy() && progressWindow() == nullptr; }))
            << boxes().join(u'\n').toStdString();
    }
};

// A newcomer's broadcast: three lists, two attachments, a server with
// STARTTLS and a password; the progress shows; exactly the accepted
// addresses are marked sent and counted, and the box names the refusal.
TEST_F(BroadcastTest, ThreeListsWithTwoAttachmentsThroughASecureServer) {
    config::ServerConnection c;
    c.port = server_->startTlsPort();
    c.security = config::Security::StartTls;
    c.user = servers::SmtpServer::kUser;
    c.password = servers::SmtpServer::kPassword;
    ASSERT_EQ(config::PutServerConnection(*store_, config::Server::Smtp, c), 0);
    // The test server's own certificate is put among the trusted ones, so that the STARTTLS
    // connection can be verified. The transaction is later checked for both TLS and the login
    // name.
    ASSERT_EQ(config::PutTrustedCertificates(*store_, server_->certificate()), 0);
    ASSERT_EQ(config::PutRemoveRequestsAddress(*store_, QStringLiteral("remove@example.org")), 0);
    setSmtp("SmtpHost", QStringLiteral("localhost"));
    // The comma has a meaning in an address header: unquoted, it would split this into two
    // addresses. The From check below therefore expects the name in quotation marks.
    setSmtp("FromName", QStringLiteral("Smith, John"));
    setSmtp("ReplyTo", QStringLiteral("replies@example.org"));
    setSmtp("Organization", QStringLiteral("Straße Club"));
    setSmtp("MsgHeader", QStringLiteral("Top line"));
    setSmtp("MsgFooter", QStringLiteral("Bottom line"));

    // The numbers start at 0, so this gives friend0 to friend119. With the refused address there
    // are 121 friends; the clients add 30 new addresses and the others one, which makes the 152
    // recipients in the final box.
    QStringList friends = Numbered("friend%1@example.net", 120);
    // Position 3 puts the refused address among the first 100 recipients, so the refusal falls
    // into the first transaction and the broadcast has to carry on after it.
    friends.insert(3, QStringLiteral("refuse-me@example.net"));
    QStringList clients = Numbered("client%1@example.net", 30);
    clients << QStringLiteral("Friend7@example.net");  // in two lists: sent once
    const QStringList others = {QStringLiteral("Gone@Example.net"),
                                QStringLiteral("other@example.net")};
    makeList(QStringLiteral("Friends"), friends);
    makeList(QStringLiteral("Clients"), clients);
    makeList(QStringLiteral("Others"), others);
    addRemoveRequest(QStringLiteral("gone@example.net"));

    QByteArray binary;
    // As 7 and 256 have no common factor, each run of 256 bytes holds every byte value once,
    // including NUL, CR and LF. An attachment treated as text anywhere on the way would come out
    // changed.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
    const QString report = file(QStringLiteral("Report.BIN"), binary);
    const QString empty = file(QStringLiteral("Empty.txt"), {});
    host_.lists = {QStringLiteral("Friends"), QStringLiteral("Clients"), QStringLiteral("Others")};
    host_.subjectText = QStringLiteral("  Grüße aus Köln  ");
    // Longer than the 998 characters a mail line may have, so the line cannot travel as it is: it
    // must be encoded or folded for the wire and come back as one line.
    const QString longLine(1200, u'w');
    // Lines that begin with a dot are special in SMTP, and a line with a lone dot ends the
    // message. Unless the dots are escaped, the server would take the text for finished after
    // "..two".
    host_.bodyText = QStringLiteral("Hello\n.starts with a dot\n..two\n.\n") + longLine + u'\n';
    // Attachments are given as one string of paths with commas between them.
    host_.attachments = report + u',' + empty;

    Broadcast b(context());
    b.SendCurrentMessage();
    QDialog* window = progressWindow();
    ASSERT_NE(window, nullptr);
    bool sawAnimation = false;
    int lastBar = -1;
    auto* bar = Find<QProgressBar>(*window, QStringLiteral("pbSend"));
    auto* animation = Find<QLabel>(*window, QStringLiteral("anim1"));
    // The values are noted while the broadcast runs, because the window goes away with its end.
    // The handler writes to this test's local variables, so they have to outlive the wait below.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        sawAnimation = sawAnimation || animation->isVisible();
        lastBar = value;
    });
    ASSERT_TRUE(WaitUntil([&] { return !b.IsBusy(); }));

    ASSERT_EQ(boxes(), QStringList({QStringLiteral(
                           "Kestrom Send|Sent \"News\" to 151 of 152 recipients.\n\n"
                           "Refused for good (1):\nrefuse-me@example.net: 550 5.1.1 "
                           "<refuse-me@example.net>: Recipient address rejected: User unknown")}));
    EXPECT_EQ(fakes_.ui.boxes()[0].icon, Icon::Information);
    EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default);
    // The host is told once that the broadcast is busy and once that it is over; a missing false
    // would leave it thinking that a broadcast still runs.
    EXPECT_EQ(host_.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_GE(host_.refreshed, 1);
    EXPECT_TRUE(sawAnimation);
    // The share is of accepted recipients, not of those handled: 151 * 100 / 152 is 99.3, so the
    // bar ends at 99 and does not reach 100 when somebody was refused.
    EXPECT_EQ(lastBar, 99);  // 151 of the 152 handed over were accepted

    const auto transactions = server_->transactions();
    // A transaction holds up to 100 recipients here, so the 152 are split into 100 and 52.
    ASSERT_EQ(transactions.size(), 2u);
    // The order is that of the lists, and within a list that of its members. mid(0, 30) drops
    // Friend7, which was already reached through the first list.
    QStringList expected = friends + clients.mid(0, 30);
    expected.removeAll(QStringLiteral("refuse-me@example.net"));
    expected << QStringLiteral("other@example.net");
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(transactions[0].recipients.size(), 99);  // 100 given, one refused
    // The same client port shows that both transactions went over one connection, without a second
    // login.
    EXPECT_EQ(transactions[0].peerPort, transactions[1].peerPort);

    const auto& t = transactions[0];
    EXPECT_TRUE(t.tls);
    EXPECT_EQ(t.login, servers::SmtpServer::kUser);
    EXPECT_EQ(t.mailFrom, QStringLiteral("ann@example.org"));
    EXPECT_EQ(t.header(QStringLiteral("From")),
              QStringLiteral("\"Smith, John\" <ann@example.org>"));
    EXPECT_EQ(t.header(QStringLiteral("Reply-To")), QStringLiteral("replies@example.org"));
    EXPECT_EQ(t.header(QStringLiteral("To")), QStringLiteral("undisclosed-recipients:;"));
    EXPECT_EQ(t.header(QStringLiteral("Subject")), QStringLiteral("Grüße aus Köln"));
    EXPECT_EQ(t.header(QStringLiteral("Organization")), QStringLiteral("Straße Club"));
    EXPECT_EQ(t.header(QStringLiteral("MIME-Version")), QStringLiteral("1.0"));
    EXPECT_EQ(t.header(QStringLiteral("List-Unsubscribe")),
              QStringLiteral("<mailto:remove@example.org?subject=remove>"));
    // 34200 is 9:30 as seconds since midnight: 9 * 3600 + 30 * 60. The Message-ID below begins
    // with the date followed by the first four digits of the same number.
    EXPECT_EQ(t.header(QStringLiteral("X-Mailer")), QStringLiteral("34200") + kMailerTag);
    EXPECT_TRUE(t.header(QStringLiteral("Message-ID"))
                    .startsWith(QStringLiteral("<202612223420")));  // 9:30 on 22 Dec 2026
    EXPECT_TRUE(t.header(QStringLiteral("Message-ID")).endsWith(QStringLiteral("@example.org>")));
    EXPECT_FALSE(t.header(QStringLiteral("Date")).isEmpty());
    EXPECT_FALSE(t.data.contains("friend1@"));  // recipients are in the envelope only
    // Mail lines end in CR LF, so an empty line arrives as CR LF CR LF and two line feeds in a row
    // cannot occur unless a CR was left out.
    EXPECT_FALSE(t.data.contains("\n\n")) << "bare line feeds on the wire";

    // Two empty lines set the body off from the header text and from the footer. The body's own
    // final line feed does not add a third one before the footer.
    EXPECT_EQ(t.text(), QStringLiteral("Top line\n\n\nHello\n.starts with a dot\n..two\n.\n") +
                            longLine + QStringLiteral("\n\n\nBottom line"));
    const QJsonArray parts = t.message.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(parts.size(), 2);
    // The names arrive in lower case although the file on disk is called Report.BIN. The contents
    // are compared by hash, and the empty file must still appear as a part of its own.
    const std::tuple<const char*, QByteArray> files[] = {{"report.bin", binary}, {"empty.txt", {}}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject p = parts[i].toObject();
        EXPECT_EQ(p.value(QStringLiteral("filename")).toString(),
                  QString::fromLatin1(std::get<0>(files[i])));
        EXPECT_EQ(p.value(QStringLiteral("name")).toString(),
                  QString::fromLatin1(std::get<0>(files[i])));
        EXPECT_EQ(p.value(QStringLiteral("content_type")).toString(),
                  QStringLiteral("application/octet-stream"));
        EXPECT_EQ(p.value(QStringLiteral("encoding")).toString(), QStringLiteral("base64"));
        EXPECT_EQ(p.value(QStringLiteral("sha256")).toString().toLatin1(),
                  Sha256(std::get<1>(files[i])));
    }
    EXPECT_TRUE(QFile::exists(report));  // the path kept its case

    // The refused address stays unmarked, so a later broadcast can still tell it from those that
    // were reached.
    QStringList friendsSent = friends;
    friendsSent.removeAll(QStringLiteral("refuse-me@example.net"));
    EXPECT_EQ(addresses(QStringLiteral("Friends"), true), friendsSent);
    // All 31 are marked, Friend7 among them: it was sent to once, through Friends, but the mark
    // belongs in each list that holds the address.
    EXPECT_EQ(addresses(QStringLiteral("Clients"), true), clients);
    EXPECT_EQ(addresses(QStringLiteral("Others"), true),
              QStringList({QStringLiteral("other@example.net")}));
    // What the server accepted of each list.
    EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 120);
    // Friend7 counts here and in Friends too, so the three lists add up to 120 + 31 + 1 = 152
    // while the box speaks of 151 different recipients.
    EXPECT_EQ(property(QStringLiteral("Clients"), "lp_sent").toInt(), 31);
    EXPECT_EQ(property(QStringLiteral("Others"), "lp_sent").toInt(), 1);
    EXPECT_EQ(property(QStringLiteral("Clients"), "lp_modified").toString(),
              QStringLiteral("2026-12-22"));
}

// A large attachment goes out streamed; a line break pasted into the
// subject stays inside the subject.
TEST_F(BroadcastTest, ALargeAttachmentAndAPastedLineBreakArriveIntact) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    host_.lists = {QStringLiteral("Friends")};
    // If CR LF reached the header block as it is, the second line would become a Bcc header of its
    // own. Each of the two characters turns into a space, hence the two spaces after "Offer" in
    // the check below.
    host_.subjectText = QStringLiteral("Offer\r\nBcc: victim@example.net");
    QByteArray chunk(1 << 20, '\0');
    // The i / 7 term shifts the pattern as it goes, so the chunk does not simply repeat every 256
    // bytes and a lost or swapped block changes the hash.
    for (int i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 31 + i / 7) % 256);
    const QString large = folder_.filePath(QStringLiteral("Big.Video"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        // The file is closed at the end of this block, so everything is written out before the
        // broadcast opens it. The hash grows along with the writing, which avoids holding all 50
        // MiB in memory at once.
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 50; ++i) {
            f.write(chunk);
            hash.addData(chunk);
        }
    }
    host_.attachments = large;
    // The server reads the whole message before it answers.
    timeouts_.response = std::chrono::milliseconds(60000);
    Broadcast b(context());
    send(b);
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 1 recipients")}));
    const auto t = server_->transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].recipients, QStringList({QStringLiteral("ann@example.net")}));
    EXPECT_EQ(t[0].header(QStringLiteral("Subject")),
              QStringLiteral("Offer  Bcc: victim@example.net"));
    EXPECT_TRUE(t[0].header(QStringLiteral("Bcc")).isNull());
    const QJsonObject part =
        t[0].message.value(QStringLiteral("attachments")).toArray()[0].toObject();
    EXPECT_EQ(part.value(QStringLiteral("filename")).toString(), QStringLiteral("big.video"));
    // 50 chunks of 1 << 20 bytes are 50 << 20, or 52,428,800 bytes, which fits an int.
    EXPECT_EQ(part.value(QStringLiteral("size")).toInt(), 50 << 20);
    EXPECT_EQ(part.value(QStringLiteral("sha256")).toString().toLatin1(), hash.result().toHex());
}

// What ends a broadcast before or while it talks to the server: one box
// with its message, the pointer normal, nothing marked that the server did
// not take.
TEST_F(BroadcastTest, FailuresShowTheirMessageOnceAndMarkNothing) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net")});
    makeList(QStringLiteral("Empty"), {});
    // Greets like a working server and then drops the connection, so the client fails in the
    // middle of the dialogue and not while connecting.
    ScriptedPeer closes([](PeerConnection& c, int) {
        c.send("220 peer ESMTP\r\n");
        c.drop();
    });
    // What follows is a number: the server's reply code when it refused something, or 10054, the
    // Winsock number for a connection reset by the peer, when the connection broke.
    const QString mailSendError = QStringLiteral("Mail Send Error|Error ");
    const QString missing = folder_.filePath(QStringLiteral("Missing.doc"));
    // Each case changes one thing in an otherwise working setup. The box is compared by its
    // beginning, so that the server's own wording or a database message may follow.
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString box;  // the start of the one box
    } cases[] = {
        {"no server name", [&] { setSmtp("SmtpHost", QStringLiteral("  ")); },
         QStringLiteral("Send|") + NoServerMessage()},
        {"no sender address", [&] { setSmtp("FromAddr", QString()); },
         QStringLiteral("Send|") + NoSenderMessage()},
        {"a sender address that is none",
         [&] { setSmtp("FromAddr", QStringLiteral("owner at lists")); },
         QStringLiteral("Send|") + BadSenderMessage(QStringLiteral("owner at lists"))},
        {"unknown host", [&] { setSmtp("SmtpHost", QStringLiteral("no-such-host.invalid")); },
         QStringLiteral("Send|") + HostMessage(QStringLiteral("no-such-host.invalid"))},
        {"refused login", [&] { useRefusedLogin(); }, mailSendError + QStringLiteral("535:")},
        {"refused sender", [&] { setSmtp("FromAddr", QStringLiteral("refused@example.org")); },
         mailSendError + QStringLiteral("550:")},
        {"refused after the data",
         [&] { setSmtp("FromAddr", QStringLiteral("deferdata@example.org")); },
         mailSendError + QStringLiteral("451:")},
        {"closes after the greeting", [&] { usePort(closes.port()); },
         mailSendError + QStringLiteral("10054:")},
        {"missing attachment", [&] { host_.attachments = missing; },
         QStringLiteral("Send|Error 53: File not found: ") + missing},
        {"no recipients", [&] { host_.lists = {QStringLiteral("Empty")}; },
         QStringLiteral("Send|There are no recipients")},
        {"a list deleted meanwhile",
         [&] {
             // No list called "Deleted" is ever made. The valid list beside it must remain
             // unmarked and must not stay held when the other one cannot be read.
             host_.lists = {QStringLiteral("Friends"), QStringLiteral("Deleted")};
         },
         QStringLiteral("GetToList()|Error ")},
    };
    for (const auto& c : cases) {
        // Everything an earlier case may have changed is put back before arrange() runs. The order
        // matters: a reset after arrange() would undo the fault and the broadcast would succeed.
        resetSettings();
        host_.lists = {QStringLiteral("Friends")};
        host_.attachments.clear();
        host_.busyCalls.clear();
        fakes_.ui.clear();
        c.arrange();
        {
            // The broadcast is destroyed before the checks, so they look at what it leaves behind
            // in the window, the lists and the settings.
            Broadcast b(context());
            send(b);
        }
        const QStringList shown = boxes();
        // This has to stop the test, as the next check reads shown[0], which does not exist when
        // no box came up.
        ASSERT_EQ(shown.size(), 1u) << c.name << ": " << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(c.box)) << c.name << ": " << shown[0].toStdString();
        EXPECT_EQ(fakes_.ui.beeps(), 1) << c.name;
        EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default) << c.name;
        EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty()) << c.name;
        // The count runs over the whole test and must still be 0 after each case. That includes
        // the message refused with 451 after its data, which does not count as taken.
        EXPECT_EQ(server_->transactionCount(), 0) << c.name;
        // Some failures may come before the host is told of any work, so no call at all is
        // accepted; but once it was told busy, the last call must release it.
        EXPECT_TRUE(host_.busyCalls.empty() || !host_.busyCalls.back()) << c.name;
        EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 0) << c.name;
        EXPECT_FALSE(database::AnyListHeld(*dbs_)) << c.name;
    }
}

// The box after a broadcast says how many the server took and, when it
// refused some, how many for good and for now, with the first few
// addresses and its reply; reaching nobody is a warning.
TEST_F(BroadcastTest, TheFinalBoxSaysWhatWasSentAndWhatWasRefused) {
    // The %1 is filled in with the address for each expected line, since the server repeats the
    // address inside its reply.
    const QString unknown =
        QStringLiteral(": 550 5.1.1 <%1>: Recipient address rejected: User unknown");
    const struct {
        const char* name;
        QStringList members;
        QString text;
        Icon icon;
    } cases[] = {
        {"all taken",
         {QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net")},
         QStringLiteral("Sent \"News\" to 2 recipients"),
         Icon::Information},
        {"some refused",
         {QStringLiteral("ann@example.net"), QStringLiteral("refuse-a@example.net"),
          QStringLiteral("tempfail-b@example.net")},
         QStringLiteral("Sent \"News\" to 1 of 3 recipients.\n\nRefused for good (1):\n"
                        "refuse-a@example.net") +
             unknown.arg(QStringLiteral("refuse-a@example.net")) +
             QStringLiteral("\n\nRefused for now, try again later (1):\ntempfail-b@example.net: "
                            "451 4.3.0 <tempfail-b@example.net>: Temporary failure, try again "
                            "later"),
         Icon::Information},
        {"everyone refused", Numbered("refuse%1@example.net", 7),
         QStringLiteral("\"News\" reached no one: the server refused all 7 recipients.\n\n"
                        "Refused for good (7):\n") +
             [&] {
                 // Seven addresses are refused but the box lists the first five, refuse0 to
                 // refuse4, and sums up the rest as "... and 2 more".
                 QStringList lines;
                 for (int i = 0; i < 5; ++i) {
                     const QString a = QStringLiteral("refuse%1@example.net").arg(i);
                     lines << a + unknown.arg(a);
                 }
                 return lines.join(u'\n');
             }() +
             QStringLiteral("\n... and 2 more"),
         Icon::Exclamation},
    };
    for (const auto& c : cases) {
        fakes_.ui.clear();
        // All cases use the same list name, so the table of the previous case has to go before
        // makeList creates it again.
        dbs_->ListDb->execute(QStringLiteral("DROP TABLE IF EXISTS Members"));
        makeList(QStringLiteral("Members"), c.members);
        host_.lists = {QStringLiteral("Members")};
        Broadcast b(context());
        b.SendCurrentMessage();
        // The one refused for now is tried again three times, a minute apart.
        ASSERT_TRUE(throughWaits([&] { return !b.IsBusy(); })) << c.name;
        ASSERT_EQ(fakes_.ui.boxes().size(), 1u) << c.name;
        EXPECT_EQ(fakes_.ui.boxes()[0].text, c.text) << c.name;
        EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("Kestrom Send")) << c.name;
        EXPECT_EQ(fakes_.ui.boxes()[0].icon, c.icon) << c.name;
    }
}

// No answer: the connection is given up on the 16th tick of the
// watchdog; a second broadcast right after gets its own sixteen.
TEST_F(BroadcastTest, NoAnswerTimesOutOnTheSixteenthTick) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    host_.lists = {QStringLiteral("Friends")};
    ScriptedPeer silent(Silent());
    usePort(silent.port());
    // One Broadcast serves both runs on purpose of the check: ticks left over from the first run
    // would make the second one give up too early.
    Broadcast b(context());
    for (int run = 0; run < 2; ++run) {
        fakes_.ui.clear();
        b.SendCurrentMessage();
        // The peer's connection count includes earlier runs, so run + 1 means that this run's
        // connection has arrived. Firing the timer before that would not test the wait for an
        // answer.
        ASSERT_TRUE(WaitUntil([&] { return silent.connections() == run + 1; }));
        // Fifteen ticks must change nothing. The next single tick ends the broadcast within the
        // call itself, so the checks after it need no wait.
        timers_.fire(QStringLiteral("tmrNet"), 15);
        EXPECT_TRUE(b.IsBusy());
        EXPECT_TRUE(boxes().isEmpty());
        timers_.fire(QStringLiteral("tmrNet"));
        EXPECT_FALSE(b.IsBusy());
        EXPECT_EQ(boxes(), QStringList({QStringLiteral("Connection timed out|") +
                                        ConnectionTimedOutMessage()}));
        // The watchdog must be stopped along with the connection, or it would go on ticking with
        // no broadcast to watch.
        EXPECT_FALSE(timers_.anyActive(QStringLiteral("tmrNet")));
    }
    EXPECT_EQ(silent.connections(), 2);
    EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default);
}

// Cancel, Escape and the close box stop the broadcast: while it waits for
// the server nothing is said; once the server has taken a transaction, the
// box says how many it took, and they stay marked.
TEST_F(BroadcastTest, TheProgressWindowStopsTheBroadcast) {
    // More than one transaction's worth: 100 go out in the first and 50 remain, so a stop in
    // between leaves both accepted and unreached recipients to check.
    const QStringList members = Numbered("m%1@example.net", 150);
    makeList(QStringLiteral("Friends"), members);
    host_.lists = {QStringLiteral("Friends")};
    ScriptedPeer silent(Silent());
    ScriptedPeer stalls(OneTransactionThen(true));
    const std::pair<const char*, std::function<void(QDialog&)>> ways[] = {
        {"Cancel", [](QDialog& w) { kestrom::test::Click(w, QStringLiteral("cmdCancel")); }},
        {"Escape", [](QDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](QDialog& w) { w.close(); }},
    };
    for (const auto& [way, stop] : ways) {
        for (const bool afterFirst : {false, true}) {
            const std::string what = std::string(way) + (afterFirst ? " after the first" : "");
            // The six rounds share one list. Without clearing the marks, the rounds that expect an
            // unmarked list would find those of an earlier round.
            dbs_->ListDb->execute(QStringLiteral("UPDATE Friends SET email_sent = 0"));
            fakes_.ui.clear();
            host_.busyCalls.clear();
            usePort(afterFirst ? stalls.port() : silent.port());
            Broadcast b(context());
            b.SendCurrentMessage();
            QDialog* window = progressWindow();
            ASSERT_NE(window, nullptr) << what;
            // The stop has to hit a known state: either a first transaction already accepted, or a
            // connection on which the watchdog runs while no answer has come.
            if (afterFirst) {
                ASSERT_TRUE(WaitUntil([&] { return sendingShare(*window) > 0; })) << what;
            } else {
                ASSERT_TRUE(WaitUntil([&] { return timers_.anyActive(QStringLiteral("tmrNet")); }))
                    << what;
            }
            stop(*window);
            // The stop takes effect at once, within the click, key press or close. The window may
            // go a little later, which is why its end is waited for.
            EXPECT_FALSE(b.IsBusy()) << what;
            ASSERT_TRUE(WaitUntil([&] { return progressWindow() == nullptr; })) << what;
            EXPECT_EQ(host_.busyCalls, (std::vector<bool>{true, false})) << what;
            EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default) << what;
            EXPECT_FALSE(database::AnyListHeld(*dbs_)) << what;
            if (afterFirst) {
                EXPECT_EQ(boxes(), QStringList({QStringLiteral(
                                       "Kestrom Send|The broadcast of \"News\" was stopped. The "
                                       "server had accepted 100 of 150 recipients; they are "
                                       "marked as sent.")}))
                    << what;
                EXPECT_EQ(addresses(QStringLiteral("Friends"), true), members.mid(0, 100)) << what;
                // The property is not reset between the rounds, yet 100 is expected after each of
                // them, so the count must not add up from one broadcast to the next.
                EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 100) << what;
            } else {
                EXPECT_TRUE(boxes().isEmpty()) << what << boxes().join(u'\n').toStdString();
                EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty()) << what;
            }
        }
    }
}

// The main window's own stop (it closes) says nothing, whatever was sent.
TEST_F(BroadcastTest, CancelFromTheMainWindowSaysNothing) {
    makeList(QStringLiteral("Friends"), Numbered("m%1@example.net", 150));
    host_.lists = {QStringLiteral("Friends")};
    ScriptedPeer stalls(OneTransactionThen(true));
    usePort(stalls.port());
    Broadcast b(context());
    ASSERT_NE(startUntilTheServerTookSome(b), nullptr);
    // The state is the same as when the user stops after the first transaction, but the call comes
    // from the program. The box is left out while the marks, the count and the release of the
    // lists stay the same.
    b.Cancel();
    EXPECT_FALSE(b.IsBusy());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 100);
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
}

// 452 after 30 recipients of each transaction: everybody still gets the
// message once, and everybody is marked and counted.
TEST_F(BroadcastTest, AServerLimitOnRecipientsLosesNobody) {
    const QStringList a = Numbered("a%1@example.net", 130);
    const QStringList b2 = Numbered("b%1@example.net", 70);
    makeList(QStringLiteral("Alpha"), a);
    makeList(QStringLiteral("Beta"), b2);
    host_.lists = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    // The sender address selects the test server's behaviour, here the limit of 30 recipients.
    setSmtp("FromAddr", QStringLiteral("limit30@example.org"));
    Broadcast b(context());
    send(b);
    EXPECT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 200 recipients")}));
    // A recipient answered with 452 is not refused but has to be offered again in a later
    // transaction. Comparing the full lists shows that none is lost, none comes twice and the
    // order is kept across both lists.
    EXPECT_EQ(received(), a + b2);
    EXPECT_EQ(addresses(QStringLiteral("Alpha"), true), a);
    EXPECT_EQ(addresses(QStringLiteral("Beta"), true), b2);
}

// Counts are 32-bit: more than 32,767 recipients is no overflow.
TEST_F(BroadcastTest, MoreThan32767RecipientsAreCountedAndMarked) {
    database::CreateMailListTable(*dbs_->ListDb, QStringLiteral("Many"));
    // The recursion starts at 1 and adds rows as long as i is below 32800, so the last row is
    // 32800 and exactly that many members are inserted by one statement.
    dbs_->ListDb->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32800) "
        "INSERT INTO Many (email_address) SELECT 'm' || i || '@example.net' FROM n"));
    // The table was filled without makeList, so its properties are set up here; lp_sent is read
    // from them at the end.
    database::SetProperties(*dbs_, fakes_.ui, fakes_.clock, QStringLiteral("Many"));
    host_.lists = {QStringLiteral("Many")};
    Broadcast b(context());
    send(b);
    EXPECT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 32800 recipients")}));
    // 32,800 recipients at 100 for each transaction.
    EXPECT_EQ(server_->transactionCount(), 328);
    // A sent member carries -1 in email_sent, not 1; an unsent one has 0.
    EXPECT_EQ(
        dbs_->ListDb->scalar(QStringLiteral("SELECT count(*) FROM Many WHERE email_sent = -1"))
            .toInt(),
        32800);
    EXPECT_EQ(property(QStringLiteral("Many"), "lp_sent").toInt(), 32800);
}

// While one broadcast runs, another does not start.
TEST_F(BroadcastTest, OneBroadcastAtATime) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    host_.lists = {QStringLiteral("Friends")};
    Broadcast b(context());
    b.SendCurrentMessage();
    EXPECT_TRUE(b.IsBusy());
    // The second call is ignored silently: one transaction and one box in total show that it
    // neither queued another broadcast nor reported an error.
    b.SendCurrentMessage();
    ASSERT_TRUE(WaitUntil([&] { return !b.IsBusy(); }));
    EXPECT_EQ(server_->transactionCount(), 1);
    EXPECT_EQ(boxes().size(), 1u);
}

// With a limit of two a minute, the window says how long the broadcast
// waits and when it should end, the bar keeps its place across the waits,
// and the end is as always.
TEST_F(BroadcastTest, TheProgressWindowSaysHowLongItWaitsAndWhenItShouldEnd) {
    makeList(QStringLiteral("Friends"), Numbered("m%1@example.net", 5));
    host_.lists = {QStringLiteral("Friends")};
    config::SendLimits limits;
    // Five recipients at two a minute go out as 2, 2 and 1, at 9:30, 9:31 and 9:32. Hence the
    // expected end at 9:32 and a first wait of one minute.
    limits.perMinute = 2;
    ASSERT_EQ(config::PutSendLimits(*store_, limits), 0);
    Broadcast b(context());
    b.SendCurrentMessage();
    QDialog* window = progressWindow();
    ASSERT_NE(window, nullptr);
    auto* bar = Find<QProgressBar>(*window, QStringLiteral("pbSend"));
    std::vector<int> bars;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { bars.push_back(v); });
    ASSERT_TRUE(WaitUntil([&] { return timers_.anyActive(QStringLiteral("tmrPace")); }));
    const QString end =
        QLocale().toString(QDateTime(QDate(2026, 12, 22), QTime(9, 32)), QLocale::ShortFormat);
    EXPECT_EQ(Find<QLabel>(*window, QStringLiteral("vseSend"))->text(),
              QStringLiteral("Waiting for the sending limits of 127.0.0.1: 1:00 left.\n"
                             "Expected end: ") +
                  end + u'.');
    EXPECT_FALSE(Find<QLabel>(*window, QStringLiteral("anim1"))->isVisible());
    // Two of five are accepted, which is 40 percent, and the bar keeps that value during the wait.
    EXPECT_EQ(bar->value(), 40);
    // The clock is moved before the timer fires, because a single tick has to take 30 seconds off
    // the display: the time left follows the clock, not the number of ticks.
    advance(30);
    timers_.fire(QStringLiteral("tmrPace"));
    EXPECT_TRUE(Find<QLabel>(*window, QStringLiteral("vseSend"))
                    ->text()
                    .startsWith(QStringLiteral("Waiting for the sending limits of 127.0.0.1: 0:30 "
                                               "left.")));
    ASSERT_TRUE(throughWaits([&] { return !b.IsBusy(); }));
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 5 recipients")}));
    // From the start of the sending on (the lists' reading has its own).
    const auto sending = std::find(bars.begin(), bars.end(), 0);
    // The steps are 2, 4 and 5 of 5 recipients. A wait that reset the bar or moved it would show
    // up as an extra value in between.
    EXPECT_EQ(std::vector<int>(sending, bars.end()), (std::vector<int>{0, 40, 80, 100}));
    EXPECT_EQ(received(), Numbered("m%1@example.net", 5));
}

// A broadcast stopped with a transaction in flight is resumed with its
// window and its box: the journal's message name, those in doubt sent again
// when asked.
TEST_F(BroadcastTest, AStoppedBroadcastIsResumedWithItsWindowAndBox) {
    makeList(QStringLiteral("Friends"), Numbered("m%1@example.net", 25));
    host_.lists = {QStringLiteral("Friends")};
    config::SendLimits limits;
    // 25 recipients then make transactions of 10, 10 and 5. The peer takes the first and stalls,
    // which leaves 15 that are in doubt or not yet tried.
    limits.perTransaction = 10;
    ASSERT_EQ(config::PutSendLimits(*store_, limits), 0);
    ScriptedPeer stalls(OneTransactionThen(true));
    usePort(stalls.port());
    Broadcast b(context());
    QDialog* window = startUntilTheServerTookSome(b);
    ASSERT_NE(window, nullptr);
    kestrom::test::Click(*window, QStringLiteral("cmdCancel"));
    ASSERT_FALSE(b.IsBusy());
    const std::vector<JournalEntry> left = UnfinishedBroadcasts(*dbs_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].counts.accepted, 10);

    fakes_.ui.clear();
    usePlain();
    // The host now shows a different message. The box must still say "News", which proves that the
    // resumed broadcast takes its name from the journal and not from the window.
    host_.name = QStringLiteral("Another message");
    b.ResumeBroadcast(left[0].id, true);
    EXPECT_TRUE(b.IsBusy());
    ASSERT_NE(progressWindow(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !b.IsBusy() && progressWindow() == nullptr; }));
    EXPECT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 15 recipients")}));
    // The first ten went to the scripted peer before the stop, so the regular server sees the
    // other 15 and nobody is sent to again after being accepted.
    EXPECT_EQ(received(), Numbered("m%1@example.net", 25).mid(10));
    EXPECT_TRUE(UnfinishedBroadcasts(*dbs_).empty());
    EXPECT_EQ(addresses(QStringLiteral("Friends"), true).size(), 25);
}

// Builds the window directly on a run that is not started, so its first state can be checked
// without a server. The spaces around the list name must be gone from the text it shows.
TEST_F(BroadcastTest, TheProgressWindowCarriesItsControlsAndTheAnimation) {
    BroadcastRun run(*dbs_, fakes_.clock, sendRun());
    frmSend window(&host_.window, run, QStringLiteral(" Friends "));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Send"));
    EXPECT_EQ(Find<QLabel>(window, QStringLiteral("vseSend"))->text(),
              QStringLiteral("Adding recipients from Mail List Friends.  Please wait..."));
    EXPECT_NE(Find<QLabel>(window, QStringLiteral("lblSend")), nullptr);
    EXPECT_EQ(Find<QPushButton>(window, QStringLiteral("cmdCancel"))->text(),
              QStringLiteral("Cancel"));
    EXPECT_EQ(Find<QProgressBar>(window, QStringLiteral("pbSend"))->maximum(), 100);
    auto* animation = Find<QLabel>(window, QStringLiteral("anim1"));
    // The window itself is not shown here, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the label would appear with its window, and so proves that it
    // starts hidden.
    EXPECT_FALSE(animation->isVisibleTo(&window));
    // Stops the test when no animation was set, as the two checks below go through this pointer.
    ASSERT_NE(animation->movie(), nullptr);
    EXPECT_TRUE(animation->movie()->isValid());
    EXPECT_EQ(animation->movie()->frameCount(), 8);
}

}  // namespace
}  // namespace kestrom::mail::test
