/*
 * Drives the check of the settings made at program start and compares the boxes it shows with what
 * was done to the files beforehand. start() clears the fake user interface, runs the check on the
 * shared store and returns the box texts; calling it again stands for the next start, which must
 * be silent about trouble already told. The tests damage the settings file, the key file or an
 * in-memory keyring between such calls, then check what was kept.
 */
#include "config/start_checks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "config/configuration.h"
#include "config/credential_protection.h"
#include "config/options.h"
#include "config/server_settings.h"
#include "tests/config/config_fixture.h"
#include "tests/support/fakes.h"

namespace kestrom::config::test {
namespace {

using kestrom::test::FakeUi;

// ConfigFixture supplies the store and the path of its file. The boxes and beeps held in ui belong
// to the latest start, because start() clears them first.
class StartChecksTest : public ConfigFixture {
protected:
    // The boxes of one start, each after its beep.
    std::vector<QString> start() {
        ui.clear();
        CheckSettingsAtStart(store, ui);
        std::vector<QString> texts;
        for (const auto& box : ui.boxes()) {
            EXPECT_EQ(box.title, QStringLiteral("Kestrom"));
            EXPECT_EQ(box.icon, Icon::Exclamation);
            texts.push_back(box.text);
        }
        // One beep for each box. Without a box the count must be 0, so a lone beep fails as well.
        EXPECT_EQ(ui.beeps(), static_cast<int>(texts.size()));
        return texts;
    }

    FakeUi ui;
};

TEST_F(StartChecksTest, ASoundOrFreshFileSaysNothing) {
    // The first start leaves the Program section behind, so the second one runs on a store that
    // already has it.
    EXPECT_TRUE(start().empty());
    EXPECT_TRUE(store.sectionExists(QStringLiteral("Program")));
    EXPECT_TRUE(start().empty());
}

// Said once, at the start that repairs; a second damage gets a copy of its
// own beside the first.
TEST_F(StartChecksTest, DamagedSettingsAreToldOnceWithWhereTheirCopyIs) {
    // The first content has a line of control characters without an equals sign, the second a
    // section header without its closing bracket. As they differ, the checks below can tell the
    // two copies apart.
    const QByteArray first = "[SMTP]\nSmtpHost=mail.example.org\nbinary \x01\x02 junk\n";
    const QByteArray second = "[POP3\nPop3Host=pop.example.org\n";
    WriteAll(path, first);
    const QString copy = path + QStringLiteral(".damaged");

    std::vector<QString> said = start();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains(QStringLiteral("settings file %1 was damaged").arg(path)))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("kept as %1.").arg(copy))) << said[0].toStdString();
    EXPECT_EQ(ReadAll(copy), first);
    EXPECT_TRUE(start().empty());

    // The copy of the first damage still holds the plain .damaged name, so this one must go to
    // .damaged.2 and leave the first copy's bytes alone.
    WriteAll(path, second);
    said = start();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains(QStringLiteral("kept as %1.2.").arg(copy)))
        << said[0].toStdString();
    EXPECT_EQ(ReadAll(copy), first);
    EXPECT_EQ(ReadAll(copy + QStringLiteral(".2")), second);
    EXPECT_TRUE(start().empty());
}

// One way to spoil the key file. harm is given the file's path and its intact bytes, so it can
// remove the file, cut it short or write another key over it.
struct KeyFault {
    const char* what;
    std::function<void(const QString& keyFile, const QByteArray& key)> harm;
    const char* why;  // how the box names the fault
    bool keptAside;   // the key file is moved aside so that a new key can be made
};

// Each stored password is kept as it was stored, whatever is saved over it
// without a password typed anew, and opens again with the right key.
TEST_F(StartChecksTest, PasswordsTheKeyDoesNotOpenAreToldOnceAndKept) {
    // The truncated file alone is moved aside. A removed file leaves nothing to move, and 32 other
    // bytes still pass as a key, one that merely does not open these passwords, so that file stays
    // where it is.
    const KeyFault faults[] = {
        {"missing", [](const QString& file, const QByteArray&) { QFile::remove(file); },
         "is missing.", false},
        {"truncated",
         [](const QString& file, const QByteArray& key) { WriteAll(file, key.left(10)); },
         "was damaged; it is kept as ", true},
        {"another key",
         [](const QString& file, const QByteArray&) { WriteAll(file, QByteArray(32, 'k')); },
         "does not open them", false},
    };
    const QString keyFile = KeyFilePathFor(path);
    // The order is that in which the box names the owners of the passwords, and index i pairs a
    // name with its value in before.
    const QString names[] = {QStringLiteral("SMTP/SmtpPasswd"), QStringLiteral("POP3/Pop3Passwd"),
                             QStringLiteral("Program/Subscribe/Friends/PopPwd"),
                             QStringLiteral("Bounces/BouncePasswd")};
    for (const KeyFault& fault : faults) {
        // Each fault starts from an empty folder. A .damaged copy left by the truncated key would
        // upset the keptAside check of the next fault. removeRecursively() deletes the folder
        // itself too, hence the mkpath().
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        ASSERT_TRUE(start().empty());
        ASSERT_EQ(PutServerConnection(store, Server::Smtp,
                                      {{},
                                       587,
                                       Security::StartTls,
                                       QStringLiteral("ann"),
                                       QStringLiteral("smtp-Secret")}),
                  0);
        store.writePassword(QStringLiteral("POP3"), QStringLiteral("Pop3Passwd"),
                            QStringLiteral("pop-Secret"));
        ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                      QStringLiteral("sub-Secret")),
                  0);
        ASSERT_EQ(
            PutServerConnection(
                store, Server::Bounce,
                {{}, 995, Security::Tls, QStringLiteral("bounces"), QStringLiteral("b-Secret")}),
            0);
        // These are the protected texts as they stand in the file, not the passwords: they must
        // come through the saves below unchanged.
        std::vector<QString> before;
        for (const QString& name : names) before.push_back(stored(name).toString());
        const QByteArray key = ReadAll(keyFile);
        // With its own key in place the store gives no cause for a box, which ties the box below
        // to the harm done next.
        ASSERT_TRUE(start().empty()) << fault.what;

        fault.harm(keyFile, key);
        std::vector<QString> said = start();
        // Four unreadable passwords share one box instead of getting one each.
        ASSERT_EQ(said.size(), 1u) << fault.what;
        EXPECT_TRUE(said[0].startsWith(
            QStringLiteral(
                "Kestrom cannot read the stored passwords of the SMTP server, the POP3 server, the "
                "subscription profile of \"Friends\", the bounce mailbox.\n\nThe password key "
                "file ") +
            keyFile + u' '))
            << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QString::fromLatin1(fault.why))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("Enter these passwords again")));
        const QString copy = keyFile + QStringLiteral(".damaged");
        EXPECT_EQ(QFile::exists(copy), fault.keptAside) << fault.what;
        if (fault.keptAside) {
            EXPECT_TRUE(said[0].contains(copy));
            // The copy holds the ten bytes that the harm left, not the intact key.
            EXPECT_EQ(ReadAll(copy), key.left(10));
        }
        EXPECT_TRUE(start().empty()) << fault.what;

        // The Options dialog saved as it shows the settings: no password typed.
        OptionsValues shown;
        ASSERT_EQ(GetServerOptions(store, shown), 0);
        ASSERT_EQ(GetDeliveryOptions(store, shown), 0);
        // Passwords that cannot be opened reach the dialog's values as empty text. Saving these
        // must not be taken for a wish to erase what is stored.
        EXPECT_EQ(shown.smtpPassword, QString());
        EXPECT_EQ(shown.bouncePassword, QString());
        ASSERT_EQ(SaveOptions(store, ui, shown), 0) << fault.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(stored(names[i]).toString(), before[i]) << fault.what << " " << i;
        }

        // A password typed anew replaces its value; the others are told already.
        shown.smtpPassword = QStringLiteral("new-Secret");
        ASSERT_EQ(SaveOptions(store, ui, shown), 0) << fault.what;
        // The new password reads back at once after each fault, also where the key file had been
        // removed or moved aside.
        EXPECT_EQ(GetServerConnection(store, Server::Smtp).password, QStringLiteral("new-Secret"));
        EXPECT_TRUE(start().empty()) << fault.what;

        // The right key opens what was kept, and now the new one is told.
        WriteAll(keyFile, key);
        // These two values were protected with the original key and left alone by both saves, so
        // they open again. The SMTP password was protected while that key was away and is now the
        // one that cannot be read.
        EXPECT_EQ(GetPop3Pwd(store), QStringLiteral("pop-Secret")) << fault.what;
        EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Friends")),
                  QStringLiteral("sub-Secret"));
        said = start();
        ASSERT_EQ(said.size(), 1u) << fault.what;
        // The bounce mailbox is not named, so its password opens again as well.
        EXPECT_TRUE(said[0].startsWith(
            QStringLiteral("Kestrom cannot read the stored passwords of the SMTP server.")))
            << said[0].toStdString();
    }
}

// A keyring in the process: holds what is written while it answers.
class MemoryKeyring : public Keyring {
public:
    // Whether the keyring answers is tested before the entry is looked up, so a silent keyring
    // reports NoAnswer even for an entry it holds. The caller's password is changed for Done
    // alone.
    Answer read(const QString& entry, Secret& password) override {
        if (!answering) return Answer::NoAnswer;
        if (!entries.contains(entry)) return Answer::NotFound;
        password = Secret::FromText(entries.value(entry));
        return Answer::Done;
    }
    Answer write(const QString& entry, const Secret& password) override {
        if (!answering) return Answer::NoAnswer;
        entries.insert(entry, password.text());
        return Answer::Done;
    }
    Answer remove(const QString& entry) override {
        if (!answering) return Answer::NoAnswer;
        // QMap::remove() gives the number of entries removed, so 0 becomes NotFound.
        return entries.remove(entry) ? Answer::Done : Answer::NotFound;
    }
    bool answering = true;
    QMap<QString, QString> entries;
};

// Kept in the keyring and sealed alike, each told with its own cause.
TEST_F(StartChecksTest, PasswordsTheKeyringCannotGiveAreToldOnceWithTheirCause) {
    MemoryKeyring keyring;
    // From here on the store hands new passwords to this keyring, so the two written below depend
    // on its answers and not on the key file.
    store.setKeyring(&keyring);
    ASSERT_TRUE(start().empty());
    store.writePassword(QStringLiteral("POP3"), QStringLiteral("Pop3Passwd"),
                        QStringLiteral("pop-Secret"));
    ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                  QStringLiteral("sub-Secret")),
              0);
    ASSERT_TRUE(start().empty());

    keyring.answering = false;
    std::vector<QString> said = start();
    ASSERT_EQ(said.size(), 1u);
    // The whole text is compared, which also shows that the key file is not blamed for passwords
    // kept in the keyring.
    EXPECT_EQ(said[0],
              QStringLiteral("Kestrom cannot read the stored passwords of the POP3 server, the "
                             "subscription profile of \"Friends\".\n\nThe desktop keyring does "
                             "not answer.\n\nEnter these passwords again in the Options dialog. "
                             "The stored values are kept as they are: once the keyring is back "
                             "and unlocked they can be read again."));
    EXPECT_TRUE(start().empty());

    // The keyring back without one entry, and a sealed value no key opens.
    keyring.answering = true;
    // With no entries left, the answer for the two passwords changes from NoAnswer to NotFound, a
    // new cause that is told although the passwords were named before.
    keyring.entries.clear();
    // Without a keyring the SMTP password is sealed with the key file. Removing that file leaves a
    // value that cannot be opened, and the keyring is set again before the start so that both
    // causes meet in one box.
    store.setKeyring(nullptr);
    store.writePassword(QStringLiteral("SMTP"), QStringLiteral("SmtpPasswd"),
                        QStringLiteral("smtp-Secret"));
    QFile::remove(KeyFilePathFor(path));
    store.setKeyring(&keyring);
    said = start();
    ASSERT_EQ(said.size(), 1u);
    // The sentence on the key file runs straight into the one on the keyring, and the closing
    // advice below joins both remedies.
    EXPECT_TRUE(
        said[0].contains(QStringLiteral(" is missing. The desktop keyring does not hold "
                                        "them, or it is locked.")))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral(
        "with the right key file or once the keyring is back and unlocked they can be read again")))
        << said[0].toStdString();
}

}  // namespace
}  // namespace kestrom::config::test
