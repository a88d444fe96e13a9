#pragma once

// A private INN news server on loopback: innd (handing readers to nnrpd) on
// port(), plain or with STARTTLS, and a second nnrpd speaking TLS from the
// start on tlsPort(), where reading needs the login of kReader. Everything
// lives in its own folder; nothing of the machine's INN is used but its
// programs. Needs root: INN runs as the user news.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "tests/servers/server_process.h"

namespace kestrom::test::servers {

struct NewsPost {
    QStringList groups;
    QString from;
};

class InnServer {
public:
    static inline const QString kReader = QStringLiteral("reader");
    static inline const QString kReaderPassword = QStringLiteral("Read-Secret 42");

    InnServer() = default;
    ~InnServer();
    InnServer(const InnServer&) = delete;
    InnServer& operator=(const InnServer&) = delete;

    // False when it could not start; error() says why.
    bool start();
    void stop();
    bool isRunning() const { return innd_.isRunning(); }
    const QString& error() const { return error_; }

    quint16 port() const { return port_; }
    quint16 tlsPort() const { return tlsPort_; }
    // The server's self-signed certificate, for clients to trust.
    const QString& certificate() const { return certificate_; }

    bool newGroup(const QString& name);
    // Posts one article through NNTP POST; false (with error()) when refused.
    bool post(const QStringList& groups, const QString& from, const QString& subject,
              const QString& body = QStringLiteral("Hello."));
    // Makes the groups, then posts the articles in order; false at the first
    // that fails.
    bool populate(const QStringList& groups, const std::vector<NewsPost>& posts);

private:
    bool prepare();
    bool runAsNews(const QStringList& command);
    QString configFile() const;

    std::unique_ptr<ServerFolder> folder_;
    ServerProcess innd_;
    ServerProcess tlsReader_;
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    QString certificate_;
    QString error_;
};

// The one server of a test executable: started on first use (false from
// isRunning() with error() when it could not be), stopped when the tests end.
InnServer& SharedInnServer();

}  // namespace kestrom::test::servers
