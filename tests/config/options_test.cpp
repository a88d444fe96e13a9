/*
 * Exercises the reading and saving of the option pages, and the first-run question, against a
 * settings file on disk. Text is planted in the file or a section is taken out of it; then the Get
 * functions, SaveOptions or GetAppConfig run, and the returned values, the stored text and the
 * recorded UI events are compared. A bad value falls back to its default and reading goes on,
 * while a missing page section ends the call with kNotFound. Saving writes the pages in a fixed
 * order and sets the Program/InitConfig marker last, and that marker is what stops the question
 * from coming back.
 */
#include "config/options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include "config/configuration.h"
#include "config/soft_bounces.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "tests/config/config_fixture.h"
#include "tests/config/options_values.h"
#include "tests/support/fakes.h"

namespace kestrom::config::test {
namespace {

using kestrom::test::FakeUi;
using kestrom::test::UiEvent;

// Compared character for character with the box text, line breaks included, so a change of wording
// has to be made in both places.
const QString kQuestion = QStringLiteral(
    "In order to use Kestrom, you will need to provide certain information,\n"
    "such as Internet Mail and News server names. Do you wish to set these\n"
    "options now?");

class OptionsTest : public ConfigFixture {
protected:
    // The readers answer kNotFound for a section that is absent, so the sections have to exist
    // before a test can look at single values.
    void SetUp() override { store.EnsureInstalledSections(); }

    // Takes out the section with every key in it. It returns void because the ASSERT macros can
    // only be used in a function that does.
    void removeSection(const QString& section) {
        QSettings settings(path, QSettings::IniFormat);
        settings.remove(section);
        // The QSettings object is still alive at the check below, so the removal has to be flushed
        // to the file here for the store to see it.
        settings.sync();
        ASSERT_FALSE(store.sectionExists(section));
    }

    FakeUi ui;
};

TEST_F(OptionsTest, EmptySectionsFillEveryPageWithItsDefaults) {
    OptionsValues v = Typed();  // whatever was there before is replaced
    EXPECT_EQ(GetServerOptions(store, v), 0);
    EXPECT_EQ(GetIdentityOptions(store, v), 0);
    EXPECT_EQ(GetHeaderOptions(store, v), 0);
    EXPECT_EQ(GetDeliveryOptions(store, v), 0);
    // The defaults of the readers and the initial values of OptionsValues have to agree; changing
    // a default on one side only fails here.
    EXPECT_EQ(v, OptionsValues{});
}

// One stored text, planted under both keys, with the two different readings expected of it.
struct ChoiceCase {
    const char* what;
    QVariant stored;  // invalid: no value
    bool showTestSend;
    int removeOption;
};

// The same text reads differently for each key: any number above zero turns showTestSend on, but
// removeOption is 1 only for exactly 1. So "2" gives true and 0, and "-1" gives false and 0.
TEST_F(OptionsTest, TheChoicesReadAsTheBroadcastAndTheDownloadSeeThem) {
    const ChoiceCase cases[] = {
        {"1", QStringLiteral("1"), true, 1},
        {"blank 0", QStringLiteral(" 0"), false, 0},
        {"another number", QStringLiteral("2"), true, 0},
        {"negative", QStringLiteral("-1"), false, 0},
        {"too long", Chars(128, u'1'), false, 0},
        {"missing", QVariant(), false, 0},
    };
    for (const ChoiceCase& c : cases) {
        for (const char* name : {"SMTP/ShowTestSend", "SMTP/RemoveOption"}) {
            // The temporary QSettings writes its change when it is destroyed at the end of the
            // statement, so the old value is gone before the new one is planted. The "missing" row
            // relies on this, as it plants nothing.
            QSettings(path, QSettings::IniFormat).remove(QString::fromLatin1(name));
            if (c.stored.isValid()) plant(QString::fromLatin1(name), c.stored);
        }
        OptionsValues v;
        // Both fields start at the opposite of the expected result, so a reader that left them
        // alone would fail. For "2", which expects true and 0, they start at false and 1.
        v.showTestSend = !c.showTestSend;
        v.removeOption = 1 - c.removeOption;
        EXPECT_EQ(GetServerOptions(store, v), 0) << c.what;
        EXPECT_EQ(v.showTestSend, c.showTestSend) << c.what;
        EXPECT_EQ(v.removeOption, c.removeOption) << c.what;
    }
}

// A soft-bounce rule out of its range would refuse every address at its
// first delay, or never: such a value reads and saves as its default.
TEST_F(OptionsTest, TheSoftBounceRuleKeepsToItsRange) {
    // Blanks around a number are accepted, so " 4 " reads as 4. Zero bounces, 3651 days, text and
    // negative numbers all give the defaults, 3 bounces and 30 days.
    const struct {
        QVariant bounces, days;
        int readBounces, readDays;
    } cases[] = {
        {QStringLiteral(" 4 "), QStringLiteral("60"), 4, 60},
        {QStringLiteral("0"), QStringLiteral("3651"), 3, 30},
        {QStringLiteral("many"), QStringLiteral("-5"), 3, 30},
        {QVariant(), QVariant(), 3, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bounces.toString().toStdString());
        for (const char* name : {"Bounces/SoftBounces", "Bounces/SoftBounceDays"}) {
            // Both keys are cleared for each row, or the last row, which stores nothing, would
            // read the values of the row before it.
            QSettings(path, QSettings::IniFormat).remove(QString::fromLatin1(name));
        }
        if (c.bounces.isValid()) plant(QStringLiteral("Bounces/SoftBounces"), c.bounces);
        if (c.days.isValid()) plant(QStringLiteral("Bounces/SoftBounceDays"), c.days);
        OptionsValues v;
        EXPECT_EQ(GetDeliveryOptions(store, v), 0);
        EXPECT_EQ(v.softBounces, c.readBounces);
        EXPECT_EQ(v.softBounceDays, c.readDays);
    }
    // Saving a rule out of range is not an error: the call returns 0 and the default rule is what
    // reads back.
    ASSERT_EQ(PutSoftBounceRule(store, {0, 5000}), 0);
    EXPECT_EQ(GetSoftBounceRule(store), SoftBounceRule{});
}

// Pins the length limits from both sides: 1024 characters of footer read back whole, while 1025 of
// header give an empty text. A 128-character host, name or selector is also too long. None of this
// changes the return code, which ReadAllPages expects to be 0.
TEST_F(OptionsTest, AValueThatCannotBeReadIsEmptyAndTheOthersStillRead) {
    plant(QStringLiteral("SMTP/SmtpHost"), Chars(128));
    plant(QStringLiteral("SMTP/FromName"), Chars(128));
    plant(QStringLiteral("SMTP/MsgHeader"), Chars(1025));
    plant(QStringLiteral("SMTP/MsgFooter"), Chars(1024));
    plant(QStringLiteral("POP3/Pop3Host"), QStringLiteral("pop.example.org"));
    plant(QStringLiteral("SMTP/FromAddr"), QStringLiteral("ann@example.org"));
    plant(QStringLiteral("SMTP/DkimSelector"), Chars(128));
    // A path takes more room than a name.
    plant(QStringLiteral("SMTP/DkimKeyFile"), u'/' + Chars(300));
    const OptionsValues v = ReadAllPages(store);
    EXPECT_EQ(v.smtpHost, QString());
    EXPECT_EQ(v.pop3Host, QStringLiteral("pop.example.org"));
    EXPECT_EQ(v.fromName, QString());
    EXPECT_EQ(v.fromAddr, QStringLiteral("ann@example.org"));
    EXPECT_EQ(v.header, QString());
    EXPECT_EQ(v.footer, Chars(1024));
    EXPECT_EQ(v.dkimSelector, QString());
    EXPECT_EQ(v.dkimKeyFile, u'/' + Chars(300));
}

// The return code expected from each reader while the named section is absent.
struct MissingSectionCase {
    const char* section;
    int servers;
    int identity;
    int header;
};

TEST_F(OptionsTest, AMissingSectionEndsTheReadingWithItsError) {
    // The SMTP section serves all three readers, so its loss stops each of them; POP3 and News
    // matter to the server page alone, and Program to none of them.
    const MissingSectionCase cases[] = {
        {"SMTP", kNotFound, kNotFound, kNotFound},
        {"POP3", kNotFound, 0, 0},
        {"News", kNotFound, 0, 0},
        {"Program", 0, 0, 0},
    };
    for (const MissingSectionCase& c : cases) {
        ASSERT_EQ(SaveOptions(store, ui, Typed()), 0);
        removeSection(QString::fromLatin1(c.section));
        OptionsValues v;
        EXPECT_EQ(GetServerOptions(store, v), c.servers) << c.section;
        EXPECT_EQ(GetIdentityOptions(store, v), c.identity) << c.section;
        EXPECT_EQ(GetHeaderOptions(store, v), c.header) << c.section;
        // Puts the removed section back, since the save at the top of the next round returns 0
        // only when the page sections exist.
        store.EnsureInstalledSections();
    }
}

TEST_F(OptionsTest, SavingWritesEveryPageTrimmedAndEndsTheFirstRun) {
    ASSERT_EQ(SaveOptions(store, ui, Typed()), 0);
    EXPECT_TRUE(ui.events.empty());

    // The exact text expected in the file. Blanks go at the ends only, so "Example  Club" keeps
    // its two inner spaces and the footer its last line break. The passwords are absent here
    // because they are not stored as typed.
    struct Expected {
        const char* key;
        QString text;
    };
    const Expected expected[] = {
        {"SMTP/SmtpHost", QStringLiteral("smtp.example.org")},
        {"SMTP/ShowTestSend", QStringLiteral(" 1")},
        {"SMTP/RemoveOption", QStringLiteral("1")},
        {"SMTP/FromName", QStringLiteral("Ann Example")},
        {"SMTP/FromAddr", QStringLiteral("ann@example.org")},
        {"SMTP/ReplyTo", QStringLiteral("replies@example.org")},
        {"SMTP/Organization", QStringLiteral("Example  Club")},
        {"SMTP/MsgHeader", QStringLiteral("Dear reader,\nour news:")},
        {"SMTP/MsgFooter", QStringLiteral("Bye\nTo leave, write \"Remove\".\n")},
        {"POP3/Pop3Host", QStringLiteral("pop.example.org")},
        {"POP3/Pop3User", QStringLiteral("remover")},
        {"News/NntpHost", QStringLiteral("news.example.org")},
        {"SMTP/BounceAddr", QStringLiteral("bounces@example.org")},
        {"SMTP/DkimDomain", QStringLiteral("example.org")},
        {"SMTP/DkimSelector", QStringLiteral("k2026")},
        {"SMTP/DkimKeyFile", QStringLiteral("/home/ann/DKIM Keys/k2026.pem")},
        {"Bounces/BounceHost", QStringLiteral("pop.example.org")},
        {"Bounces/BounceUser", QStringLiteral("bounces")},
        {"Bounces/SoftBounces", QStringLiteral("5")},
        {"Bounces/SoftBounceDays", QStringLiteral("14")},
        {"Program/InitConfig", QStringLiteral("1")},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(stored(QString::fromLatin1(e.key)).toString(), e.text) << e.key;
    }
    // The passwords must not appear in the file as plain text, yet the round trip below has to
    // give them back.
    EXPECT_FALSE(fileBytes().contains("pop-Secret-1"));
    EXPECT_FALSE(fileBytes().contains("bounce-Secret-3"));
    EXPECT_EQ(ReadAllPages(store), Trimmed(Typed()));
    // A set marker is reported as -1, although the stored text is "1".
    EXPECT_EQ(IsConfigInitialized(store), -1);
}

// ShowTestSend is stored with a leading blank and RemoveOption without one; both still read back
// as plain numbers. The row with true and 0 shows that neither choice follows the other.
TEST_F(OptionsTest, TheChoicesAreWrittenInTheirOwnForms) {
    struct Case {
        bool showTestSend;
        int removeOption;
        const char* showTestSendText;
        const char* removeOptionText;
    };
    const Case cases[] = {{false, 0, " 0", "0"}, {true, 1, " 1", "1"}, {true, 0, " 1", "0"}};
    for (const Case& c : cases) {
        OptionsValues v;
        v.showTestSend = c.showTestSend;
        v.removeOption = c.removeOption;
        ASSERT_EQ(SaveOptions(store, ui, v), 0);
        EXPECT_EQ(stored(QStringLiteral("SMTP/ShowTestSend")).toString(),
                  QString::fromLatin1(c.showTestSendText));
        EXPECT_EQ(stored(QStringLiteral("SMTP/RemoveOption")).toString(),
                  QString::fromLatin1(c.removeOptionText));
        EXPECT_EQ(GetShowTestSend(store), c.showTestSend ? 1 : 0);
        EXPECT_EQ(GetRemoveOption(store), c.removeOption);
    }
}

// How far a save gets when one section is absent, with one flag for each stage in the order they
// are written.
struct StopCase {
    const char* missing;
    int result;
    bool smtpWritten;
    bool pop3Written;
    bool newsWritten;
    bool headerWritten;
};

TEST_F(OptionsTest, SavingStopsAtTheFirstFailureAndKeepsWhatWasWritten) {
    const StopCase cases[] = {
        {"SMTP", kNotFound, false, false, false, false},
        {"POP3", kNotFound, true, false, false, false},
        {"News", kNotFound, true, true, false, false},
    };
    for (const StopCase& c : cases) {
        // Each row needs a new file, because values saved in the row before would pass for ones
        // written now.
        QFile::remove(path);
        store.EnsureInstalledSections();
        removeSection(QString::fromLatin1(c.missing));
        EXPECT_EQ(SaveOptions(store, ui, Typed()), c.result) << c.missing;
        EXPECT_EQ(stored(QStringLiteral("SMTP/Organization")).isValid(), c.smtpWritten)
            << c.missing;
        EXPECT_EQ(stored(QStringLiteral("POP3/Pop3Passwd")).isValid(), c.pop3Written) << c.missing;
        // Installed empty: written when it holds the host.
        EXPECT_EQ(!stored(QStringLiteral("News/NntpHost")).toString().isEmpty(), c.newsWritten)
            << c.missing;
        // The header lives in the SMTP section, which is still there in the POP3 and News rows.
        // Its absence there shows that it is written after the servers, not that it had nowhere to
        // go.
        EXPECT_EQ(stored(QStringLiteral("SMTP/MsgHeader")).isValid(), c.headerWritten) << c.missing;
        // A save that stops early leaves the marker unset, so the first-run question will still be
        // asked.
        EXPECT_FALSE(stored(QStringLiteral("Program/InitConfig")).isValid()) << c.missing;
        // SaveOptions hands a page failure back as its result and shows nothing itself.
        EXPECT_TRUE(ui.events.empty()) << c.missing;
    }
}

// Unlike a page failure, a marker failure is shown to the user as a beep and a box, and the save
// still returns 0 because the options themselves are stored.
TEST_F(OptionsTest, AMarkerThatCannotBeSetIsReportedAfterThePagesAreWritten) {
    removeSection(QStringLiteral("Program"));
    EXPECT_EQ(SaveOptions(store, ui, Typed()), 0);
    EXPECT_EQ(stored(QStringLiteral("SMTP/MsgFooter")).toString(),
              QStringLiteral("Bye\nTo leave, write \"Remove\".\n"));
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].kind, UiEvent::Kind::Beep);
    EXPECT_EQ(ui.events[1].text, ErrorText(kNotFound, ErrorDescription(kNotFound)));
    EXPECT_EQ(ui.events[1].title, QStringLiteral("PutAppConfig()"));
}

TEST_F(OptionsTest, TheFirstRunQuestionComesUntilTheOptionsAreSaved) {
    int shown = 0;
    const auto showOptions = [&] { ++shown; };
    // Each round asks again, whatever the answer before it was. Only the Yes calls showOptions, so
    // the counter ends at 1 after three questions.
    for (Answer answer : {Answer::No, Answer::No, Answer::Yes}) {
        ui.clear();
        ui.answers.push_back(answer);
        GetAppConfig(store, ui, showOptions);
        ASSERT_EQ(ui.events.size(), 1u);  // a question, without a beep
        const UiEvent& box = ui.events[0];
        EXPECT_EQ(box.kind, UiEvent::Kind::Box);
        EXPECT_EQ(box.text, kQuestion);
        EXPECT_EQ(box.title, QStringLiteral("Kestrom"));
        EXPECT_EQ(box.icon, Icon::Question);
        EXPECT_EQ(box.buttons, Buttons::YesNo);
    }
    EXPECT_EQ(shown, 1);
    // Answering Yes does not set the marker; only a completed save does, even one with nothing
    // filled in, as the next step shows.
    EXPECT_FALSE(stored(QStringLiteral("Program/InitConfig")).isValid());

    ASSERT_EQ(SaveOptions(store, ui, OptionsValues{}), 0);
    ui.clear();
    GetAppConfig(store, ui, showOptions);
    EXPECT_TRUE(ui.events.empty());
    EXPECT_EQ(shown, 1);
}

// Neither failure counts as a first run: no question is asked and the options are not opened, only
// the error is shown.
TEST_F(OptionsTest, AFirstRunCheckThatCannotReadTheStoreShowsTheStandardBox) {
    int shown = 0;
    removeSection(QStringLiteral("Program"));
    GetAppConfig(store, ui, [&] { ++shown; });
    QFile::remove(path);
    // A directory under the file's name cannot be read as a settings file, which turns the second
    // call's error into kStoreUnreadable.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Kestrom.conf")));
    GetAppConfig(store, ui, [&] { ++shown; });

    ASSERT_EQ(ui.events.size(), 4u);
    const int numbers[] = {kNotFound, kStoreUnreadable};
    // Each failed call leaves a beep followed by a box, so call i owns events 2i and 2i+1; the
    // second call's are 2 and 3.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ui.events[2 * i].kind, UiEvent::Kind::Beep);
        EXPECT_EQ(ui.events[2 * i + 1].text, ErrorText(numbers[i], ErrorDescription(numbers[i])));
        EXPECT_EQ(ui.events[2 * i + 1].title, QStringLiteral("GetAppConfig()"));
        EXPECT_EQ(ui.events[2 * i + 1].icon, Icon::Exclamation);
    }
    EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace kestrom::config::test
