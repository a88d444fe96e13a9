// The broadcast from the click to the server and back: what the server
// received, what is marked sent, what the user is shown.
#include "mail/broadcast.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QSet>
#include <QTimer>

#include "mail/send_window.h"
#include "platform/error_catalogue.h"
#include "tests/mail/send_fixture.h"
#include "tests/servers/scripted_peer.h"

namespace kestrom::mail::test {
namespace {

using servers::PeerConnection;
using servers::ScriptedPeer;

class BroadcastTest : public SendFixture {
protected:
    // Starts the broadcast and waits for its end: the box it shows and the
    // end of SendBusy after frmSend's pause.
    int send(Broadcast& b) {
        const int result = b.SendCurrentMessage();
        EXPECT_TRUE(WaitUntil([&] { return !state_.SendBusy && !b.sendWindow; }))
            << boxes().join(u'\n').toStdString();
        return result;
    }

    QStringList received() const {
        QStringList all;
        for (const auto& t : server_->transactions()) all += t.recipients;
        return all;
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = folder_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

// A newcomer's broadcast: three lists, two attachments, a server with
// STARTTLS and a password; the progress shows; exactly the accepted
// addresses are marked sent and counted.
TEST_F(BroadcastTest, ThreeListsWithTwoAttachmentsThroughASecureServer) {
    config::ServerConnection c;
    c.port = server_->startTlsPort();
    c.security = config::Security::StartTls;
    c.user = servers::SmtpServer::kUser;
    c.password = servers::SmtpServer::kPassword;
    ASSERT_EQ(config::PutServerConnection(*store_, config::Server::Smtp, c), 0);
    ASSERT_EQ(config::PutTrustedCertificates(*store_, server_->certificate()), 0);
    ASSERT_EQ(config::PutRemoveRequestsAddress(*store_, QStringLiteral("remove@example.org")), 0);
    setSmtp("SmtpHost", QStringLiteral("localhost"));
    setSmtp("FromName", QStringLiteral("Smith, John"));
    setSmtp("ReplyTo", QStringLiteral("replies@example.org"));
    setSmtp("Organization", QStringLiteral("Straße Club"));
    setSmtp("MsgHeader", QStringLiteral("Top line"));
    setSmtp("MsgFooter", QStringLiteral("Bottom line"));

    QStringList friends, clients, others;
    for (int i = 0; i < 120; ++i) friends << QStringLiteral("friend%1@example.net").arg(i);
    friends.insert(3, QStringLiteral("refuse-me@example.net"));
    for (int i = 0; i < 30; ++i) clients << QStringLiteral("client%1@example.net").arg(i);
    clients << QStringLiteral("friend7@example.net");
    others << QStringLiteral("Gone@Example.net") << QStringLiteral("other@example.net");
    makeList(QStringLiteral("Friends"), friends);
    makeList(QStringLiteral("Clients"), clients);
    makeList(QStringLiteral("Others"), others);
    addRemoveRequest(QStringLiteral("gone@example.net"));

    QByteArray binary;
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
    const QString report = file(QStringLiteral("Report.BIN"), binary);
    const QString empty = file(QStringLiteral("Empty.txt"), {});
    host_.lists = {QStringLiteral("Friends"), QStringLiteral("Clients"), QStringLiteral("Others")};
    host_.subjectText = QStringLiteral("  Grüße aus Köln  ");
    const QString longLine(1200, u'w');
    host_.bodyText = QStringLiteral("Hello\n.starts with a dot\n..two\n.\n") + longLine + u'\n';
    host_.attachments = report + u',' + empty;

    Broadcast b(context());
    bool sawAnimation = false;
    int lastBar = -1;
    QObject::connect(b.mitMail, &net::MailTransport::Accepted, [&] {
        if (b.sendWindow) {
            sawAnimation = sawAnimation || b.sendWindow->anim1->isVisible();
            lastBar = b.sendWindow->pbSend->value();
        }
    });
    ASSERT_EQ(send(b), 0);

    ASSERT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 152 recipients")}));
    EXPECT_EQ(fakes_.ui.boxes()[0].icon, Icon::Information);
    EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default);
    EXPECT_EQ(host_.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_GE(host_.refreshed, 1);
    EXPECT_TRUE(sawAnimation);
    EXPECT_EQ(lastBar, 99);  // 152 of the 153 handed over were accepted

    const auto transactions = server_->transactions();
    ASSERT_EQ(transactions.size(), 2u);
    QStringList expected = friends + clients + QStringList{QStringLiteral("other@example.net")};
    expected.removeAll(QStringLiteral("refuse-me@example.net"));
    EXPECT_EQ(received(), expected);
    EXPECT_EQ(transactions[0].recipients.size(), 99);  // 100 given, one refused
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
    EXPECT_EQ(t.header(QStringLiteral("X-Mailer")), QStringLiteral("34200") + kMailerTag);
    EXPECT_TRUE(t.header(QStringLiteral("Message-ID"))
                    .startsWith(QStringLiteral("<202612223420")));  // 9:30 on 22 Dec 2026
    EXPECT_TRUE(t.header(QStringLiteral("Message-ID")).endsWith(QStringLiteral("@example.org>")));
    EXPECT_FALSE(t.header(QStringLiteral("Date")).isEmpty());
    EXPECT_FALSE(t.data.contains("friend1@"));  // recipients are in the envelope only
    EXPECT_FALSE(t.data.contains("\n\n")) << "bare line feeds on the wire";

    EXPECT_EQ(t.text(), QStringLiteral("Top line\n\n\nHello\n.starts with a dot\n..two\n.\n") +
                            longLine + QStringLiteral("\n\n\nBottom line"));
    const QJsonArray parts = t.message.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(parts.size(), 2);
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

    QStringList friendsSent = friends;
    friendsSent.removeAll(QStringLiteral("refuse-me@example.net"));
    EXPECT_EQ(addresses(QStringLiteral("Friends"), true), friendsSent);
    EXPECT_EQ(addresses(QStringLiteral("Clients"), true), clients);
    EXPECT_EQ(addresses(QStringLiteral("Others"), true),
              QStringList({QStringLiteral("other@example.net")}));
    EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 121);
    EXPECT_EQ(property(QStringLiteral("Others"), "lp_sent").toInt(), 2);
    EXPECT_EQ(property(QStringLiteral("Clients"), "lp_modified").toString(),
              QStringLiteral("2026-12-22"));
}

// A large attachment goes out streamed; a line break pasted into the
// subject stays inside the subject.
TEST_F(BroadcastTest, ALargeAttachmentAndAPastedLineBreakArriveIntact) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    host_.lists = {QStringLiteral("Friends")};
    host_.subjectText = QStringLiteral("Offer\r\nBcc: victim@example.net");
    QByteArray chunk(1 << 20, '\0');
    for (int i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 31 + i / 7) % 256);
    const QString large = folder_.filePath(QStringLiteral("Big.Video"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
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
    ASSERT_EQ(send(b), 0);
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
    EXPECT_EQ(part.value(QStringLiteral("size")).toInt(), 50 << 20);
    EXPECT_EQ(part.value(QStringLiteral("sha256")).toString().toLatin1(), hash.result().toHex());
}

// What ends a broadcast before or while it talks to the server: the Part's
// message, the pointer normal, nothing marked that the server did not take.
TEST_F(BroadcastTest, FailuresShowTheirMessageAndMarkNothing) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net")});
    makeList(QStringLiteral("Empty"), {});
    ScriptedPeer closes([](PeerConnection& c, int) {
        c.send("220 peer ESMTP\r\n");
        c.drop();
    });
    ScriptedPeer drops([](PeerConnection& c, int) {
        c.send("220 peer ESMTP\r\n");
        for (;;) {
            const QByteArray line = c.readLine();
            if (line.isNull()) return;
            if (line == "DATA") {
                c.send("354 go ahead\r\n");
                c.readLine();
                c.drop();
                return;
            }
            c.send("250 OK\r\n");
        }
    });
    const QString mailSendError = QStringLiteral("Mail Send Error|Error ");
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString box;  // the start of the last box
        int result;
    } cases[] = {
        {"no server name", [&] { setSmtp("SmtpHost", QStringLiteral("  ")); },
         QStringLiteral("Send|") + NoServerMessage(), 0},
        {"no sender address", [&] { setSmtp("FromAddr", QString()); },
         QStringLiteral("Send|") + NoSenderMessage(), 0},
        {"unknown host", [&] { setSmtp("SmtpHost", QStringLiteral("no-such-host.invalid")); },
         QStringLiteral("Send|") + HostMessage(QStringLiteral("no-such-host.invalid")), 0},
        {"refused login",
         [&] {
             config::ServerConnection c;
             c.port = server_->tlsPort();
             c.security = config::Security::Tls;
             c.user = servers::SmtpServer::kUser;
             c.password = QStringLiteral("wrong");
             config::PutServerConnection(*store_, config::Server::Smtp, c);
             config::PutTrustedCertificates(*store_, server_->certificate());
             setSmtp("SmtpHost", QStringLiteral("localhost"));
         },
         mailSendError + QStringLiteral("535:"), 0},
        {"refused sender", [&] { setSmtp("FromAddr", QStringLiteral("refused@example.org")); },
         mailSendError + QStringLiteral("550:"), 0},
        {"refused after the data",
         [&] { setSmtp("FromAddr", QStringLiteral("deferdata@example.org")); },
         mailSendError + QStringLiteral("451:"), 0},
        {"closes after the greeting", [&] { usePort(closes.port()); },
         mailSendError + QStringLiteral("10054:"), 0},
        {"dropped in the data", [&] { usePort(drops.port()); },
         mailSendError + QStringLiteral("10054:"), 0},
        {"missing attachment",
         [&] { host_.attachments = folder_.filePath(QStringLiteral("Missing.doc")); },
         QStringLiteral("Send|Error 53: File not found: ") +
             folder_.filePath(QStringLiteral("Missing.doc")),
         err::FileMissing},
        {"no recipients", [&] { host_.lists = {QStringLiteral("Empty")}; },
         QStringLiteral("Send|There are no recipients"), 0},
        {"a list deleted meanwhile",
         [&] {
             host_.lists = {QStringLiteral("Friends"), QStringLiteral("Deleted")};
         },
         QStringLiteral("Send|Error "), err::EngineError},
    };
    for (const auto& c : cases) {
        resetSettings();
        host_.lists = {QStringLiteral("Friends")};
        host_.attachments.clear();
        host_.busyCalls.clear();
        fakes_.ui.clear();
        c.arrange();
        {
            Broadcast b(context());
            const int result = send(b);
            if (c.result == err::EngineError) {
                EXPECT_NE(result, 0) << c.name;
            } else {
                EXPECT_EQ(result, c.result) << c.name;
            }
        }
        const QStringList shown = boxes();
        ASSERT_FALSE(shown.isEmpty()) << c.name;
        EXPECT_TRUE(shown.back().startsWith(c.box))
            << c.name << ": " << shown.join(u'\n').toStdString();
        EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default) << c.name;
        EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty()) << c.name;
        EXPECT_EQ(server_->transactionCount(), 0) << c.name;
        EXPECT_EQ(host_.busyCalls.back(), false) << c.name;
        EXPECT_EQ(property(QStringLiteral("Friends"), "lp_sent").toInt(), 0) << c.name;
    }
}

// No answer: the timeout comes on the 16th tick, its timer stops before the
// box, the pending connection is dropped, and a second broadcast right
// after gets its own time.
TEST_F(BroadcastTest, NoAnswerTimesOutOnceAndALateAnswerSendsNothing) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    host_.lists = {QStringLiteral("Friends")};
    ScriptedPeer silent([](PeerConnection& c, int) { c.readLine(1500); });
    usePort(silent.port());
    netInterval_ = 10;
    Broadcast b(context());
    int boxesAtTimeout = -1;
    for (int run = 0; run < 2; ++run) {
        fakes_.ui.clear();
        send(b);
        EXPECT_EQ(b.NetTicks, 15);
        EXPECT_FALSE(b.tmrNet->isActive());
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0],
                  QStringLiteral("Connection timed out|") + ConnectionTimedOutMessage());
        boxesAtTimeout = static_cast<int>(fakes_.ui.boxes().size());
        QTest::qWait(200);
        EXPECT_EQ(static_cast<int>(fakes_.ui.boxes().size()), boxesAtTimeout);
    }
    EXPECT_EQ(silent.connections(), 2);
    EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default);
}

// Closing the progress window ends the broadcast at once.
TEST_F(BroadcastTest, ClosingTheProgressWindowEndsTheBroadcast) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    host_.lists = {QStringLiteral("Friends")};
    ScriptedPeer silent([](PeerConnection& c, int) { c.readLine(3000); });
    usePort(silent.port());
    Broadcast b(context());
    ASSERT_EQ(b.SendCurrentMessage(), 0);
    ASSERT_TRUE(b.sendWindow);
    b.sendWindow->close();
    ASSERT_TRUE(WaitUntil([&] { return !state_.SendBusy && !b.sendWindow; }));
    EXPECT_FALSE(b.tmrNet->isActive());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default);
    EXPECT_EQ(host_.busyCalls, (std::vector<bool>{true, false}));
}

// 452 after 30 recipients of each transaction: everybody still gets the
// message once, and everybody is marked and counted.
TEST_F(BroadcastTest, AServerLimitOnRecipientsLosesNobody) {
    QStringList a, b2;
    for (int i = 0; i < 130; ++i) a << QStringLiteral("a%1@example.net").arg(i);
    for (int i = 0; i < 70; ++i) b2 << QStringLiteral("b%1@example.net").arg(i);
    makeList(QStringLiteral("Alpha"), a);
    makeList(QStringLiteral("Beta"), b2);
    host_.lists = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    setSmtp("FromAddr", QStringLiteral("limit30@example.org"));
    Broadcast b(context());
    ASSERT_EQ(send(b), 0);
    EXPECT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 200 recipients")}));
    EXPECT_EQ(received(), a + b2);
    EXPECT_EQ(addresses(QStringLiteral("Alpha"), true), a);
    EXPECT_EQ(addresses(QStringLiteral("Beta"), true), b2);
}

// Counts are 32-bit: more than 32,767 recipients is no overflow.
TEST_F(BroadcastTest, MoreThan32767RecipientsAreCountedAndMarked) {
    database::CreateMailListTable(*dbs_->ListDb, QStringLiteral("Many"));
    dbs_->ListDb->execute(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32800) "
        "INSERT INTO Many (email_address) SELECT 'm' || i || '@example.net' FROM n"));
    database::SetProperties(*dbs_, fakes_.ui, fakes_.clock, QStringLiteral("Many"));
    host_.lists = {QStringLiteral("Many")};
    Broadcast b(context());
    ASSERT_EQ(send(b), 0);
    EXPECT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to 32800 recipients")}));
    EXPECT_EQ(server_->transactionCount(), 328);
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
    ASSERT_EQ(b.SendCurrentMessage(), 0);
    EXPECT_TRUE(state_.SendBusy);
    EXPECT_EQ(b.SendCurrentMessage(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !state_.SendBusy; }));
    EXPECT_EQ(server_->transactionCount(), 1);
    EXPECT_EQ(boxes().size(), 1u);
}

TEST_F(BroadcastTest, TheProgressWindowCarriesItsControlsAndTheAnimation) {
    frmSend window(&host_.window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Send"));
    for (const char* name : {"vseSend", "lblSend", "pbSend", "anim1"}) {
        EXPECT_NE(window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_FALSE(window.anim1->isVisibleTo(&window));
    ASSERT_NE(window.anim1->movie(), nullptr);
    EXPECT_TRUE(window.anim1->movie()->isValid());
    EXPECT_EQ(window.anim1->movie()->frameCount(), 8);
    EXPECT_EQ(window.pbSend->maximum(), 100);
}

}  // namespace
}  // namespace kestrom::mail::test
