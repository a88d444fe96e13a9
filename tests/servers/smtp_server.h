#pragma once

// A real SMTP server (aiosmtpd) on loopback that records every transaction
// it accepts: envelope, peer, the data as received and as Python's email
// module reads it. Listeners: plain (AUTH offered, optional), STARTTLS
// required with AUTH, TLS from the first byte with AUTH. Which recipients
// and senders it refuses is chosen by their addresses, whether it offers
// PIPELINING and AUTH by the client's EHLO name (smtp_server.py).

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "tests/servers/server_process.h"

namespace kestrom::test::servers {

struct SmtpTransaction {
    int number = 0;
    QString listener;  // "plain", "starttls", "tls"
    int peerPort = 0;  // the client's port: one per connection
    bool tls = false;
    QString login;
    QString mailFrom;
    QStringList mailOptions;  // the parameters of MAIL FROM ("SIZE=…")
    QStringList recipients;
    QByteArray data;      // as received, dot-stuffing removed
    QJsonObject message;  // headers, raw_headers, texts, attachments (smtp_server.py)

    // The decoded value of the first header of that name; null when none.
    QString header(const QString& name) const;
    // Every raw header line (folded lines joined), in order.
    QStringList rawHeaders() const;
    QString text(int index = 0) const;
};

class SmtpServer {
public:
    static inline const QString kUser = QStringLiteral("sender");
    static inline const QString kPassword = QStringLiteral("s3cret-Pass");

    // light: only the envelope is recorded (for benchmarks).
    explicit SmtpServer(bool light = false);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    bool isRunning() const { return running_; }
    QString output() { return process_.output(); }
    quint16 plainPort() const { return plain_; }
    quint16 startTlsPort() const { return startTls_; }
    quint16 tlsPort() const { return tls_; }
    // The server's self-signed certificate, to be trusted by the client.
    QString certificate() const { return certificate_.certificate; }

    // Every transaction recorded since the last clear, in order.
    std::vector<SmtpTransaction> transactions() const;
    int transactionCount() const;
    void clear();

private:
    ServerFolder folder_;
    QString records_;
    Certificate certificate_;
    ServerProcess process_;
    quint16 plain_ = 0, startTls_ = 0, tls_ = 0;
    bool running_ = false;
};

}  // namespace kestrom::test::servers
