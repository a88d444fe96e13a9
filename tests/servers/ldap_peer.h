#pragma once

// A scripted directory on loopback, for what slapd will not do on demand: a
// result code chosen by the test, a server that ignores the limits it is
// given, a message too large, silence in the middle of a search. It serves
// from the test's own event loop (the client under test runs its own
// thread), answering each request with the bytes the script gives.

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QTcpServer>
#include <functional>

namespace kestrom::test::servers {

class LdapPeer {
public:
    struct Request {
        int id = 0;
        int operation = 0;  // the protocol op's tag, such as LDAP_REQ_SEARCH
    };
    // The answer to a request; empty for none (the peer stays silent).
    using Script = std::function<QByteArray(const Request&)>;

    explicit LdapPeer(Script script);

    quint16 port() const { return server_.serverPort(); }
    // Every request that came, in order, and the connections accepted.
    const QList<Request>& requests() const { return requests_; }
    int connections() const { return connections_; }

    // The messages a script answers with.
    static QByteArray Entry(int id, const QByteArray& dn, const QByteArray& attribute,
                            const QByteArrayList& values);
    static QByteArray Result(int id, int operation, int code, const QByteArray& text = {});

private:
    void read(QTcpSocket* socket);

    Script script_;
    QTcpServer server_;
    QList<Request> requests_;
    int connections_ = 0;
};

}  // namespace kestrom::test::servers
