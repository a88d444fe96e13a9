// Every window in English, in German and under the pseudo-translation,
// which lengthens each text by about 40 %: no label, button, check box or
// option button shows less than its whole text, on any page.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTranslator>
#include <functional>
#include <memory>

#include "config/options_dialog.h"
#include "database/db_tool.h"
#include "database/list_dialogs.h"
#include "database/refused_window.h"
#include "export/export_wizard.h"
#include "filters/filter_run.h"
#include "filters/filter_window.h"
#include "import/import_wizard.h"
#include "import/news_windows.h"
#include "import/odbc_options_dialog.h"
#include "mail/attachments_dialog.h"
#include "mail/broadcast_run.h"
#include "mail/removes_window.h"
#include "mail/resume_window.h"
#include "mail/run_timer.h"
#include "mail/send_options_dialog.h"
#include "mail/send_run.h"
#include "mail/send_window.h"
#include "mail/test_send_window.h"
#include "net/mail_client.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/translations.h"
#include "requests/pop_import_window.h"
#include "requests/remove_list_dialog.h"
#include "shell/about_dialog.h"
#include "shell/save_as_dialog.h"
#include "shell/splash.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {
namespace {

// Builds the windows one by one under a chosen language and looks for texts that are cut off or
// untranslated. The fixture puts the language's translator into the application before a test
// builds its windows and takes it out again afterwards. The rows of kWindows make the windows,
// OnAnyPage shows a window and turns its pages, and a check such as Clipped returns the offending
// texts, so an empty list means a pass. The translators are state of the whole process, so each
// test has to remove what it installed. Further tests compare menu, button and error texts with
// fixed wording.
enum class Language { English, German, Pseudo };

// A control without an object name is reported by its class name, so a failure message still says
// what kind of control it is.
QString NameOf(const QWidget& control) {
    return control.objectName().isEmpty() ? QString::fromLatin1(control.metaObject()->className())
                                          : control.objectName();
}

// The texts of the window's shown controls that do not fit them.
QStringList Clipped(const QWidget& window) {
    QStringList clipped;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // isVisibleTo asks whether the control would show if the window did, so controls on a
        // stack's hidden pages are passed over here. OnAnyPage turns the pages to reach them.
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
        // The size hint counts the frame or the check mark as well as the text. A button that
        // wants 120 pixels and has 100 is listed; one that has exactly 120 fits.
        if (button->sizeHint().width() > button->width()) {
            clipped << NameOf(*button) + u' ' + button->text();
        }
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
        // A wrapped label keeps its width and grows downwards, so its height is what counts: a
        // text that needs 48 pixels at the present width is clipped in a label 32 high. Without
        // wrapping the text needs its full width.
        const bool fits = label->wordWrap()
                              ? label->heightForWidth(label->width()) <= label->height()
                              : label->sizeHint().width() <= label->width();
        if (!fits) clipped << NameOf(*label) + u' ' + label->text();
    }
    return clipped;
}

// Shows each page of each of the window's stacks and tab sets in turn,
// and what the check finds on any of them.
QStringList OnAnyPage(QWidget& window, const std::function<QStringList(const QWidget&)>& check) {
    window.show();
    // Layout requests are posted events. Delivering them now gives the controls their final sizes;
    // without this the check would measure stale ones. The same holds after each page turn below.
    QCoreApplication::sendPostedEvents();
    // The page the window opens on is checked first, which also covers windows that have neither
    // stacks nor tab sets.
    QStringList found = check(window);
    // The lambda is generic because QStackedWidget and QTabWidget have the same page methods but
    // no common base class that declares them.
    auto turn = [&](auto* pages) {
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::sendPostedEvents();
            found << check(window);
        }
        // Goes back to the page found at the start, so the next set of pages, and a second check
        // of the same window, begin from the same state.
        pages->setCurrentIndex(shown);
    };
    for (auto* stack : window.findChildren<QStackedWidget*>()) turn(stack);
    for (auto* tabs : window.findChildren<QTabWidget*>()) turn(tabs);
    // A control outside the pages, such as a wizard's button row, is found again on every page;
    // one entry for each text is enough.
    found.removeDuplicates();
    return found;
}

// Declared ahead because WindowCase needs the name for the parameter of make before the class is
// defined.
class TranslatedWindowsTest;

// The texts with letters the window shows on its current page, its menus
// and tips included, that the pseudo-translation did not reach.
QStringList Untranslated(const QWidget& window) {
    QStringList texts;
    auto shown = [&](const QWidget& control) { return control.isVisibleTo(&window); };
    // Only a top-level widget shows its title.
    if (window.isWindow()) texts << window.windowTitle();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (shown(*button)) texts << button->text();
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (shown(*label)) texts << label->text();
    }
    for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (shown(*box)) texts << box->title();
    }
    for (const QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        if (!shown(*tabs)) continue;
        // The tab bar shows the captions of all its pages, so they are taken whichever page is
        // current.
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    // Menus are taken without the visibility test: a closed menu is a hidden popup and would be
    // left out. Separators add empty texts, which the filter below drops.
    for (const QMenu* menu : window.findChildren<QMenu*>()) {
        texts << menu->title();
        for (const QAction* action : menu->actions()) texts << action->text();
    }
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (shown(*control)) texts << control->toolTip();
    }
    // The pseudo-translation puts a bracket into each text it reaches, so a text without one was
    // missed. Two letters in a row are needed to count as a text: "File" is listed, while "[&File
    // ...]" and "3 %" are not.
    QStringList untranslated;
    for (const QString& text : texts) {
        // A web address is data, not a text of the program.
        if (text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))) &&
            !text.contains(u'[') && !text.startsWith(QStringLiteral("http"))) {
            untranslated << text;
        }
    }
    return untranslated;
}

struct WindowCase {
    const char* name;
    // A null result stands for the main window, which the fixture owns itself.
    std::function<std::unique_ptr<QWidget>(TranslatedWindowsTest&)> make;
};

class TranslatedWindowsTest : public MainWindowTest,
                              public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        switch (GetParam()) {
            // The source texts are English, so no translator is needed.
            case Language::English:
                break;
            case Language::German:
                // A failed assertion in SetUp keeps the test body from running, so a missing
                // translation file does not show up as a row of wrong texts.
                ASSERT_TRUE(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany),
                                                QStringLiteral(KESTROM_TRANSLATIONS)));
                break;
            case Language::Pseudo:
                ASSERT_TRUE(pseudo_.load(QStringLiteral(KESTROM_PSEUDO_TRANSLATION)));
                // The application does not take ownership of an installed translator, so pseudo_
                // is a member and lives until the test is over.
                QCoreApplication::installTranslator(&pseudo_);
                break;
        }
    }
    void TearDown() override {
        // The windows go before the base class takes its state down. A Qt parent deletes its
        // children, so a window parented to the main window must be gone first, or its unique_ptr
        // would delete it a second time.
        windows_.clear();
        // Does nothing in the English and German runs, where pseudo_ was not installed.
        QCoreApplication::removeTranslator(&pseudo_);
        // Deleting a QTranslator also removes it from the application. pseudo_ has no parent, so
        // it is not among these children and is not deleted here.
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
        MainWindowTest::TearDown();
    }

public:
    using MainWindowTest::addList;
    using MainWindowTest::fakes_;

    // Opens the main window on first use and hands out the same one from then on, so all rows of
    // kWindows share it.
    frmMain& main() {
        if (!main_) open();
        return *main_;
    }
    // The lambdas in kWindows are not members of the fixture and reach its state through these
    // public accessors.
    database::Databases& dbs() { return state_->dbs; }
    config::ConfigStore& store() { return state_->store; }
    Ports ports() { return fakes_.ports(); }
    Ui& ui() { return fakes_.ui; }

    // The runs the windows show, kept for the windows' lifetime.
    std::vector<std::unique_ptr<QObject>> runs_;
    // Declared after runs_ and therefore destroyed before it: a window may refer to its run for as
    // long as it lives.
    std::vector<std::unique_ptr<QWidget>> windows_;

private:
    QTranslator pseudo_;
};

// The caller owns the run and passes it on, to a BroadcastRun for frmSend and directly to
// frmTestSend.
std::unique_ptr<mail::SendRun> IdleSend() {
    return std::make_unique<mail::SendRun>(std::make_unique<net::MailClient>(), mail::QtTimers());
}

// All rows run in order within one fixture, so what a row adds stays for the later ones: the list
// "Members" made for frmProps is still there when frmExport is built.
const WindowCase kWindows[] = {
    {"frmMain", [](TranslatedWindowsTest&) { return std::unique_ptr<QWidget>(); }},
    {"frmIntro",
     [](TranslatedWindowsTest& t) -> std::unique_ptr<QWidget> {
         return std::make_unique<frmIntro>(
             t.ui(), [] { return nullptr; }, [] {});
     }},
    {"frmAbout",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<frmAbout>(t.store(), t.ports(), &t.main());
     }},
    {"frmSaveAS",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<frmSaveAS>(QStringLiteral("Notes"), t.ui(), &t.main());
     }},
    {"frmOptions",
     [](TranslatedWindowsTest& t) {
         // The two callbacks answer at once, with true and with an empty DkimRecord.
         return std::make_unique<config::frmOptions>(
             t.store(), t.ui(), t.fakes_.help, t.main(), [](QStringView) { return true; },
             [](const config::DkimValues&) { return config::DkimRecord{}; });
     }},
    {"frmNewList",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<database::frmNewList>(t.dbs(), t.ui(), t.fakes_.clock, t.main());
     }},
    {"frmRename",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<database::frmRename>(t.dbs(), t.ui(), QStringLiteral("Members"),
                                                      &t.main());
     }},
    {"frmProps",
     [](TranslatedWindowsTest& t) {
         t.addList(QStringLiteral("Members"));
         return std::make_unique<database::frmProps>(t.dbs(), t.ui(), QStringLiteral("Members"),
                                                     &t.main());
     }},
    {"frmDBTool",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<database::frmDBTool>(t.dbs(), 0, t.ui(), &t.main());
     }},
    {"frmExport",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<exports::frmExport>(t.dbs(), t.ui(), t.fakes_.clock, t.main());
     }},
    {"frmImport",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<import::frmImport>(
             import::ImportContext{t.dbs(), t.store(), t.ports(), t.main()},
             import::ImportSources{});
     }},
    {"frmOdbcOpts",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<import::frmOdbcOpts>(QStringList{QStringLiteral("email")},
                                                      QStringLiteral("email"), import::FilterRows{},
                                                      t.ui(), &t.main());
     }},
    {"frmGetNews",
     [](TranslatedWindowsTest& t) { return std::make_unique<import::frmGetNews>(&t.main()); }},
    {"frmDefNews",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<import::frmDefNews>(t.ui(), &t.main());
     }},
    {"frmFilter",
     [](TranslatedWindowsTest& t) {
         auto run = std::make_unique<filters::FilterRun>(t.dbs(), t.ui(), t.fakes_.clock);
         auto window = std::make_unique<filters::frmFilter>(t.ui(), *run, filters::FilterRequest{},
                                                            &t.main());
         // Moving the unique_ptr leaves the run itself where it is, so the reference the window
         // was given stays valid.
         t.runs_.push_back(std::move(run));
         return window;
     }},
    {"frmAttach",
     [](TranslatedWindowsTest& t) { return std::make_unique<mail::frmAttach>(t.main(), t.ui()); }},
    {"frmRemoves",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<mail::frmRemoves>(t.dbs(), t.ports(), &t.main(), 3600000);
     }},
    {"frmSendOpts",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<mail::frmSendOpts>(&t.main(), t.store(), t.ui(),
                                                    QStringLiteral("Notes"),
                                                    [](QWidget&, const QString&) { return true; });
     }},
    {"frmSend",
     [](TranslatedWindowsTest& t) {
         auto run = std::make_unique<mail::BroadcastRun>(t.dbs(), t.fakes_.clock, IdleSend());
         auto window = std::make_unique<mail::frmSend>(&t.main(), *run, QStringLiteral("Members"));
         t.runs_.push_back(std::move(run));
         return window;
     }},
    {"frmTestSend",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<mail::frmTestSend>(t.main(), t.ui(), IdleSend(), mail::QtTimers(),
                                                    QStringLiteral("ann@example.net"),
                                                    [](mail::SendRequest&) { return 0; });
     }},
    {"frmPopImport",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<requests::frmPopImport>(
             requests::RequestsContext{t.dbs(), t.store(), t.ports(),
                                       [] { return std::make_unique<net::MailClient>(); }},
             QStringLiteral("Remove"), &t.main());
     }},
    {"frmResume",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<mail::frmResume>(&t.main(), t.dbs(), t.ui());
     }},
    {"frmRefused",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<database::frmRefused>(t.dbs(), t.ports(), t.main());
     }},
    {"frmRemoveList",
     [](TranslatedWindowsTest& t) {
         return std::make_unique<requests::frmRemoveList>(
             requests::RequestsContext{t.dbs(), t.store(), t.ports(),
                                       [] { return std::make_unique<net::MailClient>(); }},
             &t.main());
     }},
};

TEST_P(TranslatedWindowsTest, NoWindowClipsAText) {
    for (const WindowCase& window : kWindows) {
        // Names the window in each failure, since one test goes through the whole table. The
        // checks are EXPECT, so a failing window does not stop the rest.
        SCOPED_TRACE(window.name);
        std::unique_ptr<QWidget> shown = window.make(*this);
        QWidget& w = shown ? *shown : main();
        // Comparing with an empty list makes a failure print the control names and texts found.
        EXPECT_EQ(OnAnyPage(w, Clipped), QStringList());
        // Only the pseudo-translation marks its texts with a bracket; in English or German this
        // check would list ordinary texts.
        if (GetParam() == Language::Pseudo) {
            EXPECT_EQ(OnAnyPage(w, Untranslated), QStringList());
        }
        // Keeps the window alive until TearDown, which destroys them all together.
        if (shown) windows_.push_back(std::move(shown));
    }
}

// The menus in the language, and Qt's own buttons with them.
TEST_P(TranslatedWindowsTest, TheMenusAreInTheLanguage) {
    const QString file = Find<QMenu>(main(), QStringLiteral("mnuFile"))->title();
    const QString exit = action("mnuFile(8)")->text();
    // The box is never shown. Its Cancel text is Qt's own, so "Abbrechen" proves that Qt's
    // translations were installed along with the program's.
    const QDialogButtonBox qts(QDialogButtonBox::Cancel);
    const QString cancel = qts.button(QDialogButtonBox::Cancel)->text();
    switch (GetParam()) {
        case Language::English:
            EXPECT_EQ(file, QStringLiteral("&File"));
            EXPECT_EQ(exit, QStringLiteral("E&xit"));
            EXPECT_EQ(cancel, QStringLiteral("Cancel"));
            break;
        case Language::German:
            EXPECT_EQ(file, QStringLiteral("&Datei"));
            EXPECT_EQ(exit, QStringLiteral("&Beenden"));
            EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
            break;
        case Language::Pseudo:
            // The space after "File" requires filler behind the word: "[&File" followed by more
            // text passes, while "&File" and "[&File]" fail.
            EXPECT_TRUE(file.startsWith(QStringLiteral("[&File "))) << file.toStdString();
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedWindowsTest,
                         ::testing::Values(Language::English, Language::German, Language::Pseudo),
                         [](const ::testing::TestParamInfo<Language>& param) {
                             // The name ends the test's full name, as in
                             // NoWindowClipsAText/German. The default branch covers Pseudo and
                             // gives every path a return value.
                             switch (param.param) {
                                 case Language::English:
                                     return "English";
                                 case Language::German:
                                     return "German";
                                 default:
                                     return "Pseudo";
                             }
                         });

// The standard error report in German: the catalogue's texts translated,
// also ahead of a peer's detail; a text from elsewhere as it came.
TEST(TranslatedErrorReport, ShowsTheCatalogueInGerman) {
    // This test has no fixture, so it installs the translator itself and removes it at the end.
    ASSERT_TRUE(InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany),
                                    QStringLiteral(KESTROM_TRANSLATIONS)));
    // The descriptions are fetched with German already installed, so the check that they stay
    // English means something. The "%1" in the last case must come out unchanged, which would fail
    // if the description were used as a format for arg().
    const struct {
        int number;
        QString description;
        QString shown;
    } cases[] = {
        {53, ErrorDescription(53), QStringLiteral("Fehler 53: Datei nicht gefunden")},
        {10061, ErrorDescription(10061) + QStringLiteral(" 127.0.0.1:25"),
         QStringLiteral("Fehler 10061: Der Server hat die Verbindung abgelehnt. 127.0.0.1:25")},
        {3000, QStringLiteral("database is locked. %1"),
         QStringLiteral("Fehler 3000: database is locked. %1")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorText(c.number, c.description), c.shown);
        // What is kept and compared stays English.
        EXPECT_FALSE(c.description.startsWith(QStringLiteral("Fehler")));
    }
    EXPECT_EQ(ErrorDescription(53), QStringLiteral("File not found"));
    // Without this, German would stay installed for later tests in the same process.
    qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
}

}  // namespace
}  // namespace kestrom::shell::test
