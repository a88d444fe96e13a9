#pragma once

#include <QString>

#include "config/config_store.h"
#include "platform/server_endpoint.h"

// How the program reaches its servers beyond their host names: port,
// transport security and login. Missing values mean a plain connection on
// the protocol's standard port, so settings files of earlier versions work
// unchanged.
namespace kestrom::config {

using kestrom::Security;
// Bounce: the POP3 mailbox that receives the mail that could not be
// delivered.
enum class Server { Smtp, Pop3, News, Bounce };

struct ServerConnection {
    QString host;
    int port = 0;
    Security security = Security::None;
    QString user;      // empty: no login (the POP3 user is always read)
    QString password;  // kept protected in the store

    bool operator==(const ServerConnection&) const = default;
};

// The standard port of the protocol: 25, 110 (the bounce mailbox too), 119;
// 465, 995, 563 over TLS; for SMTP with STARTTLS the submission port 587.
int DefaultPort(Server server, Security security);

// Every value of the server's section; a value that cannot be read gets its
// default. Never fails.
ServerConnection GetServerConnection(const ConfigStore& store, Server server);
// Writes port, security, user and password (the POP3 user and password
// too); the host stays with the existing writers. 0 or the error number.
int PutServerConnection(ConfigStore& store, Server server, const ServerConnection& connection);

// Each server as its client needs it: the section's values and the
// trusted certificates.
using OutgoingServer = ServerEndpoint;
using IncomingServer = ServerEndpoint;
using NewsServer = ServerEndpoint;
OutgoingServer GetOutgoingServer(const ConfigStore& store);
IncomingServer GetIncomingServer(const ConfigStore& store);
NewsServer GetNewsServer(const ConfigStore& store);
IncomingServer GetBounceServer(const ConfigStore& store);

// A file of certificates trusted beside the system's authorities (a private
// authority, or the test suite's own); empty for none.
QString GetTrustedCertificates(const ConfigStore& store);
int PutTrustedCertificates(ConfigStore& store, const QString& path);

// The address of the mailbox that receives remove requests; when set,
// outgoing messages name it in a List-Unsubscribe header. Empty for none.
QString GetRemoveRequestsAddress(const ConfigStore& store);
int PutRemoveRequestsAddress(ConfigStore& store, const QString& address);

// The envelope sender (MAIL FROM) of every send, where bounces go; empty:
// the sender's own address.
QString GetBounceAddress(const ConfigStore& store);
int PutBounceAddress(ConfigStore& store, const QString& address);
// The bounce mailbox's host, beside the connection values.
int PutBounceHost(ConfigStore& store, const QString& host);

// What DKIM signing is set to: every send is signed when all three are set.
struct DkimValues {
    QString domain;
    QString selector;
    QString keyFile;

    bool isEmpty() const { return domain.isEmpty() && selector.isEmpty() && keyFile.isEmpty(); }
    bool operator==(const DkimValues&) const = default;
};
// Each value empty when it cannot be read; never fails.
DkimValues GetDkimValues(const ConfigStore& store);
int PutDkimValues(ConfigStore& store, const DkimValues& values);

}  // namespace kestrom::config
