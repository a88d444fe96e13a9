// The broadcast and the test send with a bounce address and a DKIM key: what
// the server records, checked by dkimpy, and the settings that stop a send
// before it connects.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "config/server_settings.h"
#include "mail/dkim_settings.h"
#include "mail/send_texts.h"
#include "tests/mail/dkim_fixture.h"
#include "tests/mail/send_fixture.h"
#include "tests/servers/scripted_peer.h"
#include "tests/support/controls.h"

namespace kestrom::mail::test {
namespace {

using kestrom::test::Click;
using kestrom::test::Find;

enum class Route { Broadcast, TestSend };

const char* Name(Route route) { return route == Route::Broadcast ? "broadcast" : "test send"; }

class SignedSendTest : public SendFixture {
protected:
    static void SetUpTestSuite() {
        SendFixture::SetUpTestSuite();
        keys_ = new QTemporaryDir;
        MakeKey(Key("rsa.pem"), QStringLiteral("RSA"));
        MakeKey(Key("ed25519.pem"), QStringLiteral("ed25519"));
        MakeKey(Key("ec.pem"), QStringLiteral("EC"));
        OpenSsl({QStringLiteral("pkey"), QStringLiteral("-in"), Key("rsa.pem"),
                 QStringLiteral("-pubout"), QStringLiteral("-out"), Key("public.pem")});
        QFile rsa(Key("rsa.pem"));
        ASSERT_TRUE(rsa.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = rsa.readAll().split('\n');
        lines.remove(5, 6);
        QFile damaged(Key("damaged.pem"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(lines.join('\n'));
    }
    static void TearDownTestSuite() {
        delete keys_;
        keys_ = nullptr;
        SendFixture::TearDownTestSuite();
    }
    static QString Key(const char* name) { return keys_->filePath(QString::fromLatin1(name)); }

    void SetUp() override {
        SendFixture::SetUp();
        makeList(QStringLiteral("Friends"), Numbered("friend%1@example.net", 101));
        host_.lists = {QStringLiteral("Friends")};
    }

    void setSigning(const config::DkimValues& values, const QString& bounce) {
        ASSERT_EQ(config::PutDkimValues(*store_, values), 0);
        ASSERT_EQ(config::PutBounceAddress(*store_, bounce), 0);
    }

    // Sends the current message as the user would, to the lists or to the
    // test address, and waits for the end.
    void send(Route route) {
        setSmtp("ShowTestSend",
                route == Route::TestSend ? QStringLiteral(" 1") : QStringLiteral(" 0"));
        setSmtp("TestSendAddr", QStringLiteral("tester@example.net"));
        Broadcast b(context());
        if (route == Route::TestSend) {
            fakes_.ui.modals.push_back([&](QDialog& d) {
                fakes_.ui.modals.push_front([&](QDialog& test) { return runTestSend(test); });
                Click(Find<QPushButton>(d, "cmdWiz", 0));
                Click(Find<QPushButton>(d, "cmdWiz", 2));
                return d.result();
            });
        }
        b.SendCurrentMessage();
        EXPECT_TRUE(WaitUntil([&] { return !b.IsBusy() && progressWindow() == nullptr; }));
    }

    static inline QTemporaryDir* keys_ = nullptr;
};

// Every message that leaves is signed once, for its message file: each
// transaction of a broadcast carries the same signature, bodies in UTF-8,
// attachments and lines that begin with a dot verify with dkimpy, and a
// message changed on its way does not. The bounce address is the envelope's
// sender; From stays the sender's.
TEST_F(SignedSendTest, WhatLeavesIsSignedAndVerifiesAndBouncesToTheBounceAddress) {
    QByteArray binary;
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
    host_.attachments = file(QStringLiteral("Report.BIN"), binary) + u',' +
                        file(QStringLiteral("notes.txt"), ".first\n..second\nGrüße\n.\n");
    host_.subjectText = QStringLiteral("  Grüße aus Köln  ");
    host_.bodyText =
        QStringLiteral("Hallo zusammen\n.starts with a dot\n..two\n.\nÄnderung — 東京\n");
    ASSERT_EQ(config::PutRemoveRequestsAddress(*store_, QStringLiteral("remove@example.org")), 0);

    const QString bounces = QStringLiteral("bounces@lists.example.org");
    const struct {
        const char* name;
        config::DkimValues dkim;
        QString bounce;
        Route route;
    } cases[] = {
        {"RSA",
         {QStringLiteral("example.org"), QStringLiteral("k2026"), Key("rsa.pem")},
         bounces,
         Route::Broadcast},
        {"Ed25519, no bounce address",
         {QStringLiteral("mail.example.org"), QStringLiteral("ed.1"), Key("ed25519.pem")},
         {},
         Route::Broadcast},
        {"RSA",
         {QStringLiteral("example.org"), QStringLiteral("k2026"), Key("rsa.pem")},
         bounces,
         Route::TestSend},
        {"Ed25519",
         {QStringLiteral("example.org"), QStringLiteral("ed"), Key("ed25519.pem")},
         bounces,
         Route::TestSend},
        {"unsigned", {}, bounces, Route::Broadcast},
    };
    DkimRecords records;
    QStringList files;
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + Name(c.route));
        server_->clear();
        fakes_.ui.clear();
        setSigning(c.dkim, c.bounce);
        send(c.route);
        EXPECT_EQ(boxes().size(), 1u) << boxes().join(u'\n').toStdString();

        const auto transactions = server_->transactions();
        ASSERT_EQ(transactions.size(), c.route == Route::Broadcast ? 2u : 1u);
        QStringList signatures;
        for (const auto& t : transactions) {
            EXPECT_EQ(t.mailFrom,
                      c.bounce.isEmpty() ? QStringLiteral("ann@example.org") : c.bounce);
            EXPECT_EQ(t.header(QStringLiteral("From")),
                      QStringLiteral("Ann Example <ann@example.org>"));
            for (const QString& line : t.rawHeaders()) {
                if (line.startsWith(QStringLiteral("DKIM-Signature:"), Qt::CaseInsensitive))
                    signatures << line;
            }
        }
        if (c.dkim.isEmpty()) {
            EXPECT_TRUE(signatures.isEmpty());
            continue;
        }
        ASSERT_EQ(signatures.size(), static_cast<qsizetype>(transactions.size()));
        EXPECT_EQ(signatures.front(), signatures.back());
        EXPECT_TRUE(
            transactions[0].rawHeaders().front().startsWith(QStringLiteral("DKIM-Signature:")));

        const config::DkimRecord record = CheckDkimKey(c.dkim);
        records.emplace_back(record.name, record.strings.join(QString()));
        const QString stem = QStringLiteral("%1.%2").arg(files.size());
        for (const auto& t : transactions) {
            files << file(stem.arg(files.size()) + QStringLiteral(".eml"), t.data);
            expected << QStringLiteral("pass");
        }
        QByteArray changed = transactions[0].data;
        ASSERT_TRUE(changed.contains("Hallo zusammen"));
        files << file(stem.arg(QStringLiteral("changed.eml")),
                      changed.replace("Hallo zusammen", "Hallo Zusammen"));
        expected << QStringLiteral("fail");
    }
    EXPECT_EQ(DkimVerdicts(records, files, folder_.filePath(QStringLiteral("records.txt"))),
              expected);
}

// A key that cannot be used, names DNS does not take, signing set only in
// part or a bounce address that is no mailbox stop the send with their
// message before it connects: nothing reaches the server, nothing is marked.
TEST_F(SignedSendTest, SettingsThatCannotSignStopTheSendBeforeItConnects) {
    servers::ScriptedPeer peer([](servers::PeerConnection& c, int) {
        c.send("220 peer ESMTP\r\n");
        c.readLine(2000);
    });
    const QString domain = QStringLiteral("example.org");
    const QString selector = QStringLiteral("k2026");
    const QString rsa = Key("rsa.pem");
    const struct {
        const char* name;
        config::DkimValues dkim;
        QString bounce;
        QString text;
    } cases[] = {
        {"a damaged key",
         {domain, selector, Key("damaged.pem")},
         {},
         DkimSettingsMessage(
             QStringLiteral("The DKIM key file \"%1\" holds no readable private key.")
                 .arg(Key("damaged.pem")))},
        {"a key file that is not there",
         {domain, selector, Key("absent.pem")},
         {},
         DkimSettingsMessage(
             QStringLiteral("The DKIM key file \"%1\" cannot be read.").arg(Key("absent.pem")))},
        {"a key of the wrong type",
         {domain, selector, Key("ec.pem")},
         {},
         DkimSettingsMessage(
             QStringLiteral("The DKIM key in \"%1\" is neither an RSA nor an Ed25519 key.")
                 .arg(Key("ec.pem")))},
        {"the public key",
         {domain, selector, Key("public.pem")},
         {},
         DkimSettingsMessage(QStringLiteral("The DKIM key file \"%1\" holds a public key or a "
                                            "certificate; the private key is needed.")
                                 .arg(Key("public.pem")))},
        {"a selector with spaces",
         {domain, QStringLiteral("my key"), rsa},
         {},
         DkimSettingsMessage(QStringLiteral("The DKIM selector \"my key\" is no DNS name: it takes "
                                            "letters, digits and hyphens between dots."))},
        {"a key without a selector",
         {domain, {}, rsa},
         {},
         DkimSettingsMessage(QStringLiteral("DKIM signing needs the signing domain, the selector "
                                            "and the private key file; the selector is missing."))},
        {"a domain alone",
         {domain, {}, {}},
         {},
         DkimSettingsMessage(QStringLiteral(
             "DKIM signing needs the signing domain, the selector and the private key file; the "
             "selector and the private key file are missing."))},
        {"a bounce address that is no mailbox",
         {},
         QStringLiteral("bounces at example.org"),
         BadBounceMessage(QStringLiteral("bounces at example.org"))},
    };
    for (Route route : {Route::Broadcast, Route::TestSend}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + Name(route));
            resetSettings();
            usePort(peer.port());
            setSigning(c.dkim, c.bounce);
            fakes_.ui.clear();
            host_.busyCalls.clear();
            send(route);
            const QString title = route == Route::Broadcast ? QStringLiteral("Send")
                                                            : QStringLiteral("SetTestSend()");
            EXPECT_EQ(boxes(), QStringList{title + u'|' + c.text});
            EXPECT_EQ(fakes_.ui.beeps(), 1);
            EXPECT_TRUE(host_.busyCalls.empty());
        }
    }
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty());
}

}  // namespace
}  // namespace kestrom::mail::test
