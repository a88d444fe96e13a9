#pragma once

// A real POP3 server (dovecot) on loopback with one passwd-file user and a
// private configuration: plain POP3 with STLS on one port, TLS from the
// first byte on another. Messages are files in the user's Maildir.

#include <QByteArray>
#include <QString>

#include "tests/servers/server_process.h"

namespace kestrom::test::servers {

class Pop3Server {
public:
    static inline const QString kUser = QStringLiteral("remover");
    static inline const QString kPassword = QStringLiteral("pop-Secret-1");

    Pop3Server();
    ~Pop3Server();
    Pop3Server(const Pop3Server&) = delete;
    Pop3Server& operator=(const Pop3Server&) = delete;

    bool isRunning() const { return running_; }
    QString output() { return process_.output(); }
    quint16 port() const { return port_; }
    quint16 tlsPort() const { return tlsPort_; }
    QString certificate() const { return certificate_.certificate; }

    // Replaces the mailbox with these messages (LF or CR LF line ends), in
    // this order as the server numbers them.
    void setMessages(const QList<QByteArray>& messages);
    // The messages still in the mailbox, in order.
    QList<QByteArray> messages() const;

private:
    QString maildir() const;

    ServerFolder folder_;
    Certificate certificate_;
    ServerProcess process_;
    quint16 port_ = 0, tlsPort_ = 0;
    bool running_ = false;
};

}  // namespace kestrom::test::servers
