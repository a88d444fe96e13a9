// The program as a desktop user meets it with the keyboard: F1 opens the
// section of the window or page in front, the wizards answer Return and
// their mnemonics, each page starts at its first field, the File menu has
// the desktop's keys; and a dark palette keeps typed text readable.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "shell/help_sections.h"
#include "tests/shell/desktop_windows.h"
#include "tests/support/event_loop.h"

namespace kestrom::shell::test {
namespace {

class DesktopKeysTest : public DesktopTest {
protected:
    // The section F1 opens, pressed where the focus is; "(contents)" for the
    // contents page.
    QString f1(QWidget& window) {
        fakes_.help.sections.clear();
        fakes_.help.shown.clear();
        QWidget* focus = window.focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_F1);
        if (!fakes_.help.shown.empty()) return QStringLiteral("(contents)");
        return fakes_.help.sections.size() == 1 ? fakes_.help.sections.front() : QString();
    }
    // The window of the table by that name, open over the main window, active.
    std::unique_ptr<QWidget> shown(const char* name) {
        std::unique_ptr<QWidget> window = DesktopWindowNamed(name).open(parts());
        ShowActive(*window);
        return window;
    }
    static QString focusName(QWidget& window) {
        QWidget* focus = window.focusWidget();
        return focus != nullptr ? focus->objectName() : QString();
    }
    static void pressReturn(QWidget& window) {
        QWidget* focus = window.focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Return);
    }
    // A mnemonic presses its button and lets it go a moment later.
    static void pressAltN(QWidget& window) {
        auto* next = Find<QPushButton>(window, QStringLiteral("cmdWiz(1)"));
        QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !next->isDown(); }));
    }
    static int page(QWidget& window, const char* stack) {
        return Find<QStackedWidget>(window, QString::fromLatin1(stack))->currentIndex();
    }
    enum class Key { None, Return, AltN };
    // What the user does on a page (clicks an option, types, then presses a
    // key) and where the wizard is then.
    struct Step {
        Key key;
        const char* click;
        QString typed;
        int page;
        const char* focus;
        const char* section;
    };
    void walk(QWidget& wizard, const char* stack, std::initializer_list<Step> steps) {
        ShowActive(wizard);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.page);
            if (step.click != nullptr) Click(wizard, QString::fromLatin1(step.click));
            if (!step.typed.isEmpty()) QTest::keyClicks(wizard.focusWidget(), step.typed);
            if (step.key == Key::Return) pressReturn(wizard);
            if (step.key == Key::AltN) pressAltN(wizard);
            expectAt(wizard, stack, step.page, step.focus, step.section);
        }
    }
    // Where the wizard is: its page, the control with the focus and the
    // section F1 opens there.
    void expectAt(QWidget& wizard, const char* stack, int expectedPage, const char* focus,
                  const char* section) {
        EXPECT_EQ(page(wizard, stack), expectedPage);
        EXPECT_EQ(focusName(wizard), QString::fromLatin1(focus));
        EXPECT_EQ(f1(wizard), QString::fromLatin1(section));
        // Next keeps its mnemonic and stays the default button.
        auto* next = Find<QPushButton>(wizard, QStringLiteral("cmdWiz(1)"));
        EXPECT_EQ(QKeySequence::mnemonic(next->text()), QKeySequence(Qt::ALT | Qt::Key_N));
        EXPECT_TRUE(next->isDefault());
    }
};

TEST_F(DesktopKeysTest, F1InEveryWindowOpensItsSection) {
    open();
    EXPECT_EQ(f1(*main_), QStringLiteral("send-page"));
    for (const DesktopWindow& row : DesktopWindows()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> window = row.open(parts());
        ASSERT_EQ(window->objectName(), QString::fromLatin1(row.name));
        ShowActive(*window);
        EXPECT_EQ(f1(*window), QString::fromLatin1(row.section));
    }
}

// A section F1 names that the help file lacks would open at its top.
TEST(HelpSections, EverySectionOfTheTableIsInTheHelpFile) {
    QFile file(QStringLiteral(":/help/kestrom.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const HelpSection& section : HelpSections()) {
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(section.anchor))))
            << section.window << " " << section.part << " " << section.anchor;
    }
}

// The main window's pages, and the parts of them with sections of their own.
TEST_F(DesktopKeysTest, F1OnTheMainWindowFollowsThePageAndThePartWithTheFocus) {
    open();
    const struct {
        int page;
        const char* focus;
        const char* section;
    } cases[] = {
        {0, "txtSend(1)", "send-page"},      {0, "tvResList", "resource-tree"},
        {0, "lstMail", "recipients-box"},    {1, "txtFilter", "filters-page"},
        {2, "lstAdmin", "list-manager"},     {2, "txtAdTool", "address-tool"},
        {2, "cmdAdTool(1)", "address-tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        showPage(c.page);
        find<QWidget>(QString::fromLatin1(c.focus))->setFocus();
        EXPECT_EQ(f1(*main_), QString::fromLatin1(c.section));
    }
    // On the tab bar the page that shows gives the section.
    showPage(1);
    find<QTabWidget>(QStringLiteral("vsTab"))->tabBar()->setFocus();
    EXPECT_EQ(f1(*main_), QStringLiteral("filters-page"));
}

TEST_F(DesktopKeysTest, TheOptionsDialogOpensAtItsFirstFieldAndF1FollowsItsPage) {
    open();
    std::unique_ptr<QWidget> options = shown("frmOptions");
    ASSERT_EQ(focusName(*options), QStringLiteral("txtOpt(0)"));
    QTest::keyClicks(options->focusWidget(), QStringLiteral("smtp.example.org"));
    EXPECT_EQ(Find<QLineEdit>(*options, QStringLiteral("txtOpt(0)"))->text(),
              QStringLiteral("smtp.example.org"));
    QTabBar* tabs = Find<QTabWidget>(*options, QStringLiteral("vstOpts"))->tabBar();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        EXPECT_EQ(f1(*options), QStringLiteral("topic%1").arg(504 + tab));
    }
}

// A Help button opens the section of the page its window is on.
TEST_F(DesktopKeysTest, TheHelpButtonOpensTheSectionOfThePage) {
    open();
    const struct {
        const char* window;
        int nexts;  // Return pressed before the click
        const char* section;
    } cases[] = {
        {"frmImport", 1, "import-types"},
        {"frmExport", 0, "export-wizard"},
        {"frmSendOpts", 0, "send-confirmation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> window = shown(c.window);
        for (int i = 0; i < c.nexts; ++i) pressReturn(*window);
        fakes_.help.sections.clear();
        Click(*window, QStringLiteral("cmdWizHelp"));
        ASSERT_EQ(fakes_.help.sections.size(), 1u);
        EXPECT_EQ(fakes_.help.sections.front(), QString::fromLatin1(c.section));
    }
}

// Through the whole export with the keyboard: Return and Alt+N go on, each
// page starts at its field, and the last page names the file written.
TEST_F(DesktopKeysTest, TheExportGoesByTheKeyboardAndNamesTheFileWritten) {
    addList(QStringLiteral("Club"));
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Club (email_address) VALUES ('ann@chess.org')"));
    open();
    std::unique_ptr<QWidget> wizard = DesktopWindowNamed("frmExport").open(parts());
    QWidget& w = *wizard;
    const QString file = folder_.filePath(QStringLiteral("club.txt"));
    walk(w, "vstExport",
         {{Key::None, nullptr, {}, 0, "cmdWiz(1)", "export-wizard"},
          {Key::Return, nullptr, {}, 1, "optExport(0)", "export-wizard"},
          {Key::AltN, "optExport(1)", {}, 2, "txtExpFile", "export-text"},
          {Key::Return, nullptr, file, 4, "lstExport", "export-wizard"},
          {Key::AltN, nullptr, QStringLiteral(" "), 5, "cmdWiz(1)", "export-wizard"}});
    pressReturn(w);
    auto* next = Find<QPushButton>(w, QStringLiteral("cmdWiz(1)"));
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return next->text() == u"&Done"; }));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(Find<QLabel>(w, QStringLiteral("vseWizLabel(5)"))->text().contains(file))
        << Find<QLabel>(w, QStringLiteral("vseWizLabel(5)"))->text().toStdString();
    pressReturn(w);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(DesktopKeysTest, TheImportWizardGoesByTheKeyboardWithTheFocusOnEachPage) {
    open();
    std::unique_ptr<QWidget> wizard = DesktopWindowNamed("frmImport").open(parts());
    walk(*wizard, "vstImport",
         {{Key::None, nullptr, {}, 0, "cmdWiz(1)", "import-wizard"},
          {Key::Return, nullptr, {}, 1, "optImportType(0)", "import-types"},
          {Key::AltN, "optImportType(4)", {}, 8, "txtImpFile", "text-file-page"},
          {Key::Return, nullptr, folder_.filePath(QStringLiteral("addresses.txt")), 4,
           "optTarget(0)", "import-target"}});
}

// Made larger, a window with a list gives the room to its list or its pages
// of lists; its buttons keep their size.
TEST_F(DesktopKeysTest, WindowsWithListsGrowWithTheirLists) {
    open();
    const struct {
        const char* window;
        const char* grows;
        const char* stays;
    } cases[] = {
        {"frmImport", "vstImport", "cmdWiz(1)"},
        {"frmExport", "vstExport", "cmdWiz(1)"},
        {"frmOptions", "vstOpts", "cmdOpts(0)"},
        {"frmAttach", "lstAttach", "cmdAttach(0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> window = shown(c.window);
        auto* grows = Find<QWidget>(*window, QString::fromLatin1(c.grows));
        auto* stays = Find<QWidget>(*window, QString::fromLatin1(c.stays));
        const QSize grown = grows->size();
        const QSize kept = stays->size();
        window->resize(window->size() + QSize(160, 120));
        ASSERT_TRUE(QTest::qWaitFor([&] { return grows->size() != grown; }));
        EXPECT_EQ(grows->size(), grown + QSize(160, 120));
        EXPECT_EQ(stays->size(), kept);
    }
}

// New, Save and Quit by the desktop's keys; the design's own keys stay.
TEST_F(DesktopKeysTest, TheFileMenuAnswersTheDesktopsKeys) {
    open();
    const struct {
        const char* item;
        QKeySequence::StandardKey key;
    } standard[] = {{"mnuFile(2)", QKeySequence::New},
                    {"mnuFile(3)", QKeySequence::Save},
                    {"mnuFile(8)", QKeySequence::Quit}};
    for (const auto& s : standard) {
        // Where the platform names no key for it, Linux's usual one.
        const QKeySequence key = action(s.item)->shortcut();
        EXPECT_FALSE(key.isEmpty()) << s.item;
        if (!QKeySequence(s.key).isEmpty()) {
            EXPECT_EQ(key, QKeySequence(s.key)) << s.item;
        }
    }
    EXPECT_EQ(action("mnuTools(0)")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));

    type(subject(), QStringLiteral("Hello"));
    type(body(), QStringLiteral("A word to the club."));
    answerNameDialog(QStringLiteral("Greeting"));
    QTest::keySequence(body(), action("mnuFile(3)")->shortcut());
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Greeting")});

    QTest::keySequence(body(), action("mnuFile(2)")->shortcut());
    EXPECT_TRUE(subject()->text().isEmpty());
    EXPECT_TRUE(body()->toPlainText().isEmpty());
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    QTest::keySequence(body(), action("mnuFile(8)")->shortcut());
    EXPECT_FALSE(main_->isVisible());
}

// A palette of light text on a dark base, as a dark desktop theme gives.
class DarkPalette {
public:
    DarkPalette() : saved_(QApplication::palette()) {
        QPalette dark;
        for (auto [role, colour] : {std::pair{QPalette::Window, 0x2b2b2b},
                                    {QPalette::WindowText, 0xe8e8e8},
                                    {QPalette::Base, 0x1e1e1e},
                                    {QPalette::Text, 0xf4f4f4},
                                    {QPalette::Button, 0x353535},
                                    {QPalette::ButtonText, 0xe8e8e8},
                                    {QPalette::Link, 0x7fb2ff}}) {
            dark.setColor(role, QColor::fromRgb(static_cast<QRgb>(colour)));
        }
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(saved_); }
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

private:
    QPalette saved_;
};

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           60;
}

// How many pixels of the picture are near the colour.
int PixelsNear(const QImage& picture, QColor colour) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) count += Near(picture.pixelColor(x, y), colour);
    }
    return count;
}

TEST_F(DesktopKeysTest, UnderADarkPaletteTypedTextAndLinksShowInThePalettesColours) {
    const DarkPalette dark;
    const QPalette palette = QApplication::palette();
    open();
    // Each wizard's type of text file, chosen on its second page, leads to
    // its delimiters.
    const struct {
        const char* window;
        const char* textFile;
        const char* other;
    } cases[] = {
        {"frmImport", "optImportType(4)", "optDelim(6)"},
        {"frmExport", "optExport(1)", "optDelim(2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> wizard = shown(c.window);
        pressReturn(*wizard);
        Click(*wizard, QString::fromLatin1(c.textFile));
        pressReturn(*wizard);
        auto* box = Find<QLineEdit>(*wizard, QStringLiteral("txtDelim"));
        EXPECT_FALSE(box->isEnabled());
        Click(*wizard, QString::fromLatin1(c.other));
        ASSERT_TRUE(box->isEnabled());
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("WWW"));
        const QImage shown = box->grab().toImage();
        EXPECT_TRUE(Near(shown.pixelColor(shown.width() - 5, shown.height() / 2),
                         palette.color(QPalette::Base)));
        EXPECT_GT(PixelsNear(shown, palette.color(QPalette::Text)), 10);
    }

    std::unique_ptr<QWidget> about = shown("frmAbout");
    const QImage link = Find<QLabel>(*about, QStringLiteral("lbl5"))->grab().toImage();
    EXPECT_GT(PixelsNear(link, palette.color(QPalette::Link)), 10);
}

}  // namespace
}  // namespace kestrom::shell::test
