/*
 * Exercises the INI-backed settings store on real files in a temporary folder: reading through a
 * caller's buffer size, parsing numbers, installing the four sections, copying damaged files
 * aside, and writing or removing sections. Files are prepared either with plant(), which goes
 * through QSettings and its quoting, or with WriteAll(), which puts down raw bytes that QSettings
 * itself would not write. The store reports failures by throwing, and ErrorOf() turns that into a
 * number to compare, 0 for none. A section has to exist, from EnsureInstalledSections() or from a
 * planted key, before a plain writeValue() into it succeeds.
 */
#include "config/config_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "platform/error_catalogue.h"
#include "tests/config/config_fixture.h"

namespace kestrom::config::test {
namespace {

// A QChar rather than a literal, so that the NUL is counted in the QString it is appended to;
// converting a char pointer would stop at it.
const QChar kNul(u'\0');

// One value to read and the outcome wanted. The buffer counts a place for the end of the text, so
// n characters need a buffer of n + 1: 127 fit in 128, 128 do not.
struct ReadCase {
    const char* what;
    QString stored;
    int buffer;
    int error;
    // Empty wherever an error is wanted, because a read that throws assigns nothing.
    QString expected;
};

using ConfigStoreTest = ConfigFixture;

// The path has to be worked out from the environment at the time of the call: the variable is
// changed only just before.
TEST_F(ConfigStoreTest, TheDefaultFileFollowsTheUsersConfigurationFolder) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString defaultPath = DefaultConfigPath();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(defaultPath, dir.filePath(QStringLiteral("Dunmarsh/Kestrom.conf")));
}

// The cases also fix the order of the steps. Blanks are trimmed from the whole text first, and
// only then is it cut at a NUL: "ab ", NUL, blank loses its last blank, then the NUL, and gives
// "ab " with its blank. Cutting first would give "ab". The length is measured after the cut, so
// 127 characters and a NUL still fit in 128. Only blanks are trimmed; tabs and line breaks at the
// ends stay.
TEST_F(ConfigStoreTest, ReadsValuesThroughTheirBuffer) {
    const ReadCase cases[] = {
        {"127 in 128", Chars(127), 128, 0, Chars(127)},
        {"128 in 128", Chars(128), 128, kMoreData, {}},
        {"127 and a NUL in 128", Chars(127) + kNul, 128, 0, Chars(127)},
        {"128 and a NUL in 128", Chars(128) + kNul, 128, kMoreData, {}},
        {"1024 in 1025", Chars(1024), 1025, 0, Chars(1024)},
        {"1025 in 1025", Chars(1025), 1025, kMoreData, {}},
        {"7 in 8", Chars(7), 8, 0, Chars(7)},
        {"8 in 8", Chars(8), 8, kMoreData, {}},
        {"leading blank", QStringLiteral(" 1"), 8, 0, QStringLiteral("1")},
        {"trailing blank", QStringLiteral("1 "), 8, 0, QStringLiteral("1")},
        {"blanks inside stay", QStringLiteral("  a  b  "), 128, 0, QStringLiteral("a  b")},
        {"blanks before a NUL stay", QStringLiteral("ab ") + kNul + u' ', 128, 0,
         QStringLiteral("ab ")},
        {"NUL first", kNul + QStringLiteral("abc"), 128, 0, {}},
        {"tabs and line breaks stay", QStringLiteral("\tLine 1\r\nLine 2\n"), 1025, 0,
         QStringLiteral("\tLine 1\r\nLine 2\n")},
        {"commas", QStringLiteral("Hello, world"), 128, 0, QStringLiteral("Hello, world")},
        {"empty", QString(), 128, 0, QString()},
    };
    store.EnsureInstalledSections();
    int n = 0;
    for (const ReadCase& c : cases) {
        // Each case gets a key of its own, Value0, Value1 and so on, so no case can read what an
        // earlier one left.
        const QString name = QStringLiteral("Value") + QString::number(n++);
        plant(QStringLiteral("SMTP/") + name, c.stored);
        QString read;
        EXPECT_EQ(ErrorOf([&] { read = store.readValue(QStringLiteral("SMTP"), name, c.buffer); }),
                  c.error)
            << c.what;
        EXPECT_EQ(read, c.expected) << c.what;
    }
}

// QSettings splits an unquoted value at its commas into a list of strings, here "Smith" and "Jones
// and Partners". The store has to join them again with a comma and a blank. The value is written
// raw because plant() would have it quoted, and it would then come back as a single string.
TEST_F(ConfigStoreTest, ReadsAHandWrittenListOfWordsAsOneText) {
    WriteAll(path, "[SMTP]\nOrganization=Smith, Jones and Partners\n");
    EXPECT_EQ(store.readValue(QStringLiteral("SMTP"), QStringLiteral("Organization"), 128),
              QStringLiteral("Smith, Jones and Partners"));
}

// The value is 0 where an error is wanted, the starting value that a throw leaves untouched.
struct NumberCase {
    const char* text;
    int error;
    int value;
};

// Reading stops at the first character that cannot belong to a whole number: "1.9" gives 1 and "12
// monkeys" gives 12. No digits at all gives 0, not an error. The result must lie between -32768
// and 32767; the last case is too long even for 64 bits and must still be reported as an overflow
// instead of wrapping round into the range.
TEST(NumericValue, TakesTheLeadingDecimalNumberAsSixteenBits) {
    const NumberCase cases[] = {
        {"1", 0, 1},
        {" 1", 0, 1},
        {"1 ", 0, 1},
        {"  0", 0, 0},
        {"yes", 0, 0},
        {"", 0, 0},
        {"12 monkeys", 0, 12},
        {"-3", 0, -3},
        {"+2", 0, 2},
        {"1.9", 0, 1},
        {"32767", 0, 32767},
        {"-32768", 0, -32768},
        {"32768", err::Overflow, 0},
        {"-32769", err::Overflow, 0},
        {"99999999999999999999999", err::Overflow, 0},
    };
    for (const NumberCase& c : cases) {
        int value = 0;
        EXPECT_EQ(ErrorOf([&] { value = NumericValue(QString::fromLatin1(c.text)); }), c.error)
            << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// A read gives kNotFound both for an absent value and for an absent section, so a caller who needs
// the difference has to ask sectionExists() or requireSection().
TEST_F(ConfigStoreTest, TellsAMissingSectionFromAMissingValueOnlyByAsking) {
    store.EnsureInstalledSections();
    const QString smtp = QStringLiteral("SMTP");
    EXPECT_TRUE(store.sectionExists(smtp));
    EXPECT_FALSE(store.sectionExists(QStringLiteral("Nowhere")));
    EXPECT_EQ(ErrorOf([&] { store.readValue(smtp, QStringLiteral("SmtpHost"), 128); }), kNotFound);
    EXPECT_EQ(
        ErrorOf([&] { store.readValue(QStringLiteral("Nowhere"), QStringLiteral("X"), 128); }),
        kNotFound);
    EXPECT_EQ(ErrorOf([&] { store.requireSection(QStringLiteral("Nowhere")); }), kNotFound);
    // The key earlier versions kept an empty section with is no value.
    EXPECT_EQ(ErrorOf([&] { store.readStored(smtp, QStringLiteral(".")); }), kNotFound);
}

// The folder Dunmarsh does not exist yet either, so the install has to create it before the file.
TEST_F(ConfigStoreTest, InstallsTheFourSectionsEmptyInAFreshFolder) {
    const QString nested = dir.filePath(QStringLiteral("Dunmarsh/Kestrom.conf"));
    ConfigStore fresh(nested);
    fresh.EnsureInstalledSections();
    ASSERT_TRUE(QFile::exists(nested));
    QSettings settings(nested, QSettings::IniFormat);
    // The names come back sorted, hence alphabetical order here and not the order used in the
    // loops of the other tests.
    EXPECT_EQ(settings.childGroups(),
              QStringList({QStringLiteral("News"), QStringLiteral("POP3"),
                           QStringLiteral("Program"), QStringLiteral("SMTP")}));
    for (const QString& section : settings.childGroups()) {
        EXPECT_TRUE(fresh.sectionExists(section)) << section.toStdString();
        EXPECT_TRUE(fresh.subsections(section).isEmpty()) << section.toStdString();
    }
    // The Program section must be held by some other key. Had the install written InitConfig, the
    // read would give an empty text instead of kNotFound.
    EXPECT_EQ(ErrorOf([&] {
                  fresh.readValue(QStringLiteral("Program"), QStringLiteral("InitConfig"), 8);
              }),
              kNotFound);
    // Each section is made with a real value that reads as its default.
    EXPECT_FALSE(ReadAll(nested).contains(".=")) << ReadAll(nested).toStdString();
    // Whatever keys the install chose, they must hold nothing but empty text, so that no setting
    // appears to have been made by the user.
    for (const QString& key : settings.allKeys()) {
        EXPECT_EQ(settings.value(key).toString(), QString()) << key.toStdString();
    }
}

// Earlier versions kept every empty section with a "." key.
TEST_F(ConfigStoreTest, ASettingsFileWithPlaceholdersReadsAndLosesThemOnce) {
    // QSettings knows a section only by its keys, so an otherwise empty one would vanish without a
    // key like this.
    for (const char* section : {"SMTP", "POP3", "News", "Program"}) {
        plant(QString::fromLatin1(section) + QStringLiteral("/."), QString());
    }
    plant(QStringLiteral("POP3/Pop3Host"), QStringLiteral("pop.example.org"));
    plant(QStringLiteral("Program/InitConfig"), QStringLiteral("1"));
    plant(QStringLiteral("Program/Subscribe/Friends/."), QString());
    plant(QStringLiteral("Program/Subscribe/Friends/PopUser"), QStringLiteral("anna"));
    // Makes sure the placeholders really are in the file; without this, finding none after the
    // install would prove nothing.
    ASSERT_TRUE(fileBytes().contains("\n.=\n")) << fileBytes().toStdString();
    // Run before and after the install, so that taking the placeholders out is shown to change
    // nothing a reader sees. Neither the section list nor a direct read of "." may reveal them.
    const auto readsAsBefore = [&] {
        for (const char* section : {"SMTP", "POP3", "News", "Program"}) {
            EXPECT_TRUE(store.sectionExists(QString::fromLatin1(section))) << section;
        }
        EXPECT_EQ(store.readValue(QStringLiteral("POP3"), QStringLiteral("Pop3Host"), 128),
                  QStringLiteral("pop.example.org"));
        EXPECT_EQ(store.readValue(QStringLiteral("Program"), QStringLiteral("InitConfig"), 8),
                  QStringLiteral("1"));
        EXPECT_EQ(store.subsections(QStringLiteral("Program/Subscribe")),
                  QStringList({QStringLiteral("Friends")}));
        EXPECT_EQ(ErrorOf([&] { store.readStored(QStringLiteral("News"), QStringLiteral(".")); }),
                  kNotFound);
    };
    readsAsBefore();
    // The result names the copy of a damaged file. It is empty here because an old file with
    // placeholders counts as sound and is not copied aside.
    EXPECT_EQ(store.EnsureInstalledSections(), QString());
    EXPECT_FALSE(fileBytes().contains(".=")) << fileBytes().toStdString();
    readsAsBefore();
    // News held only its placeholder before. It is now kept by NntpHost with an empty value, so
    // this read gives an empty text where a missing key would throw kNotFound.
    EXPECT_EQ(store.readValue(QStringLiteral("News"), QStringLiteral("NntpHost"), 128), QString());
}

// The file starts with one section of four. The missing ones are added around the stored host, and
// completing a readable file like this must not count as damage, so no copy appears.
TEST_F(ConfigStoreTest, InstallingAgainKeepsWhatIsStored) {
    WriteAll(path, "[SMTP]\nSmtpHost=mail.example.org\n");
    store.EnsureInstalledSections();
    store.EnsureInstalledSections();
    EXPECT_EQ(store.readValue(QStringLiteral("SMTP"), QStringLiteral("SmtpHost"), 128),
              QStringLiteral("mail.example.org"));
    EXPECT_TRUE(store.sectionExists(QStringLiteral("News")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
}

// The file exists but has no sections, so an install that looked only for the file's existence
// would leave it without them.
TEST_F(ConfigStoreTest, InstallsIntoAnEmptyFile) {
    WriteAll(path, {});
    store.EnsureInstalledSections();
    for (const char* section : {"SMTP", "POP3", "News", "Program"}) {
        EXPECT_TRUE(store.sectionExists(QString::fromLatin1(section))) << section;
    }
}

// The first line lacks its closing bracket, while the POP3 section after it is sound and has to
// survive the rewriting.
TEST_F(ConfigStoreTest, CopiesADamagedFileAsideAndWritesItAgain) {
    const QByteArray damaged =
        "[SMTP\nSmtpHost=mail.example.org\n[POP3]\nPop3Host=pop.example.org\n";
    WriteAll(path, damaged);
    // With the plain name and number 3 taken, the first free name is the one ending in 2. An
    // existing copy must not be overwritten, and a gap in the numbers is used.
    WriteAll(path + QStringLiteral(".damaged"), "an older copy");
    WriteAll(path + QStringLiteral(".damaged.3"), "the oldest copy");
    EXPECT_EQ(store.EnsureInstalledSections(), path + QStringLiteral(".damaged.2"));

    // Earlier copies stay: they may hold what the user still needs.
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), "an older copy");
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged.3")), "the oldest copy");
    EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged.2")), damaged);
    // The second install finds a readable file, so it makes no further copy and returns an empty
    // path.
    EXPECT_EQ(store.EnsureInstalledSections(), QString());
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).status(), QSettings::NoError);
    for (const char* section : {"SMTP", "POP3", "News", "Program"}) {
        EXPECT_TRUE(store.sectionExists(QString::fromLatin1(section))) << section;
    }
    EXPECT_EQ(store.readValue(QStringLiteral("POP3"), QStringLiteral("Pop3Host"), 128),
              QStringLiteral("pop.example.org"));
}

// Whatever Qt cannot read whole is copied aside before anything is written:
// it would drop the line, the bytes after a NUL, or the whole UTF-16 file.
TEST_F(ConfigStoreTest, EveryKindOfDamageIsCopiedAsideBeforeWriting) {
    // A sound section placed before the damage; its host must still be readable after the repair.
    const QByteArray good = "[POP3]\nPop3Host=pop.example.org\n";
    // Held as an array so that sizeof counts past the NUL inside; the 1 taken off is the
    // terminator the compiler adds. Built from a plain pointer, the bytes would end at "mail".
    static constexpr char withNul[] = "[SMTP]\nSmtpHost=mail\0.example.org\n";
    // The two bytes are the little-endian UTF-16 byte order mark. The loop then puts a zero byte
    // after each ASCII character, which is its little-endian UTF-16 form.
    QByteArray utf16("\xff\xfe");
    for (char c : QByteArray("[SMTP]\nSmtpHost=mail.example.org\n"))
        utf16 += QByteArray(1, c) + '\0';
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a line without =", good + "[SMTP]\nSmtpHost=mail.example.org\njust some words\n"},
        {"a NUL byte", good + QByteArray(withNul, sizeof withNul - 1)},
        {"a long junk line", good + QByteArray(5 * 1024 * 1024, 'j') + "\n"},
        {"not UTF-8", good + "[SMTP]\nFromName=Andr\xe9\n"},
        {"UTF-16", utf16},
    };
    for (const auto& c : cases) {
        // Removes the previous case's copy. Otherwise the new one would take the name ending in 2,
        // and the comparison below would look at the wrong file.
        QFile::remove(path + QStringLiteral(".damaged"));
        WriteAll(path, c.bytes);
        // Writers refuse the file until it has been repaired.
        EXPECT_EQ(ErrorOf([&] {
                      store.writeValue(QStringLiteral("POP3"), QStringLiteral("Pop3User"),
                                       QStringLiteral("ann"));
                  }),
                  kStoreUnwritable)
            << c.what;
        // The refused write must not have changed a byte, or the copy made next would no longer
        // hold what the user had.
        EXPECT_EQ(fileBytes(), c.bytes) << c.what;

        store.EnsureInstalledSections();
        EXPECT_EQ(ReadAll(path + QStringLiteral(".damaged")), c.bytes) << c.what;
        for (const char* section : {"SMTP", "POP3", "News", "Program"}) {
            EXPECT_TRUE(store.sectionExists(QString::fromLatin1(section))) << c.what;
        }
        // Leaves out the UTF-16 case, which has no POP3 section to keep.
        if (c.bytes.startsWith(good)) {
            EXPECT_EQ(store.readValue(QStringLiteral("POP3"), QStringLiteral("Pop3Host"), 128),
                      QStringLiteral("pop.example.org"))
                << c.what;
        }
    }
}

// Writing trims blanks at the ends but not tabs: of the trailing blank, tab, blank only the last
// goes. A plain write does not create its section.
TEST_F(ConfigStoreTest, WritesTrimmedTextIntoExistingSectionsOnly) {
    store.EnsureInstalledSections();
    store.writeValue(QStringLiteral("News"), QStringLiteral("NntpHost"),
                     QStringLiteral("  news.example.org \t "));
    // Looks at the file through stored(), since readValue() trims as well and would hide text that
    // was written untrimmed.
    EXPECT_EQ(stored(QStringLiteral("News/NntpHost")).toString(),
              QStringLiteral("news.example.org \t"));

    EXPECT_EQ(ErrorOf([&] {
                  store.writeValue(QStringLiteral("Nowhere"), QStringLiteral("X"),
                                   QStringLiteral("1"));
              }),
              kNotFound);
    // The refused write must not leave the section behind half made.
    EXPECT_FALSE(store.sectionExists(QStringLiteral("Nowhere")));
}

// A subsection is addressed by its path with slashes, and CreateIfMissing makes the levels above
// it too. Listing gives direct children only and in sorted order: Early comes before Friends
// although it was written later, and Program lists just Subscribe.
TEST_F(ConfigStoreTest, CreatesListsAndRemovesSubsections) {
    store.EnsureInstalledSections();
    const QString friends = QStringLiteral("Program/Subscribe/Friends");
    store.writeValue(friends, QStringLiteral("PopUser"), QStringLiteral("anna"),
                     ConfigStore::Section::CreateIfMissing);
    store.writeValue(QStringLiteral("Program/Subscribe/Early"), QStringLiteral("PopUser"),
                     QStringLiteral("ben"), ConfigStore::Section::CreateIfMissing);
    EXPECT_EQ(store.subsections(QStringLiteral("Program/Subscribe")),
              QStringList({QStringLiteral("Early"), QStringLiteral("Friends")}));
    EXPECT_EQ(store.subsections(QStringLiteral("Program")),
              QStringList({QStringLiteral("Subscribe")}));

    store.removeSection(friends);
    EXPECT_FALSE(store.sectionExists(friends));
    // Removing what is already gone is an error, not a silent success.
    EXPECT_EQ(ErrorOf([&] { store.removeSection(friends); }), kNotFound);
    EXPECT_TRUE(store.sectionExists(QStringLiteral("Program")));
}

// Which number comes depends on the operation: with a folder in the file's place, reading and
// installing give kStoreUnreadable but writing gives kStoreUnwritable.
TEST_F(ConfigStoreTest, FailsWithErrorNumbersWhenTheFileCannotBeUsed) {
    // A folder where the file should be, and a file where its folder should be.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Kestrom.conf")));
    EXPECT_EQ(ErrorOf([&] { store.EnsureInstalledSections(); }), kStoreUnreadable);
    EXPECT_EQ(ErrorOf([&] { store.readValue(QStringLiteral("SMTP"), QStringLiteral("X"), 128); }),
              kStoreUnreadable);
    EXPECT_EQ(ErrorOf([&] {
                  store.writeValue(QStringLiteral("SMTP"), QStringLiteral("X"),
                                   QStringLiteral("1"));
              }),
              kStoreUnwritable);

    // A regular file standing where a folder is needed, so the folder for the settings cannot be
    // created and the install gives kStoreUnwritable.
    WriteAll(dir.filePath(QStringLiteral("plain")), "not a folder");
    ConfigStore underFile(dir.filePath(QStringLiteral("plain/Kestrom.conf")));
    EXPECT_EQ(ErrorOf([&] { underFile.EnsureInstalledSections(); }), kStoreUnwritable);
}

TEST_F(ConfigStoreTest, AFailedWriteInAReadOnlyFolderLeavesNoTrace) {
    if (RunningAsRoot()) GTEST_SKIP() << "permission bits do not stop the superuser";
    store.EnsureInstalledSections();
    store.writeValue(QStringLiteral("News"), QStringLiteral("NntpHost"), QStringLiteral("old"));
    const QByteArray before = fileBytes();
    {
        // Closing the folder is enough to make writes fail, though the file's own permissions are
        // untouched. The block ends the closure before the last check, and the fixture can then
        // delete its folder.
        ReadOnlyFolder readOnly(dir.path());
        EXPECT_EQ(ErrorOf([&] {
                      store.writeValue(QStringLiteral("News"), QStringLiteral("NntpHost"),
                                       QStringLiteral("new"));
                  }),
                  kStoreUnwritable);
        EXPECT_EQ(ErrorOf([&] { store.removeSection(QStringLiteral("News")); }), kStoreUnwritable);
        // Readers see what the file holds, not the change that was never saved.
        EXPECT_EQ(store.readValue(QStringLiteral("News"), QStringLiteral("NntpHost"), 128),
                  QStringLiteral("old"));
        EXPECT_TRUE(store.sectionExists(QStringLiteral("News")));
    }
    // Compares the raw bytes once the folder is writable again, so a change held back and saved
    // late would show.
    EXPECT_EQ(fileBytes(), before);
}

}  // namespace
}  // namespace kestrom::config::test
