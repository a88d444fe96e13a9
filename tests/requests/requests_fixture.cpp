/*
 * Builds the mailbox, settings and databases that a request download works on, and reads back what
 * the download left behind. Mail and BounceMail make raw messages, which go to the dovecot server
 * shared by a suite or into a ScriptedMailbox that answers POP3 commands itself. SetUp opens
 * databases and a ConfigStore in a temporary folder and points the settings at dovecot; a test may
 * aim them elsewhere before it downloads. CasesLeft and SubjectsLeft then inspect the server,
 * removeRequests and storedCount the main database.
 */
#include "tests/requests/requests_fixture.h"

#include <QFile>
#include <QRegularExpression>

#include "config/configuration.h"
#include "config/server_settings.h"
#include "config/value_names.h"
#include "tests/support/mail_lists.h"

namespace kestrom::requests::test {

// A null sender or subject leaves its header out, while an empty one still writes the header. The
// Message-ID is hashed from both, so two messages with the same sender and subject share it.
QByteArray Mail(const QByteArray& from, const QByteArray& subject, const QByteArray& body,
                const QByteArray& moreHeaders) {
    QByteArray m = "Return-Path: <bounces@example.net>\nTo: requests@example.org\n";
    if (!from.isNull()) m += "From: " + from + "\n";
    if (!subject.isNull()) m += "Subject: " + subject + "\n";
    return m + moreHeaders + "Message-ID: <" + QByteArray::number(qHash(from + subject)) +
           "@example.net>\n\n" + body;
}

void ScriptedMailbox::operator()(servers::PeerConnection& c, int) const {
    QList<bool> deleted(messages.size(), false);
    // Reads the message number after the verb: "RETR 2" gives 2. A missing, non-numeric or
    // out-of-range argument gives 0, which the > 0 tests turn away before messages is indexed, so
    // a bare LIST gets -ERR.
    const auto number = [&](const QByteArray& line) {
        const int n = line.mid(line.indexOf(' ') + 1).split(' ').value(0).toInt();
        return n >= 1 && n <= messages.size() ? n : 0;
    };
    c.send("+OK ready\r\n");
    for (;;) {
        const QByteArray line = c.readLine();
        if (line.isNull()) return;
        const Reply reply = before ? before(line) : Answer;
        if (reply == Drop) return c.drop();
        // No reply goes out but the connection stays open, so the client is left waiting.
        if (reply == Ignore) continue;
        const QByteArray verb = line.split(' ').value(0).toUpper();
        if (verb == "STAT") {
            qsizetype size = 0;
            for (const QByteArray& m : messages) size += m.size();
            c.send("+OK " + QByteArray::number(messages.size()) + " " + QByteArray::number(size) +
                   "\r\n");
        } else if (verb == "LIST" && number(line) > 0) {
            c.send("+OK " + QByteArray::number(number(line)) + " " +
                   QByteArray::number(messages[number(line) - 1].size()) + "\r\n");
        } else if (verb == "RETR" && number(line) > 0) {
            QByteArray body = messages[number(line) - 1];
            // Line ends become LF first so that an existing CR LF does not gain a second CR. Dots
            // are doubled last, because that step looks for CR LF: a line ".b" goes out as "..b",
            // and a lone dot cannot end the reply early.
            body.replace("\r\n", "\n").replace("\n", "\r\n").replace("\r\n.", "\r\n..");
            // The closing dot must stand on its own line, so each message has to end with a
            // newline.
            c.send("+OK\r\n" + body + ".\r\n");
        } else if (verb == "DELE" && number(line) > 0) {
            deleted[number(line) - 1] = true;
            c.send("+OK deleted\r\n");
        } else if (verb == "QUIT") {
            c.send("+OK bye\r\n");
            return;
        } else if (verb == "USER" || verb == "PASS" || verb == "NOOP") {
            c.send("+OK\r\n");
        } else {
            c.send("-ERR unknown\r\n");
        }
    }
}

void SetIncomingServer(config::ConfigStore& store, const QString& host, quint16 port) {
    store.writeValue(config::kPop3Section, config::kPop3Host, host);
    // Read, changed and written back, so that only the port differs. A failed ASSERT_EQ leaves
    // just this helper; the calling test runs on.
    config::ServerConnection c = config::GetServerConnection(store, config::Server::Pop3);
    c.port = port;
    ASSERT_EQ(config::PutServerConnection(store, config::Server::Pop3, c), 0);
}

void SetGlobalMailbox(config::ConfigStore& store, const QString& user, const QString& password,
                      const QString& removeOption) {
    store.writeValue(config::kPop3Section, config::kPop3User, user);
    store.writePassword(config::kPop3Section, config::kPop3Passwd, password);
    if (removeOption.isEmpty()) {
        store.removeValue(config::kSmtpSection, config::kRemoveOption);
    } else {
        store.writeValue(config::kSmtpSection, config::kRemoveOption, removeOption);
    }
}

void SetProfile(config::ConfigStore& store, const QString& list, const QString& user,
                const QString& password) {
    ASSERT_EQ(config::PutSubscribeProfile(store, list, user, password), 0);
}

QByteArray BounceMail(const char* name) {
    QFile f(QStringLiteral(BOUNCES_DIR "/") + QString::fromLatin1(name));
    // EXPECT, because ASSERT needs a void function. If the file does not open, the test fails but
    // still gets a message with only the X-Case header.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return "X-Case: " + QByteArray(name) + "\n" + f.readAll();
}

QStringList CasesLeft(const servers::Pop3Server& server) {
    QStringList out;
    for (const QByteArray& m : server.messages()) {
        // 8 is the length of "X-Case: ". The name ends at the next CR, so this counts on CR LF
        // line ends and on every message carrying the header.
        const qsizetype at = m.indexOf("X-Case: ") + 8;
        out << QString::fromLatin1(m.mid(at, m.indexOf('\r', at) - at));
    }
    return out;
}

QStringList SubjectsLeft(const servers::Pop3Server& server) {
    QStringList out;
    // Multiline lets ^ and $ match at each line, and the optional CR stays out of the capture. A
    // message without a Subject adds an empty string, keeping one entry per message.
    static const QRegularExpression subject(QStringLiteral("^Subject: (.*?)\\r?$"),
                                            QRegularExpression::MultilineOption);
    for (const QByteArray& m : server.messages()) {
        out << subject.match(QString::fromUtf8(m)).captured(1);
    }
    return out;
}

servers::Pop3Server* RequestsTest::server_ = nullptr;

void RequestsTest::SetUpTestSuite() { server_ = new servers::Pop3Server; }

void RequestsTest::TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
}

void RequestsTest::SetUp() {
    ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString();
    ASSERT_TRUE(folder_.isValid());
    dbs_ = std::make_unique<database::Databases>(folder_.filePath(QStringLiteral("app")));
    ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
    store_ =
        std::make_unique<config::ConfigStore>(folder_.filePath(QStringLiteral("Kestrom.conf")));
    store_->EnsureInstalledSections();
    // The server outlives each test, so the previous test's mail has to be cleared.
    server_->setMessages({});
    useDovecot();
    setGlobalMailbox(servers::Pop3Server::kUser, servers::Pop3Server::kPassword);
}

void RequestsTest::TearDown() {
    // SetUp can fail before dbs_ exists, and TearDown runs even then. folder_ is declared ahead of
    // dbs_ and store_, so it is destroyed after them.
    if (dbs_) database::CloseDatabases(*dbs_);
}

std::unique_ptr<net::MailClient> Transport(std::chrono::milliseconds silence) {
    auto client = std::make_unique<net::MailClient>();
    client->setTimeouts({std::chrono::milliseconds(5000), silence});
    return client;
}

void RequestsTest::useDovecot() { setServer(QStringLiteral("localhost"), server_->port()); }

void RequestsTest::usePeer(const servers::ScriptedPeer& peer) {
    ASSERT_NE(peer.port(), 0);
    setServer(QStringLiteral("127.0.0.1"), peer.port());
}

void RequestsTest::makeList(const QString& name, const QStringList& addresses) {
    kestrom::test::MakeMailList(*dbs_->ListDb, name, addresses);
}

QStringList RequestsTest::listAddresses(const QString& name) {
    return kestrom::test::ListAddresses(*dbs_->ListDb, name);
}

QStringList RequestsTest::removeRequests() {
    QStringList out;
    auto rs = dbs_->MainDb->openQuery(QStringLiteral("SELECT Removes FROM Remove ORDER BY rowid"),
                                      database::RecordsetType::Snapshot,
                                      database::RecordsetOption::ReadOnly);
    for (; !rs->isEOF(); rs->moveNext()) out << rs->field(QStringLiteral("Removes")).toString();
    return out;
}

long RequestsTest::storedCount(const QString& list) {
    const QVariant count = dbs_->MainDb->scalar(
        QStringLiteral("SELECT lp_count FROM ListProperties WHERE lp_name = ?1"), {list});
    return count.isValid() && !count.isNull() ? count.toLongLong() : -1;
}

}  // namespace kestrom::requests::test
