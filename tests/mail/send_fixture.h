#pragma once

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QMainWindow>
#include <QTest>
#include <functional>

#include "config/server_settings.h"
#include "mail/broadcast.h"
#include "net/mail_client.h"
#include "tests/mail/mail_fixture.h"
#include "tests/servers/smtp_server.h"
#include "tests/support/event_loop.h"

namespace kestrom::mail::test {

namespace servers = kestrom::test::servers;

// The main window as the sending windows see it.
class FakeSendHost final : public SendHost {
public:
    FakeSendHost() { window.setGeometry(100, 80, 900, 600); }

    QWidget* mainWindow() override { return &window; }
    QStringList recipientLists() override { return lists; }
    QString subject() override { return subjectText; }
    QString body() override { return bodyText; }
    QString attachmentList() override { return attachments; }
    void setAttachmentList(const QString& list) override { attachments = list; }
    QString messageName() override { return name; }
    void setSendBusy(bool busy) override { busyCalls.push_back(busy); }
    void refreshLists() override { ++refreshed; }

    QMainWindow window;
    QStringList lists;
    QString subjectText = QStringLiteral("Hello");
    QString bodyText = QStringLiteral("Dear reader");
    QString attachments;
    QString name = QStringLiteral("News");
    std::vector<bool> busyCalls;
    int refreshed = 0;
};

// Lets events run until the condition holds; a broadcast is given longer
// than the shared default.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return kestrom::test::WaitUntil(condition, timeoutMs);
}

inline QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A real SMTP server shared by the executable's tests, the sender identity
// and the server settings in the store, and the broadcast's context.
class SendFixture : public MailFixture {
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
    // A plain connection to that port of 127.0.0.1.
    void usePort(quint16 port) {
        config::ServerConnection c;
        c.port = port;
        ASSERT_EQ(config::PutServerConnection(*store_, config::Server::Smtp, c), 0);
    }

    MailContext context() {
        return MailContext{*dbs_,
                           *store_,
                           fakes_.ports(),
                           host_,
                           state_,
                           [this] {
                               auto client = std::make_unique<net::MailClient>();
                               client->setTimeouts(timeouts_);
                               return std::unique_ptr<net::MailTransport>(std::move(client));
                           },
                           netInterval_,
                           20};
    }

    // The boxes shown, as text lines "title|text".
    QStringList boxes() const {
        QStringList out;
        for (const auto& b : fakes_.ui.boxes()) out << b.title + u'|' + b.text;
        return out;
    }

    static servers::SmtpServer* server_;
    FakeSendHost host_;
    SendState state_;
    net::Timeouts timeouts_{std::chrono::milliseconds(5000), std::chrono::milliseconds(3000)};
    int netInterval_ = 1000;
};

inline servers::SmtpServer* SendFixture::server_ = nullptr;

}  // namespace kestrom::mail::test
