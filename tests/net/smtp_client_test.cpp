// The SMTP role of the mail transport against a scripted server on the
// in-process stream, for what a real server does not do on demand:
// pipelined groups refused or cut, replies in pieces or all at once, BDAT,
// replies that never end, silence.
#include <gtest/gtest.h>

#include <QMessageAuthenticationCode>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>

#include "net/mail_client.h"
#include "net/net_errors.h"
#include "platform/error_catalogue.h"
#include "tests/net/transport_recorder.h"
#include "tests/servers/scripted_stream.h"

namespace kestrom::net::test {
namespace {

namespace servers = kestrom::test::servers;

using servers::ScriptedServer;
using servers::ScriptedStream;
using Kind = TransportRecorder::Event::Kind;

const QByteArray kScriptedMessage = "Subject: Hi\r\n\r\n.dot line\r\nend\r\n";

// An SMTP server of the script: it greets, names its extensions, takes
// every envelope and message, and keeps each message as it arrived. The
// test's own answer to a line comes first.
class SmtpPeer {
public:
    QByteArrayList extensions = {"PIPELINING"};
    // Replies of a group are held until its DATA or BDAT, then sent at once
    // (a client that waits for each reply would wait for ever).
    bool gather = false;
    // Every reply is cut into pieces of this many bytes; 0: whole.
    qsizetype pieces = 0;
    // True when it answered the line itself.
    std::function<bool(SmtpPeer&, ScriptedStream&, const QByteArray& line)> answer;
    // True when it answered the end of a message itself (else "250 queued").
    std::function<bool(SmtpPeer&, ScriptedStream&)> messageEnd;

    std::vector<QByteArray> messages;  // dot-stuffing undone
    int mails = 0;                     // MAIL commands seen

    void say(ScriptedStream& s, const QByteArray& bytes) {
        held_ += bytes;
        if (!holding_) flush(s);
    }
    void flush(ScriptedStream& s) {
        if (held_.isEmpty()) return;
        if (pieces > 0) {
            s.replyInPieces(held_, pieces);
        } else {
            s.reply(held_);
        }
        held_.clear();
    }

    ScriptedServer::Script script() {
        return [this](ScriptedStream& s, const QByteArray& line) { take(s, line); };
    }

private:
    void take(ScriptedStream& s, const QByteArray& line) {
        if (bdatLeft_ > 0) {
            message_ += line + "\r\n";
            bdatLeft_ -= line.size() + 2;
            if (bdatLeft_ > 0) return;
            return endMessage(s);
        }
        if (inData_) {
            if (line != ".") {
                message_ += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
                return;
            }
            inData_ = false;
            return endMessage(s);
        }
        if (line.startsWith("MAIL")) ++mails;
        holding_ = gather && (line.startsWith("MAIL") || line.startsWith("RCPT") || line == "RSET");
        if (answer && answer(*this, s, line)) return;
        if (line.isNull()) return say(s, "220 peer ESMTP\r\n");
        if (line.startsWith("EHLO")) {
            QByteArray reply = "250-peer\r\n";
            for (const QByteArray& e : extensions) reply += "250-" + e + "\r\n";
            return say(s, reply + "250 HELP\r\n");
        }
        if (line == "DATA") {
            say(s, "354 go ahead\r\n");
            inData_ = true;
            return flush(s);
        }
        if (line.startsWith("BDAT")) {
            bdatLeft_ = line.split(' ').value(1).toLongLong();
            if (bdatLeft_ == 0) endMessage(s);
            return;
        }
        if (line == "QUIT") {
            say(s, "221 bye\r\n");
            flush(s);
            return s.drop();
        }
        say(s, "250 OK\r\n");
    }
    void endMessage(ScriptedStream& s) {
        messages.push_back(message_);
        message_.clear();
        holding_ = false;
        if (messageEnd && messageEnd(*this, s)) return flush(s);
        say(s, "250 queued\r\n");
    }

    bool holding_ = false;
    QByteArray held_;
    bool inData_ = false;
    qint64 bdatLeft_ = 0;
    QByteArray message_;
};

class SmtpScriptedTest : public ::testing::Test {
protected:
    SmtpScriptedTest() {
        client_.setTimeouts({std::chrono::milliseconds(5000), std::chrono::milliseconds(5000)});
        EXPECT_TRUE(file_.open());
        write(kScriptedMessage);
    }

    void write(const QByteArray& message) {
        file_.resize(0);
        file_.write(message);
        file_.flush();
    }

    // Connects to the scripted server; false when the connect did not end
    // with Done.
    bool connect(ScriptedServer& server, const QString& user = {}) {
        client_.setStreams(server.streams());
        ServerSettings s;
        s.host = QStringLiteral("smtp.example.org");
        s.clientName = QStringLiteral("example.org");
        s.user = user;
        s.password = user.isEmpty() ? QString() : kPassword;
        client_.Connect(s, false);
        return recorder_.waitForEnd() && recorder_.last().kind == Kind::Done;
    }
    // Sends to the recipients; the kind of the send's end.
    Kind send(const QStringList& to, const QString& sender = QStringLiteral("ann@example.org")) {
        client_.Send({sender, to, file_.fileName()});
        if (!recorder_.waitForEnd()) return Kind::Accepted;
        return recorder_.last().kind;
    }

    static QStringList Numbered(int count, int from = 0) {
        QStringList out;
        for (int i = from; i < from + count; ++i)
            out << QStringLiteral("user%1@example.net").arg(i);
        return out;
    }
    static QList<int> Range(int from, int to) {
        QList<int> out;
        for (int i = from; i < to; ++i) out << i;
        return out;
    }

    static inline const QString kPassword = QStringLiteral("pa55-Word");
    QTemporaryFile file_;
    MailClient client_;
    TransportRecorder recorder_{client_};
};

// However the replies come — whole, a byte at a time, or a whole group's
// at once — the replies are matched to their commands in order: refusals,
// a 452 that moves recipients on, acceptances.
TEST_F(SmtpScriptedTest, PipelinedRepliesAreMatchedInOrderHoweverTheyCome) {
    const struct {
        const char* name;
        bool gather;
        qsizetype pieces;
        bool pipelining;
    } cases[] = {
        {"whole replies", false, 0, true},
        {"a byte at a time", false, 1, true},
        {"a group's replies at once", true, 0, true},
        {"lock-step, a byte at a time", false, 1, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        SmtpPeer peer;
        peer.gather = k.gather;
        peer.pieces = k.pieces;
        if (!k.pipelining) peer.extensions.clear();
        int inTransaction = 0;
        peer.answer = [&](SmtpPeer& p, ScriptedStream& s, const QByteArray& line) {
            if (line.startsWith("MAIL")) inTransaction = 0;
            if (!line.startsWith("RCPT")) return false;
            if (line.contains("refuse")) {
                p.say(s, "550 5.1.1 no such user\r\n");
            } else if (++inTransaction > 80) {
                p.say(s, "452 4.5.3 Too many recipients\r\n");
            } else {
                p.say(s, "250 OK\r\n");
            }
            return true;
        };
        ScriptedServer server(peer.script());
        ASSERT_TRUE(connect(server));
        QStringList to = Numbered(250);
        to[5] = QStringLiteral("refuse5@example.net");
        to[140] = QStringLiteral("refuse140@example.net");
        ASSERT_EQ(send(to), Kind::Done);
        // 80 of each hundred are taken, the rest go first into the next one.
        QList<int> expected = Range(0, 250);
        expected.removeAll(5);
        expected.removeAll(140);
        const QList<int> accepted = recorder_.accepted();
        EXPECT_EQ(QSet<int>(accepted.begin(), accepted.end()),
                  QSet<int>(expected.begin(), expected.end()));
        EXPECT_EQ(accepted.size(), expected.size());
        ASSERT_EQ(recorder_.refusals.size(), 2u);
        EXPECT_EQ(recorder_.refusals[0].recipient, 5);
        EXPECT_EQ(recorder_.refusals[1].recipient, 140);
        EXPECT_EQ(recorder_.refusals[1].code, 550);
        EXPECT_EQ(static_cast<int>(peer.messages.size()), peer.mails);
        for (const QByteArray& m : peer.messages) EXPECT_EQ(m, kScriptedMessage);
        EXPECT_EQ(client_.smtpConnections(), 1);
        EXPECT_EQ(recorder_.progress.back().first, recorder_.progress.back().second);
    }
}

// Faults inside a pipelined group: the MAIL refused, the connection dropped
// after some RCPT replies or before the message's reply. Nothing that the
// server did not take counts as accepted, and no message goes to a
// transaction whose MAIL was refused.
TEST_F(SmtpScriptedTest, AFaultInAGroupEndsTheSendWithOnlyWhatWasTaken) {
    const struct {
        const char* name;
        int mail;       // the transaction (from 1) the fault comes in
        QByteArray at;  // the command it comes at
        bool drop;      // else the command is refused with 550
        int number;
        int accepted;
    } cases[] = {
        {"MAIL refused", 1, "MAIL", false, 550, 0},
        {"MAIL of the second group refused", 2, "MAIL", false, 550, 100},
        {"drop after some RCPT replies", 2, "RCPT TO:<user150@example.net>", true,
         err::ConnectionReset, 100},
        {"drop before the message's reply", 2, ".", true, err::ConnectionReset, 100},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        SmtpPeer peer;
        bool faulted = false;
        peer.answer = [&](SmtpPeer& p, ScriptedStream& s, const QByteArray& line) {
            if (faulted || peer.mails != k.mail || !line.startsWith(k.at)) return false;
            faulted = true;
            if (k.drop) {
                s.drop();
            } else {
                p.say(s, "550 5.7.1 Sender address rejected\r\n");
            }
            return true;
        };
        peer.messageEnd = [&](SmtpPeer&, ScriptedStream& s) {
            if (k.at != "." || peer.messages.size() != 2) return false;
            s.drop();
            return true;
        };
        ScriptedServer server(peer.script());
        ASSERT_TRUE(connect(server));
        EXPECT_EQ(send(Numbered(250)), Kind::Error);
        EXPECT_EQ(recorder_.last().number, k.number);
        EXPECT_EQ(recorder_.accepted(), Range(0, k.accepted));
        EXPECT_EQ(recorder_.count(Kind::Error, err::RecipientRefused), 0);
        if (!k.drop) {
            // The refused group's DATA got no go-ahead, so no message followed it.
            EXPECT_EQ(static_cast<int>(peer.messages.size()), k.mail - 1);
        }
    }
}

// With CHUNKING the message goes by BDAT as it is, not dot-stuffed, in the
// group or after the replies; a transaction that takes nobody is reset
// before the next one.
TEST_F(SmtpScriptedTest, ChunkingSendsTheMessageByBdat) {
    for (bool pipelining : {true, false}) {
        SCOPED_TRACE(pipelining ? "pipelined" : "lock-step");
        recorder_.clear();
        SmtpPeer peer;
        peer.extensions = {"CHUNKING"};
        if (pipelining) peer.extensions << "PIPELINING";
        peer.answer = [&](SmtpPeer& p, ScriptedStream& s, const QByteArray& line) {
            if (line.startsWith("RCPT") && line.contains("refuse")) {
                p.say(s, "550 no\r\n");
                return true;
            }
            return false;
        };
        // A BDAT to nobody is refused.
        peer.messageEnd = [&](SmtpPeer& p, ScriptedStream& s) {
            if (peer.mails != 2) return false;
            p.say(s, "554 no valid recipients\r\n");
            return true;
        };
        ScriptedServer server(peer.script());
        ASSERT_TRUE(connect(server));
        QStringList to = Numbered(100);
        to += Numbered(100, 0).replaceInStrings(QStringLiteral("user"), QStringLiteral("refuse"));
        to += Numbered(50, 200);
        ASSERT_EQ(send(to), Kind::Done);
        EXPECT_EQ(recorder_.accepted(), Range(0, 100) + Range(200, 250));
        EXPECT_EQ(recorder_.count(Kind::Error, err::RecipientRefused), 100);
        const QByteArrayList received = server.received();
        EXPECT_FALSE(received.contains("DATA"));
        EXPECT_TRUE(
            received.contains("BDAT " + QByteArray::number(kScriptedMessage.size()) + " LAST"));
        // The envelope nobody took is reset before the third MAIL.
        const qsizetype third = received.lastIndexOf("MAIL FROM:<ann@example.org>");
        EXPECT_EQ(received.value(third - 1), "RSET");
        ASSERT_GE(peer.messages.size(), 2u);
        EXPECT_EQ(peer.messages.front(), kScriptedMessage);
        EXPECT_EQ(peer.messages.back(), kScriptedMessage);
    }
}

// A send that holds its ends of data lets the envelope and the message
// go, but no "." or BDAT, so the server can take nothing until the
// release; then every transaction ends, the next group following as
// before.
TEST_F(SmtpScriptedTest, AHeldEndOfDataWaitsForTheRelease) {
    const struct {
        const char* name;
        QByteArrayList extensions;
        QByteArray end;  // the line that ends the data
    } cases[] = {
        {"pipelined DATA", {"PIPELINING"}, "."},
        {"lock-step DATA", {}, "."},
        {"pipelined BDAT", {"PIPELINING", "CHUNKING"}, "BDAT"},
        {"lock-step BDAT", {"CHUNKING"}, "BDAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_.clear();
        SmtpPeer peer;
        peer.extensions = c.extensions;
        ScriptedServer server(peer.script());
        ASSERT_TRUE(connect(server));
        const auto ends = [&] {
            const QByteArrayList lines = server.received();
            return std::count_if(lines.begin(), lines.end(), [&](const QByteArray& l) {
                return l == c.end || l.startsWith(c.end + ' ');
            });
        };
        const bool chunked = c.end == "BDAT";
        client_.Send({QStringLiteral("ann@example.org"), Numbered(150), file_.fileName(), true});
        // Up to the hold: the last recipient, or the message's last line.
        ASSERT_TRUE(kestrom::test::WaitUntil([&] {
            return server.received().contains(chunked ? "RCPT TO:<user99@example.net>" : "end");
        }));
        TransportRecorder::settle(20);
        EXPECT_EQ(ends(), 0);
        EXPECT_TRUE(peer.messages.empty());
        EXPECT_EQ(peer.mails, 1);
        EXPECT_TRUE(recorder_.events.empty() || recorder_.last().kind != Kind::Error);

        client_.ReleaseEnd();
        ASSERT_TRUE(recorder_.waitForEnd());
        EXPECT_EQ(recorder_.last().kind, Kind::Done);
        EXPECT_EQ(recorder_.accepted(), Range(0, 150));
        EXPECT_EQ(ends(), 2);
        ASSERT_EQ(peer.messages.size(), 2u);
        EXPECT_EQ(peer.messages.back(), kScriptedMessage);
    }
}

// A refusal of the message itself refuses every recipient of that
// transaction with the server's reply, and ends the send with it.
TEST_F(SmtpScriptedTest, ARefusedMessageRefusesEveryRecipientOfItsTransaction) {
    const struct {
        const char* name;
        bool chunking;
        bool atDataCommand;  // DATA itself refused, else the message after it
    } cases[] = {
        {"after the data", false, false},
        {"the DATA command", false, true},
        {"BDAT", true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        SmtpPeer peer;
        if (k.chunking) peer.extensions << "CHUNKING";
        peer.answer = [&](SmtpPeer& p, ScriptedStream& s, const QByteArray& line) {
            if (peer.mails != 2) return false;
            if (line.startsWith("RCPT") && line.contains("user105@")) {
                p.say(s, "550 no\r\n");
                return true;
            }
            if (k.atDataCommand && line == "DATA") {
                p.say(s, "554 5.6.0 transaction failed\r\n");
                return true;
            }
            return false;
        };
        peer.messageEnd = [&](SmtpPeer& p, ScriptedStream& s) {
            if (peer.mails != 2) return false;
            p.say(s, "554 5.6.0 content rejected\r\n");
            return true;
        };
        ScriptedServer server(peer.script());
        ASSERT_TRUE(connect(server));
        EXPECT_EQ(send(Numbered(150)), Kind::Error);
        EXPECT_EQ(recorder_.last().number, 554);
        EXPECT_EQ(recorder_.accepted(), Range(0, 100));
        // 105 was refused by its RCPT; the 49 others of its transaction by the message's reply.
        ASSERT_EQ(recorder_.refusals.size(), 50u);
        EXPECT_EQ(recorder_.refusals[0].recipient, 105);
        EXPECT_EQ(recorder_.refusals[0].code, 550);
        EXPECT_EQ(recorder_.count(Kind::Error, err::RecipientRefused), 1);
        for (size_t i = 1; i < recorder_.refusals.size(); ++i) {
            EXPECT_EQ(recorder_.refusals[i].code, 554);
            EXPECT_TRUE(recorder_.refusals[i].reply.startsWith(u"554 5.6.0"));
        }
        EXPECT_EQ(recorder_.refusals.back().recipient, 149);
    }
}

// Replies are bounded: a line without an end or a reply that never ends is
// reported as a reply too long, not as a closed connection, and what was
// read stays small.
TEST_F(SmtpScriptedTest, AReplyThatIsTooLongIsSaidToBeTooLong) {
    const struct {
        const char* name;
        QByteArray chunk;  // repeated after "250-" for ever
    } cases[] = {
        {"a line without an end", QByteArray(4096, 'x')},
        {"a reply that never ends", "250-EXTENSION\r\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
            if (line.isNull()) return s.reply("220 peer\r\n");
            if (!line.startsWith("EHLO")) return;
            s.reply("250-peer\r\n");
            s.replyEndless([&k, sent = std::make_shared<qint64>(0)]() -> QByteArray {
                if ((*sent += k.chunk.size()) > (qint64(64) << 20)) return {};
                return k.chunk;
            });
            s.drop();
        });
        EXPECT_FALSE(connect(server));
        EXPECT_EQ(recorder_.last().number, kReplyTooLong);
        EXPECT_TRUE(recorder_.last().description.contains(u"too long") ||
                    recorder_.last().description.contains(u"longer"));
        EXPECT_LT(server.bytesRead(), 1 << 20);
    }
}

// EHLO, then HELO for a server before ESMTP; a login only where AUTH is
// offered, by PLAIN, LOGIN or (when nothing better is offered) CRAM-MD5;
// the password never shows in the protocol lines.
TEST_F(SmtpScriptedTest, GreetsAndLogsInAsTheServerOffers) {
    const QByteArray challenge = "<1896.697170952@postoffice.example.net>";
    const QByteArray user = "ann";
    const QByteArray plain = ('\0' + user + '\0' + kPassword.toUtf8()).toBase64();
    const QByteArray cram =
        (user + ' ' +
         QMessageAuthenticationCode::hash(challenge, kPassword.toUtf8(), QCryptographicHash::Md5)
             .toHex())
            .toBase64();
    const struct {
        const char* name;
        bool ehlo;  // else EHLO is refused
        QByteArray auth;
        bool login;
        QByteArrayList sent;  // after the greeting
        int number;           // 0: connected
    } cases[] = {
        {"HELO, no login", false, {}, false, {"EHLO example.org", "HELO example.org"}, 0},
        {"HELO with a login set",
         false,
         {},
         true,
         {"EHLO example.org", "HELO example.org"},
         kNoLoginOffered},
        {"no AUTH with a login set", true, {}, true, {"EHLO example.org"}, kNoLoginOffered},
        {"AUTH unknown", true, "AUTH GSSAPI NTLM", true, {"EHLO example.org"}, kNoLoginOffered},
        {"PLAIN first",
         true,
         "AUTH CRAM-MD5 LOGIN PLAIN",
         true,
         {"EHLO example.org", "AUTH PLAIN " + plain},
         0},
        {"LOGIN before CRAM-MD5",
         true,
         "AUTH=LOGIN CRAM-MD5",
         true,
         {"EHLO example.org", "AUTH LOGIN", user.toBase64(), kPassword.toUtf8().toBase64()},
         0},
        {"CRAM-MD5 alone",
         true,
         "AUTH CRAM-MD5",
         true,
         {"EHLO example.org", "AUTH CRAM-MD5", cram},
         0},
        {"no login set", true, "AUTH PLAIN", false, {"EHLO example.org"}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        SmtpPeer peer;
        if (!k.auth.isEmpty()) peer.extensions << k.auth;
        peer.answer = [&](SmtpPeer& p, ScriptedStream& s, const QByteArray& line) {
            if (line.startsWith("EHLO") && !k.ehlo) {
                p.say(s, "502 command not implemented\r\n");
            } else if (line == "AUTH LOGIN") {
                p.say(s, "334 VXNlcm5hbWU6\r\n");
            } else if (line == user.toBase64()) {
                p.say(s, "334 UGFzc3dvcmQ6\r\n");
            } else if (line == "AUTH CRAM-MD5") {
                p.say(s, "334 " + challenge.toBase64() + "\r\n");
            } else if (line == "AUTH PLAIN " + plain || line == cram ||
                       line == kPassword.toUtf8().toBase64()) {
                p.say(s, "235 2.7.0 Authentication successful\r\n");
            } else if (line.startsWith("AUTH") || line.startsWith("334")) {
                p.say(s, "535 5.7.8 Authentication credentials invalid\r\n");
            } else {
                return false;
            }
            return true;
        };
        ScriptedServer server(peer.script());
        const bool connected = connect(server, k.login ? QString::fromUtf8(user) : QString());
        EXPECT_EQ(connected, k.number == 0);
        if (k.number != 0) {
            EXPECT_EQ(recorder_.last().number, k.number);
        }
        EXPECT_EQ(server.received(), k.sent);
        const QString all = recorder_.lines.join(u'\n');
        EXPECT_FALSE(all.contains(kPassword));
        EXPECT_FALSE(all.contains(QString::fromLatin1(plain)));
        EXPECT_FALSE(all.contains(QString::fromLatin1(kPassword.toUtf8().toBase64())));
        if (k.ehlo) continue;
        // Without EHLO nothing is pipelined.
        recorder_.clear();
        if (connected) {
            ASSERT_EQ(send(Numbered(3)), Kind::Done);
            const QByteArrayList received = server.received();
            EXPECT_EQ(received.mid(2, 5),
                      (QByteArrayList{"MAIL FROM:<ann@example.org>", "RCPT TO:<user0@example.net>",
                                      "RCPT TO:<user1@example.net>", "RCPT TO:<user2@example.net>",
                                      "DATA"}));
        }
    }
}

// STARTTLS: only EHLO and STARTTLS go in the clear, what came in the clear
// after the go-ahead is not taken for a reply, and the extensions are asked
// for again over the secure connection.
TEST_F(SmtpScriptedTest, StartTlsTakesNothingFromTheClear) {
    SmtpPeer peer;
    peer.extensions = {"STARTTLS"};
    peer.answer = [&](SmtpPeer& p, ScriptedStream& s, const QByteArray& line) {
        if (line == "STARTTLS") {
            p.say(s, "220 go ahead\r\n250-injected\r\n250 AUTH PLAIN\r\n");
            return true;
        }
        if (line.startsWith("EHLO") && s.secured()) {
            p.say(s, "250-peer\r\n250-PIPELINING\r\n250 AUTH PLAIN\r\n");
            return true;
        }
        return false;
    };
    ScriptedServer server(peer.script());
    client_.setStreams(server.streams());
    ServerSettings s;
    s.host = QStringLiteral("smtp.example.org");
    s.clientName = QStringLiteral("example.org");
    s.security = Security::StartTls;
    s.user = QStringLiteral("ann");
    s.password = kPassword;
    client_.Connect(s, false);
    ASSERT_TRUE(recorder_.waitForEnd());
    ASSERT_EQ(recorder_.last().kind, Kind::Done) << recorder_.last().description.toStdString();
    EXPECT_EQ(server.receivedInClear(), (QByteArrayList{"EHLO example.org", "STARTTLS"}));
    EXPECT_EQ(server.received().mid(2, 1), QByteArrayList{"EHLO example.org"});
    EXPECT_TRUE(server.received().value(3).startsWith("AUTH PLAIN "));
}

// The parameters of MAIL FROM follow what the server offers and what the
// transaction needs: SIZE, BODY=8BITMIME for 8-bit text, SMTPUTF8 only for
// a transaction with an address that needs it; a message larger than the
// server takes is not sent at all.
TEST_F(SmtpScriptedTest, MailParametersFollowTheServerAndTheMessage) {
    SmtpPeer peer;
    peer.extensions = {"PIPELINING", "SIZE 1000", "8BITMIME", "SMTPUTF8"};
    ScriptedServer server(peer.script());
    ASSERT_TRUE(connect(server));
    const QByteArray eightBit = "Subject: caf\xc3\xa9\r\n\r\nno final line end";
    write(eightBit);
    QStringList to = Numbered(150);
    to[120] = QStringLiteral("j\u00f6rg@example.net");
    ASSERT_EQ(send(to), Kind::Done);
    QByteArrayList mails;
    for (const QByteArray& line : server.received()) {
        if (line.startsWith("MAIL")) mails << line;
    }
    const QByteArray size = QByteArray::number(eightBit.size());
    EXPECT_EQ(mails, (QByteArrayList{
                         "MAIL FROM:<ann@example.org> SIZE=" + size + " BODY=8BITMIME",
                         "MAIL FROM:<ann@example.org> SIZE=" + size + " BODY=8BITMIME SMTPUTF8"}));
    EXPECT_TRUE(server.received().contains("RCPT TO:<j\xc3\xb6rg@example.net>"));
    // The message ends with a line end before the closing dot.
    ASSERT_EQ(peer.messages.size(), 2u);
    EXPECT_EQ(peer.messages[0], eightBit + "\r\n");

    recorder_.clear();
    write(QByteArray(2000, 'x'));
    const int before = peer.mails;
    EXPECT_EQ(send(Numbered(2)), Kind::Error);
    EXPECT_EQ(recorder_.last().number, 552);
    EXPECT_EQ(peer.mails, before);
}

// A server that drops the connection or falls silent ends the step with
// the number that tells which: closed (10054), no greeting (10060), no
// answer later (20008).
TEST_F(SmtpScriptedTest, DropsAndSilenceEndTheStepWithTheirNumbers) {
    const struct {
        const char* name;
        QByteArray at;  // the line the server stops at; null: its greeting
        bool drop;      // else it falls silent
        bool failsAtConnect;
        int number;
    } cases[] = {
        {"closes after the greeting", "EHLO", true, true, err::ConnectionReset},
        {"never greets", {}, false, true, err::NoAnswer},
        {"stops answering", "EHLO", false, true, err::MailTimedOut},
        {"drops in the data", "end", true, false, err::ConnectionReset},
        {"silent after the data", ".", false, false, err::MailTimedOut},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        recorder_.clear();
        SmtpPeer peer;
        peer.extensions.clear();
        ScriptedServer server([&](ScriptedStream& s, const QByteArray& line) {
            const bool stop =
                k.at.isNull() ? line.isNull() : line == k.at || line.startsWith(k.at + ' ');
            if (!stop) return peer.script()(s, line);
            if (k.drop) return s.drop();
            s.silence();
        });
        EXPECT_EQ(connect(server), !k.failsAtConnect);
        if (!k.failsAtConnect) {
            EXPECT_EQ(send(Numbered(1)), Kind::Error);
        }
        EXPECT_EQ(recorder_.last().number, k.number) << recorder_.last().description.toStdString();
        EXPECT_TRUE(recorder_.accepted().isEmpty());
    }
}

// After a Reset nothing of the send under way arrives, though the server
// goes on answering the group in flight.
TEST_F(SmtpScriptedTest, AResetDropsTheLateSignalsOfTheRunningSend) {
    SmtpPeer peer;
    ScriptedServer server(peer.script());
    ASSERT_TRUE(connect(server));
    QObject::connect(&client_, &MailTransport::Accepted, &client_, [&] { client_.Reset(); });
    client_.Send({QStringLiteral("ann@example.org"), Numbered(500), file_.fileName()});
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return !recorder_.accepted().isEmpty(); }));
    TransportRecorder::settle(50);
    EXPECT_EQ(recorder_.accepted(), Range(0, 100));
    EXPECT_EQ(recorder_.events.back().kind, Kind::Accepted);
    EXPECT_TRUE(client_.host().isEmpty());
}

}  // namespace
}  // namespace kestrom::net::test
