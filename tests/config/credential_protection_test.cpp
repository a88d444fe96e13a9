/*
 * Checks how passwords are sealed for the configuration file, working on a real key file next to
 * it. A test seals a text with protect, then damages the sealed value, the key file or its
 * permissions, and reads it back with recover, which gives only the text, or open, which also
 * gives the reason. The key file on disk is the state the calls share, so tests change it between
 * calls and keep using the same protection object. The last tests cover several programs making
 * the key at once and a key that cannot be made.
 */
#include "config/credential_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include "platform/error_catalogue.h"
#include "tests/config/config_fixture.h"

namespace kestrom::config::test {
namespace {

class CredentialProtectionTest : public ConfigFixture {
protected:
    // The order of these two members matters: protection is built from keyFile, and members are
    // initialised in the order they are declared.
    QString keyFile = KeyFilePathFor(path);
    CredentialProtection protection{keyFile};
};

TEST_F(CredentialProtectionTest, KeyFileLivesBesideTheConfiguration) {
    EXPECT_EQ(keyFile, dir.filePath(QStringLiteral("Kestrom.key")));
}

TEST_F(CredentialProtectionTest, ProtectsWithAKeyFileOnlyTheOwnerCanRead) {
    const QString password = QStringLiteral("Gr\u00fcn-Katze 7");
    // Building the protection object makes no key file; the first call of protect does.
    EXPECT_FALSE(QFile::exists(keyFile));
    const QString first = protection.protect(password);
    const QString second = protection.protect(password);

    struct stat info {};
    ASSERT_EQ(stat(keyFile.toLocal8Bit().constData(), &info), 0);
    // The mask drops the file type bits that stat reports along with the permissions, leaving read
    // and write for the owner and nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(CredentialProtection::IsProtected(first));
    EXPECT_FALSE(first.contains(QStringLiteral("Katze")));
    EXPECT_NE(first, second);  // a fresh nonce each time
    EXPECT_EQ(protection.recover(first), password);
    EXPECT_EQ(protection.recover(second), password);
    EXPECT_EQ(protection.recover(protection.protect(QString())), QString());
}

// A value without the prefix counts as a password stored unsealed. Reading one must not make a key
// file as a side effect.
TEST_F(CredentialProtectionTest, GivesAPlainPasswordBackAsItIs) {
    EXPECT_EQ(protection.recover(QStringLiteral("legacy pass")), QStringLiteral("legacy pass"));
    EXPECT_FALSE(QFile::exists(keyFile));
}

TEST_F(CredentialProtectionTest, ADamagedValueGivesAnEmptyPassword) {
    const QString good = protection.protect(QStringLiteral("secret"));
    QString flipped = good;
    // Position 47, as the prefix has 7 characters. Four base64 characters carry three bytes, so
    // character 40 of the data falls in byte 30, well away from the end.
    const qsizetype inside = QStringLiteral("sodium:").size() + 40;
    // An A becomes B and anything else becomes A, so the character always changes and stays a
    // base64 one. The value still decodes, and only the check of its contents can refuse it.
    flipped[inside] = flipped[inside] == u'A' ? u'B' : u'A';
    const QString damaged[] = {
        QStringLiteral("sodium:"),
        QStringLiteral("sodium:not base64 at all!"),
        QStringLiteral("sodium:") + QString::fromLatin1(QByteArray(20, 'n').toBase64()),
        good.left(good.size() - 8),
        flipped,
    };
    for (const QString& value : damaged) {
        EXPECT_EQ(protection.recover(value), QString()) << value.toStdString();
    }
}

TEST_F(CredentialProtectionTest, AnotherKeyOrNoKeyGivesAnEmptyPassword) {
    const QString value = protection.protect(QStringLiteral("secret"));
    // 32 bytes is the size of a real key, so the file is accepted as a key and the failure comes
    // from opening the value with it.
    WriteAll(keyFile, QByteArray(32, 'k'));
    EXPECT_EQ(protection.recover(value), QString());
    ASSERT_TRUE(QFile::remove(keyFile));
    EXPECT_EQ(protection.recover(value), QString());
}

// Why a stored value gives no password: the start tells the user which.
TEST_F(CredentialProtectionTest, OpeningTellsWhyThereIsNoPassword) {
    const QString value = protection.protect(QStringLiteral("secret"));
    // The true key is kept in memory because the loop below deletes and rewrites the file for each
    // case.
    const QByteArray key = ReadAll(keyFile);
    const struct {
        const char* what;
        QByteArray keyBytes;  // empty: no key file
        QString stored;
        Opening opening;
        const char* password;
    } cases[] = {
        {"opened", key, value, Opening::Opened, "secret"},
        {"plain", key, QStringLiteral("legacy pass"), Opening::Plain, "legacy pass"},
        {"damaged value", key, value.left(value.size() - 8), Opening::NotOpened, ""},
        {"another key", QByteArray(32, 'k'), value, Opening::NotOpened, ""},
        {"no key file", {}, value, Opening::NoKey, ""},
        {"truncated key", key.left(10), value, Opening::BadKey, ""},
        {"longer key", key + 'x', value, Opening::BadKey, ""},
    };
    for (const auto& c : cases) {
        // Removed first, so that a case without key bytes runs with no file and not with the key
        // of the case before.
        QFile::remove(keyFile);
        if (!c.keyBytes.isEmpty()) WriteAll(keyFile, c.keyBytes);
        const OpenedPassword opened = protection.open(c.stored);
        EXPECT_EQ(opened.opening, c.opening) << c.what;
        EXPECT_EQ(opened.password.text(), QString::fromLatin1(c.password)) << c.what;
    }
}

// Only a file that holds no key is moved, and never over an earlier copy.
TEST_F(CredentialProtectionTest, AKeyFileThatHoldsNoKeyIsMovedAside) {
    EXPECT_EQ(protection.moveUnusableKeyAside(), QString());
    const QString value = protection.protect(QStringLiteral("secret"));
    EXPECT_EQ(protection.moveUnusableKeyAside(), QString());
    // Any 32 bytes count as a key, even when they do not open what is stored, so this file stays
    // where it is.
    WriteAll(keyFile, QByteArray(32, 'k'));
    EXPECT_EQ(protection.moveUnusableKeyAside(), QString());
    EXPECT_TRUE(QFile::exists(keyFile));

    // With the first name taken, the five bytes written next must go to ".damaged.2".
    WriteAll(keyFile + QStringLiteral(".damaged"), "an earlier copy");
    WriteAll(keyFile, "short");
    EXPECT_EQ(protection.moveUnusableKeyAside(), keyFile + QStringLiteral(".damaged.2"));
    EXPECT_FALSE(QFile::exists(keyFile));
    EXPECT_EQ(ReadAll(keyFile + QStringLiteral(".damaged")), "an earlier copy");
    EXPECT_EQ(ReadAll(keyFile + QStringLiteral(".damaged.2")), "short");
    // A new key can be made now.
    EXPECT_EQ(protection.recover(protection.protect(QStringLiteral("new"))), QStringLiteral("new"));
    // The new key is well formed but did not seal this value, so the reason is NotOpened and not
    // NoKey or BadKey.
    EXPECT_EQ(protection.open(value).opening, Opening::NotOpened);
}

// A key file is never replaced: every password stored so far needs it. One
// that holds no key is an error for the save that needs it.
TEST_F(CredentialProtectionTest, NeverReplacesAKeyFile) {
    // Too short, one byte too long, and empty: an empty file still counts as a key file in place
    // and not as a missing one.
    const QByteArray wrong[] = {"short", QByteArray(33, 'k'), QByteArray()};
    for (const QByteArray& bytes : wrong) {
        WriteAll(keyFile, bytes);
        EXPECT_EQ(ErrorOf([&] { protection.protect(QStringLiteral("secret")); }), kStoreUnreadable)
            << bytes.size();
        EXPECT_EQ(ReadAll(keyFile), bytes);
    }
}

TEST_F(CredentialProtectionTest, AKeyFileOpenToOthersIsClosedWhenRead) {
    const QString value = protection.protect(QStringLiteral("secret"));
    // This makes the mode 0604; reading a password must bring it back to 0600.
    QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_EQ(protection.recover(value), QStringLiteral("secret"));
    struct stat info {};
    ASSERT_EQ(stat(keyFile.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Programs saving their first password at the same moment make one key
// between them, and both passwords can be read with it.
TEST_F(CredentialProtectionTest, FirstSavesAtOnceShareOneKey) {
    constexpr int kSaves = 4;
    // A race shows only now and then, so it is run ten times, each time from no key file.
    for (int trial = 0; trial < 10; ++trial) {
        QFile::remove(keyFile);
        QProcess saves[kSaves];
        for (int i = 0; i < kSaves; ++i) {
            saves[i].start(QStringLiteral(PROTECT_PASSWORD),
                           {path, QStringLiteral("password%1").arg(i)});
            ASSERT_TRUE(saves[i].waitForStarted(5000));
        }
        // The programs wait for this line. All four are started before the first is released,
        // which brings their saves close together.
        for (QProcess& save : saves) save.write("go\n");
        for (int i = 0; i < kSaves; ++i) {
            ASSERT_TRUE(saves[i].waitForFinished(10000));
            const QString value = QString::fromLatin1(saves[i].readAllStandardOutput()).trimmed();
            // Read with the key file left on disk: a program that had sealed with a key of its
            // own, since lost, would fail here.
            EXPECT_EQ(protection.recover(value), QStringLiteral("password%1").arg(i))
                << "trial " << trial << ": " << value.toStdString();
        }
    }
}

TEST_F(CredentialProtectionTest, FailsWhenTheKeyFileCannotBeMade) {
    // A path below a plain file cannot be created by anyone, whatever their rights, unlike one in
    // a folder that is merely read-only.
    WriteAll(dir.filePath(QStringLiteral("plain")), "not a folder");
    CredentialProtection nowhere(dir.filePath(QStringLiteral("plain/Kestrom.key")));
    EXPECT_EQ(ErrorOf([&] { nowhere.protect(QStringLiteral("secret")); }), kStoreUnwritable);
}

}  // namespace
}  // namespace kestrom::config::test
