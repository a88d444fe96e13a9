/*
 * Checks the settings functions built on the store: the first-run marker, numbers, texts, hosts
 * and the subscription profiles with their protected passwords. These functions fail in different
 * ways, and the tests pin down which: some return an error number, some fall back to 0 or an empty
 * text, and some show a box through the FakeUi, which records beeps and boxes as events. SetUp()
 * installs the sections, and tests about missing ones then overwrite or remove the file. A profile
 * is a section under Program/Subscribe holding PopUser and PopPwd, and its password can only be
 * opened with the key in the separate file named by KeyFilePathFor().
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "tests/config/config_fixture.h"
#include "tests/support/fakes.h"

namespace kestrom::config::test {
namespace {

using kestrom::test::FakeUi;
using kestrom::test::UiEvent;

// The section behind the list name "Friends", for tests that plant or inspect a profile without
// going through the profile functions.
const QString kFriends = QStringLiteral("Program/Subscribe/Friends");

// Adds installed sections and a recording user interface to the fixture's temporary file.
class ConfigurationTest : public ConfigFixture {
protected:
    // Without the sections the setters would have nowhere to write: PutNewsHost(), for one,
    // returns kNotFound instead of creating its section.
    void SetUp() override { store.EnsureInstalledSections(); }

    // The one standard error box expected, after its beep.
    void expectErrorBox(int number, const QString& title) {
        // Guards the indexing below, which would run past the end of a shorter list. The count is
        // exact, so a test that expects a second box has to call ui.clear() first. A failure here
        // leaves only this helper, not the test that called it.
        ASSERT_EQ(ui.events.size(), 2u);
        EXPECT_EQ(ui.events[0].kind, UiEvent::Kind::Beep);
        EXPECT_EQ(ui.events[1].text, ErrorText(number, ErrorDescription(number)));
        EXPECT_EQ(ui.events[1].title, title);
        EXPECT_EQ(ui.events[1].icon, Icon::Exclamation);
    }

    FakeUi ui;
};

// The answer is -1 once configured and 0 before that. Asking does not set the marker; only saving
// does, and saving again keeps it. None of this may show a box.
TEST_F(ConfigurationTest, FirstRunIsOverOnceTheOptionsAreSaved) {
    EXPECT_EQ(IsConfigInitialized(store), 0);
    EXPECT_EQ(IsConfigInitialized(store), 0);  // not answering changes nothing
    PutAppConfig(store, ui);
    EXPECT_EQ(stored(QStringLiteral("Program/InitConfig")).toString(), QStringLiteral("1"));
    EXPECT_EQ(IsConfigInitialized(store), -1);
    PutAppConfig(store, ui);
    EXPECT_EQ(IsConfigInitialized(store), -1);
    EXPECT_TRUE(ui.events.empty());
}

// The answer is either a state, -1 or 0, or the error number of a failed read.
struct MarkerCase {
    const char* stored;
    int answer;
};

// The whole trimmed text must be "1": " 1" counts, while "11" does not, although it starts with
// the right digit. Eight characters are too many for the small buffer the marker is read through,
// and that failure is returned as it is, not taken for an unanswered first run.
TEST_F(ConfigurationTest, OnlyTheMarkerOneCountsAsConfigured) {
    const MarkerCase cases[] = {
        {"1", -1}, {" 1", -1}, {"1 ", -1}, {"yes", 0},
        {"0", 0},  {"11", 0},  {"", 0},    {"12345678", kMoreData},
    };
    for (const MarkerCase& c : cases) {
        // Writes over the same key each time, so a case needs no clearing up after the one before.
        plant(QStringLiteral("Program/InitConfig"), QString::fromLatin1(c.stored));
        EXPECT_EQ(IsConfigInitialized(store), c.answer) << '"' << c.stored << '"';
    }
}

// The file is replaced by one with only an SMTP section, which drops the Program section made by
// SetUp(). A missing section gives kNotFound, whereas a missing marker in an existing section
// gives 0.
TEST_F(ConfigurationTest, AMissingProgramSectionIsReportedBySavingTheOptions) {
    WriteAll(path, "[SMTP]\n.=\n");
    EXPECT_EQ(IsConfigInitialized(store), kNotFound);
    PutAppConfig(store, ui);
    expectErrorBox(kNotFound, QStringLiteral("PutAppConfig()"));
    // Saving must report the missing section and not quietly create it.
    EXPECT_FALSE(store.sectionExists(QStringLiteral("Program")));
}

// Two results for one stored value, because GetShowTestSend() turns a failure into 0 while
// GetRemoveOption() returns the error number in place of the value.
struct SettingNumberCase {
    const char* what;
    QVariant stored;  // invalid: no value
    int showTestSend;
    int removeOption;
};

// A word is not a failure: it has no leading digits and counts as 0 for both. 70000 is above 32767
// and overflows. 128 digits do not fit a buffer of 128, so that case fails on its length before it
// is treated as a number.
TEST_F(ConfigurationTest, NumericSettingsGiveTheirValueOrTheirFailure) {
    const SettingNumberCase cases[] = {
        {"1", QStringLiteral("1"), 1, 1},
        {"blank 1", QStringLiteral(" 1"), 1, 1},
        {"1 blank", QStringLiteral("1 "), 1, 1},
        {"blank 0", QStringLiteral(" 0"), 0, 0},
        {"a word", QStringLiteral("yes"), 0, 0},
        {"too large", QStringLiteral("70000"), 0, err::Overflow},
        {"too long", Chars(128, u'1'), 0, kMoreData},
        {"missing", QVariant(), 0, kNotFound},
    };
    for (const SettingNumberCase& c : cases) {
        for (const char* name : {"SMTP/ShowTestSend", "SMTP/RemoveOption"}) {
            // Takes out the previous case's value, so that the "missing" case really finds none.
            // The temporary QSettings saves when it is destroyed at the end of the statement,
            // before the getters read the file.
            QSettings(path, QSettings::IniFormat).remove(QString::fromLatin1(name));
            if (c.stored.isValid()) plant(QString::fromLatin1(name), c.stored);
        }
        EXPECT_EQ(GetShowTestSend(store), c.showTestSend) << c.what;
        EXPECT_EQ(GetRemoveOption(store), c.removeOption) << c.what;
    }
    // Without the SMTP section both functions must answer just as they do for a missing value.
    WriteAll(path, "[POP3]\n.=\n");
    EXPECT_EQ(GetShowTestSend(store), 0);
    EXPECT_EQ(GetRemoveOption(store), kNotFound);
}

// The buffer is the size the getter is expected to read through, so the longest text it can give
// has one character less.
struct TextSetting {
    const char* key;
    int buffer;
    std::function<QString(const ConfigStore&)> get;
};

// These getters have no way to report an error: a missing value, one that is too long and a
// missing file all come out as an empty text.
TEST_F(ConfigurationTest, TextSettingsGiveTheirValueOrAnEmptyText) {
    const TextSetting settings[] = {
        {"SMTP/TestSendAddr", 128, GetTestSendAddr}, {"SMTP/MsgHeader", 1025, GetMsgHeader},
        {"SMTP/MsgFooter", 1025, GetMsgFooter},      {"POP3/Pop3Host", 128, GetPop3Host},
        {"POP3/Pop3User", 128, GetPop3User},         {"POP3/Pop3Passwd", 128, GetPop3Pwd},
        {"News/NntpHost", 128, GetNewsHost},
    };
    for (const TextSetting& s : settings) {
        const QString key = QString::fromLatin1(s.key);
        // The key is either absent or holds the empty value the install gave it; both must read as
        // an empty text.
        EXPECT_EQ(s.get(store), QString()) << s.key << " missing";
        plant(key, QStringLiteral("  some value  "));
        EXPECT_EQ(s.get(store), QStringLiteral("some value")) << s.key;
        // The longest text that fits, 127 or 1024 characters; one more, below, and the whole text
        // is given up rather than cut short.
        plant(key, Chars(s.buffer - 1));
        EXPECT_EQ(s.get(store), Chars(s.buffer - 1)) << s.key << " longest";
        plant(key, Chars(s.buffer));
        EXPECT_EQ(s.get(store), QString()) << s.key << " too long";
    }
    // Takes away the sections along with the file, so the getters now meet a store with nothing in
    // it.
    QFile::remove(path);
    for (const TextSetting& s : settings) EXPECT_EQ(s.get(store), QString()) << s.key;
}

// The two lines are 19 characters with their breaks, 8 + 2 + 8 + 1, so 1005 more bring the text to
// 1024, the most a buffer of 1025 holds. The line breaks must come through the INI file unchanged.
TEST_F(ConfigurationTest, AHeaderOfTheLongestLengthKeepsItsLineBreaks) {
    QString header = QStringLiteral("Line one\r\nLine two\n");
    header += Chars(1024 - header.size());
    plant(QStringLiteral("SMTP/MsgHeader"), header);
    EXPECT_EQ(GetMsgHeader(store), header);
}

TEST_F(ConfigurationTest, HostsAndAddressesAreStoredTrimmed) {
    EXPECT_EQ(PutNewsHost(store, QStringLiteral("  news.example.org  ")), 0);
    // Reads the file directly: the getter trims too, so it could not show that the value was
    // trimmed when saved.
    EXPECT_EQ(stored(QStringLiteral("News/NntpHost")).toString(),
              QStringLiteral("news.example.org"));
    EXPECT_EQ(GetNewsHost(store), QStringLiteral("news.example.org"));
    PutTestSendAddr(store, QStringLiteral(" me@example.org "));
    EXPECT_EQ(GetTestSendAddr(store), QStringLiteral("me@example.org"));

    // Leaves only a Program section. PutNewsHost() returns the failure, while PutTestSendAddr()
    // has no result to give, so the test can only look for a section that should not have been
    // created.
    WriteAll(path, "[Program]\n.=\n");
    EXPECT_EQ(PutNewsHost(store, QStringLiteral("news.example.org")), kNotFound);
    PutTestSendAddr(store, QStringLiteral("me@example.org"));
    EXPECT_FALSE(store.sectionExists(QStringLiteral("SMTP")));
}

// The list name, user and password are all given with blanks around them, and all must be found
// again without them.
TEST_F(ConfigurationTest, AProfilePasswordNeverAppearsInTheFile) {
    const QString password = QStringLiteral("Sup3r-Secret");
    EXPECT_EQ(PutSubscribeProfile(store, QStringLiteral(" Friends "), QStringLiteral(" anna "),
                                  QStringLiteral(" ") + password + u' '),
              0);
    // Searches the raw bytes of the whole file, so the password would be found under whatever key
    // it had been written.
    EXPECT_FALSE(fileBytes().contains(password.toUtf8()));
    EXPECT_EQ(stored(kFriends + QStringLiteral("/PopUser")).toString(), QStringLiteral("anna"));

    // Filled beforehand, so that a call which left its outputs alone would be noticed.
    QString user = QStringLiteral("stale");
    QString pwd = QStringLiteral("stale");
    EXPECT_EQ(GetSubscribeProfile(store, QStringLiteral("Friends"), user, pwd), 0);
    EXPECT_EQ(user, QStringLiteral("anna"));
    EXPECT_EQ(pwd, password);
    EXPECT_EQ(GetSubscribeUser(store, ui, QStringLiteral("Friends")), QStringLiteral("anna"));
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Friends")), password);
    EXPECT_TRUE(ui.events.empty());
}

// A stored password that is not in the protected form is taken as plain text and trimmed. Reading
// it is enough to use it; saving the profile again is what replaces it with the protected form.
TEST_F(ConfigurationTest, APlainPasswordOfAnEarlierInstallationIsProtectedAtTheNextSave) {
    plant(kFriends + QStringLiteral("/PopUser"), QStringLiteral("anna"));
    plant(kFriends + QStringLiteral("/PopPwd"), QStringLiteral(" old-plain-pass "));
    plant(QStringLiteral("POP3/Pop3Passwd"), QStringLiteral("pop-plain-pass"));
    EXPECT_EQ(GetPop3Pwd(store), QStringLiteral("pop-plain-pass"));
    const QString pwd = GetSubscribePwd(store, ui, QStringLiteral("Friends"));
    EXPECT_EQ(pwd, QStringLiteral("old-plain-pass"));

    EXPECT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"), pwd),
              0);
    // Looks only for the profile's password. The plain POP3 password planted above is not saved
    // again here and has a different text.
    EXPECT_FALSE(fileBytes().contains("old-plain-pass"));
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Friends")),
              QStringLiteral("old-plain-pass"));
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(ConfigurationTest, APasswordThatCannotBeRecoveredReadsEmptyAndQuietly) {
    ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                  QStringLiteral("secret")),
              0);
    // With a different key in place the stored password can no longer be opened, though the
    // settings file itself is unchanged.
    WriteAll(KeyFilePathFor(path), QByteArray(32, 'k'));  // another user's key
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Friends")), QString());
    QString user, pwd;
    // Still 0, because the user name is readable and only the password is lost.
    EXPECT_EQ(GetSubscribeProfile(store, QStringLiteral("Friends"), user, pwd), 0);
    EXPECT_EQ(user, QStringLiteral("anna"));
    EXPECT_EQ(pwd, QString());

    // A value that begins like a protected one but cannot be decoded must read as empty. Falling
    // back to plain text, as for an unprotected password, would hand out the stored form as if it
    // were the password.
    plant(QStringLiteral("POP3/Pop3Passwd"), QStringLiteral("sodium:%%damaged%%"));
    EXPECT_EQ(GetPop3Pwd(store), QString());
    EXPECT_TRUE(ui.events.empty());
}

// 128 characters are one more than the buffer of 128 can give. Unlike a password that cannot be
// opened, this failure is shown in a box that names the function.
TEST_F(ConfigurationTest, AProfileValueThatCannotBeReadIsReported) {
    plant(kFriends + QStringLiteral("/PopUser"), Chars(128));
    EXPECT_EQ(GetSubscribeUser(store, ui, QStringLiteral("Friends")), QString());
    expectErrorBox(kMoreData, QStringLiteral("GetSubscribeUser()"));

    ui.clear();
    // Saving accepts the long password; its length is reported only when it is read.
    ASSERT_EQ(
        PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"), Chars(128)),
        0);
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Friends")), QString());
    expectErrorBox(kMoreData, QStringLiteral("GetSubscribePwd()"));

    ui.clear();
    // A list without a profile is an ordinary state, so both functions give an empty text and show
    // nothing.
    EXPECT_EQ(GetSubscribeUser(store, ui, QStringLiteral("Strangers")), QString());
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Strangers")), QString());
    EXPECT_TRUE(ui.events.empty());
}

// A result of 0 does not mean that a profile exists: a missing one also gives 0, with both outputs
// emptied. A profile with only a user gives that user and an empty password.
TEST_F(ConfigurationTest, AMissingProfileOrValueGivesEmptyTexts) {
    QString user = QStringLiteral("stale");
    QString pwd = QStringLiteral("stale");
    EXPECT_EQ(GetSubscribeProfile(store, QStringLiteral("Friends"), user, pwd), 0);
    EXPECT_EQ(user, QString());
    EXPECT_EQ(pwd, QString());

    plant(kFriends + QStringLiteral("/PopUser"), QStringLiteral("anna"));
    EXPECT_EQ(GetSubscribeProfile(store, QStringLiteral("Friends"), user, pwd), 0);
    EXPECT_EQ(user, QStringLiteral("anna"));
    EXPECT_EQ(pwd, QString());
}

// A user that is empty after trimming is a request to remove, even when a password comes with it.
// The loop saves the profile anew each time because the round before removed it.
TEST_F(ConfigurationTest, AnEmptyUserRemovesTheProfile) {
    for (const QString& emptyUser : {QString(), QStringLiteral("   ")}) {
        ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                      QStringLiteral("secret")),
                  0);
        EXPECT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), emptyUser,
                                      QStringLiteral("a password")),
                  0);
        EXPECT_FALSE(store.sectionExists(kFriends));
    }
    // The loop has already removed the profile, so a further removal finds nothing and says so.
    EXPECT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), {}, {}), kNotFound);
}

// Once trimmed, these names are empty and would lead to Program/Subscribe itself, the parent of
// all the profiles, so a removal there could take every one of them. Removing under such a name
// gives kNotFound, saving gives err::InvalidCall, and the existing profile must survive both.
TEST_F(ConfigurationTest, ANameNoListCanHaveTouchesNoProfile) {
    ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                  QStringLiteral("secret")),
              0);
    EXPECT_EQ(PutSubscribeProfile(store, QStringLiteral("  "), {}, {}), kNotFound);
    EXPECT_EQ(PutSubscribeProfile(store, QString(), QStringLiteral("bob"), QStringLiteral("pw")),
              err::InvalidCall);
    EXPECT_EQ(GetSubscribeProfileList(store, ui, kProfileListMode).names,
              QStringList({QStringLiteral("Friends")}));
    EXPECT_EQ(GetSubscribeUser(store, ui, QStringLiteral("Friends")), QStringLiteral("anna"));
}

// A list need not have a profile, so renaming one without is a success. Another profile is saved
// first to show that the file keeps its exact bytes even when it holds something to disturb.
TEST_F(ConfigurationTest, RenamingAListWithoutAProfileChangesNothing) {
    ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Family"), QStringLiteral("bob"),
                                  QStringLiteral("pw")),
              0);
    const QByteArray before = fileBytes();
    EXPECT_EQ(RenameSubscribeProfile(store, ui, QStringLiteral("Friends"), QStringLiteral("Pals")),
              0);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(ui.events.empty());
}

// The old section must be gone afterwards, with user and password readable under the new name and
// the password still protected in the file.
TEST_F(ConfigurationTest, RenamingAListMovesItsProfile) {
    ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                  QStringLiteral("secret")),
              0);
    EXPECT_EQ(RenameSubscribeProfile(store, ui, QStringLiteral("Friends"), QStringLiteral("Pals")),
              0);
    EXPECT_FALSE(store.sectionExists(kFriends));
    EXPECT_EQ(GetSubscribeUser(store, ui, QStringLiteral("Pals")), QStringLiteral("anna"));
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Pals")), QStringLiteral("secret"));
    EXPECT_FALSE(fileBytes().contains("secret"));

    // Under its own name a profile stays where it is.
    EXPECT_EQ(RenameSubscribeProfile(store, ui, QStringLiteral("Pals"), QStringLiteral(" Pals")),
              0);
    // The new name " Pals" is the old one once trimmed. Copying to the new name and then removing
    // the old one would delete the profile here.
    EXPECT_EQ(GetSubscribeUser(store, ui, QStringLiteral("Pals")), QStringLiteral("anna"));
    EXPECT_TRUE(ui.events.empty());
}

// The renamed profile keeps a password this key cannot open as it was
// stored: the right key opens it under the new name.
TEST_F(ConfigurationTest, RenamingKeepsAPasswordTheKeyCannotOpen) {
    // The rename therefore cannot rely on opening the password and protecting it again: what
    // cannot be opened would come out empty and be lost for good. The stored text has to be
    // carried over unchanged.
    ASSERT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                  QStringLiteral("secret")),
              0);
    // The protected text itself, kept to compare with what the new section holds after the rename.
    const QString sealed = stored(kFriends + QStringLiteral("/PopPwd")).toString();
    // Kept so that the right key can be put back once the rename has been done under the wrong
    // one.
    const QByteArray key = ReadAll(KeyFilePathFor(path));
    WriteAll(KeyFilePathFor(path), QByteArray(32, 'k'));
    EXPECT_EQ(RenameSubscribeProfile(store, ui, QStringLiteral("Friends"), QStringLiteral("Pals")),
              0);
    EXPECT_EQ(stored(QStringLiteral("Program/Subscribe/Pals/PopPwd")).toString(), sealed);
    WriteAll(KeyFilePathFor(path), key);
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Pals")), QStringLiteral("secret"));

    // A plain password of an earlier installation is protected on the way.
    plant(kFriends + QStringLiteral("/PopUser"), QStringLiteral("bob"));
    // The right key is in place again by now, so this password can be protected and then read back
    // under the new name.
    plant(kFriends + QStringLiteral("/PopPwd"), QStringLiteral("plain-pass"));
    EXPECT_EQ(RenameSubscribeProfile(store, ui, QStringLiteral("Friends"), QStringLiteral("Mates")),
              0);
    EXPECT_FALSE(fileBytes().contains("plain-pass"));
    EXPECT_EQ(GetSubscribePwd(store, ui, QStringLiteral("Mates")), QStringLiteral("plain-pass"));
    EXPECT_TRUE(ui.events.empty());
}

// With no profiles, names is empty while text holds a message to display, so it is names that
// tells whether there are lists.
TEST_F(ConfigurationTest, TheProfileListNamesEveryListWithAProfile) {
    SubscribeProfileList list = GetSubscribeProfileList(store, ui, kProfileListMode);
    EXPECT_TRUE(list.names.isEmpty());
    EXPECT_EQ(list.text, QStringLiteral("(No Subscription Lists available)"));

    for (const char* name : {"Beta", "Alpha"}) {
        ASSERT_EQ(PutSubscribeProfile(store, QString::fromLatin1(name), QStringLiteral("u"),
                                      QStringLiteral("p")),
                  0);
    }
    list = GetSubscribeProfileList(store, ui, kProfileListMode);
    // Sorted by name although Beta was saved first, and text carries the first name.
    EXPECT_EQ(list.names, QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(list.text, QStringLiteral("Alpha"));

    // Removing the last profile leaves no parent section behind.
    for (const char* name : {"Beta", "Alpha"}) {
        ASSERT_EQ(PutSubscribeProfile(store, QString::fromLatin1(name), {}, {}), 0);
    }
    list = GetSubscribeProfileList(store, ui, kProfileListMode);
    EXPECT_TRUE(list.names.isEmpty());
    EXPECT_EQ(list.text, QStringLiteral("(No Subscription Lists available)"));
    EXPECT_TRUE(ui.events.empty());
}

// A name may have 99 characters at most. The names come in sorted order, and the first that is too
// long ends the list: Alpha and the 99 Ys are already in it when the 100 Zs are reached, and they
// are kept.
TEST_F(ConfigurationTest, AProfileNameTooLongToEnumerateEndsTheListWithADiagnostic) {
    const QString tooLong = Chars(100, u'Z');
    plant(QStringLiteral("Program/Subscribe/Alpha/PopUser"), QStringLiteral("u"));
    plant(QStringLiteral("Program/Subscribe/") + tooLong + QStringLiteral("/PopUser"),
          QStringLiteral("u"));
    plant(QStringLiteral("Program/Subscribe/") + Chars(99, u'Y') + QStringLiteral("/PopUser"),
          QStringLiteral("u"));
    const SubscribeProfileList list = GetSubscribeProfileList(store, ui, kProfileListMode);

    EXPECT_EQ(list.names, QStringList({QStringLiteral("Alpha"), Chars(99, u'Y')}));
    EXPECT_EQ(list.text, QStringLiteral("Alpha"));
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].kind, UiEvent::Kind::Beep);
    EXPECT_EQ(ui.events[1].icon, Icon::Exclamation);
    // The box has to spell out the overlong name in full, so that the user can tell which section
    // stopped the list.
    EXPECT_EQ(ui.events[1].text, QStringLiteral("Inside Sub: \tGetSubscribeProfileList()\n"
                                                "Function called: \tQSettings::childGroups()\n"
                                                "Return value: \t234\n"
                                                "Registry Value: \t") +
                                     tooLong);
}

// A folder takes the place of the settings file, so it can be neither read nor written. Each
// function has to answer in its own way: a box, an error number or an empty text.
TEST_F(ConfigurationTest, AStoreThatCannotBeUsedFailsWithoutACrash) {
    QFile::remove(path);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Kestrom.conf")));

    const SubscribeProfileList list = GetSubscribeProfileList(store, ui, kProfileListMode);
    // The text for an empty list is given even after a failure, so a caller has something to
    // display once the box is closed.
    EXPECT_EQ(list.text, QStringLiteral("(No Subscription Lists available)"));
    expectErrorBox(kStoreUnreadable, QStringLiteral("GetSubscribeProfileList()"));

    ui.clear();
    PutAppConfig(store, ui);
    // The unreadable number, where a read-only folder gives the unwritable one: the store fails on
    // being read before the marker is written.
    expectErrorBox(kStoreUnreadable, QStringLiteral("PutAppConfig()"));
    EXPECT_EQ(PutNewsHost(store, QStringLiteral("news.example.org")), kStoreUnwritable);
    EXPECT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                  QStringLiteral("pw")),
              kStoreUnwritable);
    QString user, pwd;
    EXPECT_EQ(GetSubscribeProfile(store, QStringLiteral("Friends"), user, pwd), kStoreUnreadable);
    EXPECT_EQ(GetRemoveOption(store), kStoreUnreadable);
    EXPECT_EQ(GetNewsHost(store), QString());
}

TEST_F(ConfigurationTest, SavingIntoAReadOnlyFolderFailsAndKeepsTheOldValues) {
    if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop the superuser";
    // Saved while the folder can still be written, to give the failing save below something to
    // leave intact.
    ASSERT_EQ(PutNewsHost(store, QStringLiteral("old.example.org")), 0);
    // Stays closed until the test ends. Its destructor gives the permission back before the
    // fixture goes, which lets the temporary folder be deleted.
    ReadOnlyFolder readOnly(dir.path());

    EXPECT_EQ(PutNewsHost(store, QStringLiteral("new.example.org")), kStoreUnwritable);
    EXPECT_EQ(GetNewsHost(store), QStringLiteral("old.example.org"));
    EXPECT_EQ(PutSubscribeProfile(store, QStringLiteral("Friends"), QStringLiteral("anna"),
                                  QStringLiteral("pw")),
              kStoreUnwritable);
    // The failed save must not leave a profile in the list. This call must also show no box, as
    // the check below allows for exactly one beep and one box.
    EXPECT_TRUE(GetSubscribeProfileList(store, ui, kProfileListMode).names.isEmpty());
    PutAppConfig(store, ui);
    expectErrorBox(kStoreUnwritable, QStringLiteral("PutAppConfig()"));
    // The marker was not saved, so the program still counts as not configured and will take its
    // next start for a first run.
    EXPECT_EQ(IsConfigInitialized(store), 0);
}

}  // namespace
}  // namespace kestrom::config::test
