#pragma once

#include <QCryptographicHash>
#include <functional>

#include "config/server_settings.h"
#include "mail/outgoing.h"
#include "mail/send_run.h"
#include "net/mail_client.h"
#include "tests/mail/mail_fixture.h"
#include "tests/mail/manual_timers.h"
#include "tests/servers/scripted_peer.h"
#include "tests/servers/smtp_server.h"
#include "tests/support/event_loop.h"

namespace kestrom::mail::test {

namespace servers = kestrom::test::servers;

// Lets events run until the condition holds; a send is given longer than
// the shared default.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return kestrom::test::WaitUntil(condition, timeoutMs);
}

inline QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A real SMTP server shared by the executable's tests, the sender identity
// and the server settings in the store, and runs over the real transport.
class RunFixture : public MailFixture {
protected:
    static void SetUpTestSuite() { server_ = new servers::SmtpServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        MailFixture::SetUp();
        ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString();
        resetSettings();
    }

    // The plain listener, a sender, no test send, nothing recorded yet.
    void resetSettings() {
        server_->clear();
        setSmtp("SmtpHost", QStringLiteral("127.0.0.1"));
        setSmtp("FromName", QStringLiteral("Ann Example"));
        setSmtp("FromAddr", QStringLiteral("ann@example.org"));
        setSmtp("ShowTestSend", QStringLiteral(" 0"));
        config::PutTrustedCertificates(*store_, {});
        usePlain();
    }

    void usePlain() { usePort(server_->plainPort()); }
    // The TLS listener with a password the server refuses.
    void useRefusedLogin() {
        config::ServerConnection c;
        c.port = server_->tlsPort();
        c.security = config::Security::Tls;
        c.user = servers::SmtpServer::kUser;
        c.password = QStringLiteral("wrong");
        config::PutServerConnection(*store_, config::Server::Smtp, c);
        config::PutTrustedCertificates(*store_, server_->certificate());
        setSmtp("SmtpHost", QStringLiteral("localhost"));
    }
    // A plain connection to that port of 127.0.0.1.
    void usePort(quint16 port) {
        config::ServerConnection c;
        c.port = port;
        ASSERT_EQ(config::PutServerConnection(*store_, config::Server::Smtp, c), 0);
    }

    std::unique_ptr<net::MailTransport> transport() {
        auto client = std::make_unique<net::MailClient>();
        client->setTimeouts(timeouts_);
        return client;
    }
    std::unique_ptr<SendRun> sendRun() {
        return std::make_unique<SendRun>(transport(), timers_.make());
    }
    // The server and the message as the settings give them.
    SendRequest request(const QString& subject = QStringLiteral("Hello"),
                        const QString& body = QStringLiteral("Dear reader")) {
        SendRequest r;
        EXPECT_EQ(PrepareSend(*store_, fakes_.clock, fakes_.random, {subject, body, {}}, r), 0);
        return r;
    }

    // Moves the fake clock on.
    void advance(qint64 seconds) {
        const QDateTime t = QDateTime(fakes_.clock.date, fakes_.clock.time).addSecs(seconds);
        fakes_.clock.date = t.date();
        fakes_.clock.time = t.time();
    }
    // Lets events run until the condition holds; whenever a send waits (for
    // its limits or to try again), the clock moves on by the step and the
    // wait's timer ticks. False when the condition did not come.
    bool throughWaits(const std::function<bool()>& done, qint64 step = 61) {
        for (int ticks = 0; ticks < 100000; ++ticks) {
            if (!WaitUntil([&] { return done() || timers_.anyActive(QStringLiteral("tmrPace")); }))
                return false;
            if (done()) return true;
            advance(step);
            timers_.fire(QStringLiteral("tmrPace"));
        }
        return false;
    }

    QStringList received() const {
        QStringList all;
        for (const auto& t : server_->transactions()) all += t.recipients;
        return all;
    }

    static servers::SmtpServer* server_;
    ManualTimers timers_;
    net::Timeouts timeouts_{std::chrono::milliseconds(5000), std::chrono::milliseconds(3000)};
};

inline servers::SmtpServer* RunFixture::server_ = nullptr;

// A peer that greets and says yes to everything, taking the first
// transaction's data and then stalling (stall) or dropping (!stall) in the
// second one's.
inline servers::ScriptedPeer::Script OneTransactionThen(bool stall) {
    return [stall](servers::PeerConnection& c, int) {
        c.send("220 peer ESMTP\r\n");
        int data = 0;
        for (;;) {
            const QByteArray line = c.readLine();
            if (line.isNull()) return;
            if (line.startsWith("EHLO")) {
                c.send("250-peer\r\n250 PIPELINING\r\n");
            } else if (line == "DATA") {
                if (++data == 2) {
                    if (stall) c.readLine(3000);
                    c.drop();
                    return;
                }
                c.send("354 go ahead\r\n");
                c.readBlock();
                c.send("250 queued\r\n");
            } else if (line == "QUIT") {
                c.send("221 bye\r\n");
                return;
            } else {
                c.send("250 OK\r\n");
            }
        }
    };
}

}  // namespace kestrom::mail::test
