#pragma once

// Downloads of requests against a real POP3 server (dovecot), or a scripted
// mailbox for what dovecot will not do, over real database files and
// settings in a temporary folder.

#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

#include "config/config_store.h"
#include "database/list_database.h"
#include "net/mail_client.h"
#include "tests/servers/pop3_server.h"
#include "tests/servers/scripted_peer.h"
#include "tests/support/fakes.h"

namespace kestrom::requests::test {

namespace servers = kestrom::test::servers;

// A message as a person sends it: LF line ends, the server's own are CR LF.
QByteArray Mail(const QByteArray& from, const QByteArray& subject,
                const QByteArray& body = "Please see the subject.\n",
                const QByteArray& moreHeaders = {});

// A POP3 server played by the test: it serves the messages, deletes at
// QUIT, and calls `before` with each command first; `before` returning
// false drops the connection there, unanswered.
struct ScriptedMailbox {
    QList<QByteArray> messages;
    std::function<bool(const QByteArray& command)> before;
    void operator()(servers::PeerConnection& connection, int) const;
};

class RequestsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A transport that gives up after that silence.
    static std::unique_ptr<net::MailClient> transport(
        std::chrono::milliseconds silence = std::chrono::milliseconds(20000));

    // The incoming server of the settings: dovecot, or a peer on its port.
    void setServer(const QString& host, quint16 port);
    void useDovecot();
    void usePeer(const servers::ScriptedPeer& peer);
    // The POP3 section's mailbox and remove handling ("" leaves the value out).
    void setGlobalMailbox(const QString& user, const QString& password,
                          const QString& removeOption = QStringLiteral("1"));
    void setProfile(const QString& list, const QString& user, const QString& password);

    void makeList(const QString& name, const QStringList& addresses);
    QStringList listAddresses(const QString& name);
    QStringList removeRequests();
    // lp_count of the list's properties row; -1 without one.
    long storedCount(const QString& list);

    // The subjects of the messages the server still holds.
    static QStringList subjectsLeft();

    static servers::Pop3Server* server_;
    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    std::unique_ptr<config::ConfigStore> store_;
    kestrom::test::FakePorts fakes_;
};

}  // namespace kestrom::requests::test
