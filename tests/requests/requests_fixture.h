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

// A POP3 server played by the test: it serves the messages, and asks
// `before` about each command first: answer it, drop the connection there,
// or leave it unanswered.
struct ScriptedMailbox {
    enum Reply { Answer, Drop, Ignore };
    QList<QByteArray> messages;
    std::function<Reply(const QByteArray& command)> before;
    void operator()(servers::PeerConnection& connection, int) const;

    // Drops the connection at that command.
    static std::function<Reply(const QByteArray&)> DropAt(const QByteArray& command) {
        return [command](const QByteArray& line) { return line == command ? Drop : Answer; };
    }
};

// The settings a download reads: the incoming server (host and port), the
// POP3 section's mailbox and remove handling ("" leaves the value out), a
// list's subscription profile.
void SetIncomingServer(config::ConfigStore& store, const QString& host, quint16 port);
void SetGlobalMailbox(config::ConfigStore& store, const QString& user, const QString& password,
                      const QString& removeOption = QStringLiteral("1"));
void SetProfile(config::ConfigStore& store, const QString& list, const QString& user,
                const QString& password);

// A bounce of tests/requests/bounces as it is, behind an X-Case header that
// names it; CasesLeft gives the names of those the server still holds.
QByteArray BounceMail(const char* name);
QStringList CasesLeft(const servers::Pop3Server& server);

// The subjects of the messages the server still holds.
QStringList SubjectsLeft(const servers::Pop3Server& server);

// A transport that gives up after that silence.
std::unique_ptr<net::MailClient> Transport(std::chrono::milliseconds silence);

class RequestsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static std::unique_ptr<net::MailClient> transport(
        std::chrono::milliseconds silence = std::chrono::milliseconds(20000)) {
        return Transport(silence);
    }

    // The incoming server of the settings: dovecot, or a peer on its port.
    void setServer(const QString& host, quint16 port) { SetIncomingServer(*store_, host, port); }
    void useDovecot();
    void usePeer(const servers::ScriptedPeer& peer);
    void setGlobalMailbox(const QString& user, const QString& password,
                          const QString& removeOption = QStringLiteral("1")) {
        SetGlobalMailbox(*store_, user, password, removeOption);
    }
    void setProfile(const QString& list, const QString& user, const QString& password) {
        SetProfile(*store_, list, user, password);
    }

    void makeList(const QString& name, const QStringList& addresses);
    QStringList listAddresses(const QString& name);
    QStringList removeRequests();
    // lp_count of the list's properties row; -1 without one.
    long storedCount(const QString& list);

    static QStringList subjectsLeft() { return SubjectsLeft(*server_); }

    static servers::Pop3Server* server_;
    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    std::unique_ptr<config::ConfigStore> store_;
    kestrom::test::FakePorts fakes_;
};

}  // namespace kestrom::requests::test
