#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include "config/credential_protection.h"
#include "tests/config/config_fixture.h"
#include "tests/servers/keyring_server.h"

namespace kestrom::config::test {
namespace {

using kestrom::test::servers::KeyringServer;

const QString kSmtp = QStringLiteral("SMTP/SmtpPasswd");

// The store as the program runs it, against the real keyring, one program
// start each call of run(): the keyring's state lives in a process (QtKeychain
// and libsecret keep theirs for the process's life).
class KeyringTest : public ConfigFixture {
protected:
    void SetUp() override { ASSERT_TRUE(keyring.isRunning()) << keyring.output().toStdString(); }

    // Every call in one program; one answer line each.
    QStringList run(const QStringList& calls, bool withBus = true, int boundMs = 10000) {
        QProcess program;
        QProcessEnvironment env = keyring.environment();
        // No bus at all: a machine without a desktop session.
        if (!withBus) {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
        }
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KEYRING_STORE), {path, QString::number(boundMs)});
        program.write(calls.join(u'\n').toLocal8Bit() + '\n');
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        QStringList answers = QString::fromLocal8Bit(program.readAllStandardOutput()).split(u'\n');
        if (answers.endsWith(QString())) answers.removeLast();
        EXPECT_EQ(answers.size(), calls.size()) << answers.join(u'|').toStdString();
        return answers;
    }
    QString run1(const QString& call, bool withBus = true) { return run({call}, withBus).value(0); }

    QString smtpStored() const { return stored(kSmtp).toString(); }
    bool keyFileMade() const { return QFile::exists(KeyFilePathFor(path)); }

    KeyringServer keyring;
};

TEST_F(KeyringTest, APasswordSavedGoesIntoTheKeyringAndTheFileHoldsNoSecret) {
    ASSERT_EQ(run1(QStringLiteral("save SMTP/SmtpPasswd smtp-Secret")), QStringLiteral("ok"));
    EXPECT_TRUE(smtpStored().startsWith(QStringLiteral("keyring:"))) << smtpStored().toStdString();
    EXPECT_FALSE(fileBytes().contains("smtp-Secret"));
    EXPECT_FALSE(fileBytes().contains("sodium:"));
    EXPECT_FALSE(keyFileMade());
    EXPECT_EQ(run1(QStringLiteral("read SMTP/SmtpPasswd")), QStringLiteral("smtp-Secret"));
    EXPECT_EQ(run1(QStringLiteral("unopened")), QString());

    // Saved again: a new entry replaces the old one, which goes.
    const QString first = smtpStored();
    const QByteArray before = fileBytes();
    ASSERT_EQ(run1(QStringLiteral("save SMTP/SmtpPasswd smtp-Secret-2")), QStringLiteral("ok"));
    EXPECT_NE(smtpStored(), first);
    EXPECT_EQ(run1(QStringLiteral("read SMTP/SmtpPasswd")), QStringLiteral("smtp-Secret-2"));
    WriteAll(path, before);
    EXPECT_EQ(run1(QStringLiteral("read SMTP/SmtpPasswd")), QString());
}

TEST_F(KeyringTest, ASealedPasswordReadsWithTheKeyringAndMovesIntoItOnTheNextSave) {
    // Saved where no keyring answers: sealed in the file, as before.
    ASSERT_EQ(run1(QStringLiteral("save SMTP/SmtpPasswd smtp-Secret"), false),
              QStringLiteral("ok"));
    EXPECT_TRUE(CredentialProtection::IsProtected(smtpStored())) << smtpStored().toStdString();
    EXPECT_FALSE(fileBytes().contains("smtp-Secret"));
    EXPECT_EQ(run1(QStringLiteral("read SMTP/SmtpPasswd"), false), QStringLiteral("smtp-Secret"));

    EXPECT_EQ(run({QStringLiteral("read SMTP/SmtpPasswd"),
                   QStringLiteral("save SMTP/SmtpPasswd smtp-Secret")}),
              QStringList({QStringLiteral("smtp-Secret"), QStringLiteral("ok")}));
    EXPECT_TRUE(smtpStored().startsWith(QStringLiteral("keyring:"))) << smtpStored().toStdString();
    EXPECT_EQ(run1(QStringLiteral("read SMTP/SmtpPasswd")), QStringLiteral("smtp-Secret"));
}

struct Outage {
    const char* what;
    bool locked;  // the keyring is there, but locked
    int opening;  // why the stored value cannot be opened
};

// Nothing stored is lost while the keyring is away: the mark stays through a
// save without a password, a password typed anew is sealed, and once the
// keyring is back both read, the sealed one moving into it when saved.
TEST_F(KeyringTest, WhileTheKeyringIsAwayTheSealedFormServesAndNothingIsLost) {
    const Outage outages[] = {
        {"stopped", false, static_cast<int>(Opening::NoKeyring)},
        {"locked", true, static_cast<int>(Opening::NotInKeyring)},
    };
    for (const Outage& o : outages) {
        SCOPED_TRACE(o.what);
        QFile::remove(path);
        ASSERT_EQ(run({QStringLiteral("save SMTP/SmtpPasswd smtp-Secret"),
                       QStringLiteral("save POP3/Pop3Passwd pop-Secret")}),
                  QStringList({QStringLiteral("ok"), QStringLiteral("ok")}));
        keyring.stopKeyring();
        if (o.locked) {
            ASSERT_TRUE(keyring.startKeyring(false)) << keyring.output().toStdString();
        }

        const QString mark = smtpStored();
        EXPECT_EQ(
            run({QStringLiteral("read SMTP/SmtpPasswd"), QStringLiteral("unopened"),
                 QStringLiteral("save SMTP/SmtpPasswd"),
                 QStringLiteral("save POP3/Pop3Passwd pop-Secret-2"),
                 QStringLiteral("read POP3/Pop3Passwd")}),
            QStringList(
                {QString(), QStringLiteral("POP3/Pop3Passwd %1 SMTP/SmtpPasswd %1").arg(o.opening),
                 QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("pop-Secret-2")}));
        EXPECT_EQ(smtpStored(), mark);
        EXPECT_TRUE(CredentialProtection::IsProtected(
            stored(QStringLiteral("POP3/Pop3Passwd")).toString()));

        ASSERT_TRUE(keyring.startKeyring()) << keyring.output().toStdString();
        EXPECT_EQ(
            run({QStringLiteral("read SMTP/SmtpPasswd"), QStringLiteral("read POP3/Pop3Passwd"),
                 QStringLiteral("save POP3/Pop3Passwd pop-Secret-2"), QStringLiteral("unopened")}),
            QStringList({QStringLiteral("smtp-Secret"), QStringLiteral("pop-Secret-2"),
                         QStringLiteral("ok"), QString()}));
        EXPECT_TRUE(stored(QStringLiteral("POP3/Pop3Passwd")).toString().startsWith(u"keyring:"));
        EXPECT_EQ(run1(QStringLiteral("read POP3/Pop3Passwd")), QStringLiteral("pop-Secret-2"));
    }
}

// A keyring that hangs holds a save up for the bound at most, and the
// password is sealed instead.
TEST_F(KeyringTest, AKeyringThatHangsIsGivenUpAndTheSealedFormServes) {
    keyring.freezeKeyring(true);
    EXPECT_EQ(
        run({QStringLiteral("save SMTP/SmtpPasswd smtp-Secret"),
             QStringLiteral("save POP3/Pop3Passwd pop-Secret"),
             QStringLiteral("read POP3/Pop3Passwd")},
            true, 300),
        QStringList({QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("pop-Secret")}));
    EXPECT_TRUE(CredentialProtection::IsProtected(smtpStored())) << smtpStored().toStdString();
    EXPECT_TRUE(
        CredentialProtection::IsProtected(stored(QStringLiteral("POP3/Pop3Passwd")).toString()));
    keyring.freezeKeyring(false);
}

// A renamed list's profile keeps its entry; a dropped one takes it along.
TEST_F(KeyringTest, AProfileKeepsItsEntryWhenRenamedAndTakesItAlongWhenDropped) {
    ASSERT_EQ(run({QStringLiteral("save Program/Subscribe/Friends/PopUser"),
                   QStringLiteral("save Program/Subscribe/Friends/PopPwd sub-Secret")}),
              QStringList({QStringLiteral("ok"), QStringLiteral("ok")}));
    plant(QStringLiteral("Program/Subscribe/Friends/PopUser"), QStringLiteral("anna"));
    ASSERT_EQ(run1(QStringLiteral("rename Friends Family")), QStringLiteral("ok"));
    EXPECT_FALSE(stored(QStringLiteral("Program/Subscribe/Friends/PopPwd")).isValid());
    EXPECT_EQ(run1(QStringLiteral("read Program/Subscribe/Family/PopPwd")),
              QStringLiteral("sub-Secret"));

    const QByteArray before = fileBytes();
    ASSERT_EQ(run1(QStringLiteral("drop Family")), QStringLiteral("ok"));
    WriteAll(path, before);
    EXPECT_EQ(run1(QStringLiteral("read Program/Subscribe/Family/PopPwd")), QString());
}

}  // namespace
}  // namespace kestrom::config::test
