/*
 * Drives the options dialog with key presses and mouse clicks and checks what it shows, what it
 * stores and what it says to the user. A test hands its steps to open, which queues them in the
 * fake user interface; they run while ShowOptionsDialog has the dialog up, and the store is
 * checked after it returns. Boxes, pointer changes, beeps and file dialogs are recorded in
 * ui.events, and the checks on them count from the last ui.clear, so a test clears just before the
 * action it judges. Controls are found by object name and index, which the dialog must keep.
 */
#include "config/options_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <tuple>

#include "addresses/address_rules.h"
#include "config/configuration.h"
#include "config/server_settings.h"
#include "mail/dkim_settings.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/main_window_link.h"
#include "tests/config/config_fixture.h"
#include "tests/config/options_values.h"
#include "tests/support/controls.h"
#include "tests/support/fakes.h"
#include "tests/support/keys.h"

namespace kestrom::config::test {
namespace {

using kestrom::test::Click;
using kestrom::test::FakeHelpViewer;
using kestrom::test::FakeUi;
using kestrom::test::Find;
using kestrom::test::UiEvent;

// The names serve as nodes of the tree and as the last part of a profile's section, as in
// Program/Subscribe/Friends.
const QString kFriendsList = QStringLiteral("Friends");
const QString kFamily = QStringLiteral("Family");

// The main window as the dialog sees it: a window to centre over and a tree
// of a few Mail Lists.
class FakeMainWindow final : public MainWindowLink {
public:
    // A fixed place and size, so that a test can work out where a dialog centred over the window
    // has to be.
    FakeMainWindow() { window.setGeometry(100, 80, 1000, 700); }

    QWidget* mainWindow() override { return &window; }
    void GetResourceList() override {}
    void GetMailListTree(QTreeWidget& tree) override {
        tree.clear();
        // The tree owns this item and the item owns the lists below it, so the clear above frees
        // them all when the tree is filled again.
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("MAIL LISTS")});
        for (const QString& name : lists) new QTreeWidgetItem(root, {name});
        // ClickNode clicks at the place a node is drawn, and a node under a collapsed parent is
        // not drawn anywhere.
        tree.expandAll();
    }
    void GetMailListTree(QListWidget&) override {}

    QMainWindow window;
    QStringList lists{kFriendsList, kFamily, QStringLiteral("Clients")};
};

// The numbers run over all pages: 0 to 4 and 11 to 19 are on Servers, 5 to 8 on Identity, 9 and 10
// on Subscriptions, 20 to 27 on Delivery, and 28 to 31 are the sending limits on Servers.
QLineEdit* Box(const frmOptions& dialog, int index) {
    return Find<QLineEdit>(dialog, QStringLiteral("txtOpt(%1)").arg(index));
}

QPlainTextEdit* Head(const frmOptions& dialog, int index) {
    return Find<QPlainTextEdit>(dialog, QStringLiteral("txtHead(%1)").arg(index));
}

// Button 0 is OK, 1 is Cancel and 2 is Help.
QPushButton* Button(const frmOptions& dialog, int index) {
    return Find<QPushButton>(dialog, QStringLiteral("cmdOpts(%1)").arg(index));
}

// The label whose mnemonic leads to the box.
QString LabelOf(const QWidget& dialog, const QWidget* box) {
    // The link is kept by the label and not by the box, so the labels are searched. Without one
    // the result is an empty string, which matches no expected caption.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() == box) return label->text();
    }
    return {};
}

// Replaces the box's text as a user would.
void Type(QLineEdit* box, const QString& text) {
    // Key presses pass through the box's validator and report an edit by the user, which setText
    // does not. With an empty text only the old content is deleted.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// The ASSERT here and in the other helpers leaves only the helper: the test goes on after a
// failure, though it is marked as failed.
void ShowPage(const frmOptions& dialog, int page) {
    QTabBar* bar = Find<QTabWidget>(dialog, QStringLiteral("vstOpts"))->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    ASSERT_EQ(bar->currentIndex(), page);
}

// Clicks a node of the subscription tree, on its page.
void ClickNode(const frmOptions& dialog, const QString& text) {
    // The tree takes mouse clicks only while its page is the one shown.
    ShowPage(dialog, 3);
    auto* tree = Find<QTreeWidget>(dialog, QStringLiteral("tvSubscribe"));
    // The lists are children of the root, so the search has to go below the top level. Exactly one
    // hit is required, as the steps below use the first.
    const QList<QTreeWidgetItem*> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // Scrolling comes before the rectangle is asked for, because that rectangle is relative to
    // what the viewport shows at the moment.
    tree->scrollToItem(found[0]);
    // Item rectangles are in the viewport's coordinates, and it is the viewport that receives the
    // mouse events, not the tree around it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found[0]).center());
    ASSERT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{found[0]});
}

// The text boxes of the Servers, Identity and Delivery pages and the values
// they show.
struct BoxValue {
    // The index is the n of txtOpt(n), the page is the tab it is on, and the value names the
    // member of OptionsValues it stands for, so that one table serves both filling and reading.
    int index;
    int page;
    QString OptionsValues::*value;
};
// Left out are the profile boxes 9 and 10, boxes 11 to 19 and the port in 22, which have tests of
// their own, and the limits 28 to 31, which are numbers and handled apart. A text box added to
// OptionsValues needs a row here to be typed and compared.
const BoxValue kBoxValues[] = {
    {0, 0, &OptionsValues::smtpHost},        {1, 0, &OptionsValues::pop3Host},
    {2, 0, &OptionsValues::pop3User},        {3, 0, &OptionsValues::pop3Password},
    {4, 0, &OptionsValues::nntpHost},        {5, 1, &OptionsValues::fromName},
    {6, 1, &OptionsValues::fromAddr},        {7, 1, &OptionsValues::replyTo},
    {8, 1, &OptionsValues::organization},    {20, 4, &OptionsValues::bounceAddress},
    {21, 4, &OptionsValues::bounceHost},     {23, 4, &OptionsValues::bounceUser},
    {24, 4, &OptionsValues::bouncePassword}, {25, 4, &OptionsValues::dkimDomain},
    {26, 4, &OptionsValues::dkimSelector},   {27, 4, &OptionsValues::dkimKeyFile},
};

void TypeLines(QPlainTextEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return is pressed between two lines and not after the last, so "a\nb" takes one press. A
        // text ending in a line break has an empty last part and gets its final Return that way.
        if (i > 0) QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, lines[i]);
    }
}

// Puts the values into the Servers, Identity and Messages pages as a user would.
void FillEveryPage(const frmOptions& dialog, const OptionsValues& v) {
    for (const BoxValue& b : kBoxValues) {
        ShowPage(dialog, b.page);
        // The page has been brought to the front first, as a user would have to do before typing
        // into the box.
        Type(Box(dialog, b.index), v.*b.value);
    }
    ShowPage(dialog, 0);
    const SendLimits& l = v.sendLimits;
    // The order has to be that of boxes 28 to 31; Shown reads them back in the same order.
    const int limits[] = {l.perMinute, l.perHour, l.perDay, l.perTransaction};
    for (int i = 0; i < 4; ++i) Type(Box(dialog, 28 + i), QString::number(limits[i]));
    auto* testSend = Find<QCheckBox>(dialog, QStringLiteral("chkOpt(0)"));
    // A click toggles the box, so it is clicked only when its state differs from the one wanted.
    // The radio button below needs no such test, as clicking a chosen one leaves it chosen.
    if (testSend->isChecked() != v.showTestSend) Click(testSend);
    Click(Find<QRadioButton>(dialog, QStringLiteral("optRemove(%1)").arg(v.removeOption)));
    ShowPage(dialog, 2);
    TypeLines(Head(dialog, 0), v.header);
    TypeLines(Head(dialog, 1), v.footer);
    ShowPage(dialog, 4);
    for (const auto& [name, value] : {std::pair{"spnSoftBounces", v.softBounces},
                                      std::pair{"spnSoftBounceDays", v.softBounceDays}}) {
        auto* spin = Find<QSpinBox>(dialog, QString::fromLatin1(name));
        spin->setFocus();
        // The old number is selected so that the digits typed replace it and are not added to it.
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(value));
    }
}

// What those pages show.
OptionsValues Shown(const frmOptions& dialog) {
    OptionsValues v;
    for (const BoxValue& b : kBoxValues) v.*b.value = Box(dialog, b.index)->text();
    v.showTestSend = Find<QCheckBox>(dialog, QStringLiteral("chkOpt(0)"))->isChecked();
    const bool second = Find<QRadioButton>(dialog, QStringLiteral("optRemove(1)"))->isChecked();
    // Reading one button would not notice both or neither being chosen, so the other has to show
    // the opposite.
    EXPECT_NE(Find<QRadioButton>(dialog, QStringLiteral("optRemove(0)"))->isChecked(), second);
    v.removeOption = second ? 1 : 0;
    v.header = Head(dialog, 0)->toPlainText();
    v.footer = Head(dialog, 1)->toPlainText();
    // An empty box gives 0 here, because toInt answers 0 for a text that is no number.
    const auto limit = [&](int index) { return Box(dialog, index)->text().toInt(); };
    v.sendLimits = {limit(28), limit(29), limit(30), limit(31)};
    v.softBounces = Find<QSpinBox>(dialog, QStringLiteral("spnSoftBounces"))->value();
    v.softBounceDays = Find<QSpinBox>(dialog, QStringLiteral("spnSoftBounceDays"))->value();
    return v;
}

class OptionsDialogTest : public ConfigFixture {
protected:
    // Loading the dialog fails when a section is missing, so they are made before each test.
    void SetUp() override { store.EnsureInstalledSections(); }

    // Opens the dialog as the program does; while it is shown modal, body
    // drives it.
    void open(const std::function<void(frmOptions&)>& body) {
        // Holding body by reference is sound because ShowOptionsDialog runs the queued function
        // before it returns, while body still exists. If the dialog is never shown, the function
        // stays in the queue.
        ui.modals.push_back([&body](QDialog& dialog) {
            // The cast is not checked, so the first dialog shown modal after this must be the
            // options dialog.
            auto& options = static_cast<frmOptions&>(dialog);
            // The fake does not show the dialog by itself; clicks, focus and the visibility checks
            // need it on screen.
            options.show();
            body(options);
            // The result set by OK or by closing goes back to the caller as the answer of the
            // modal call.
            return options.result();
        });
        ShowOptionsDialog(store, ui, help, link, addresses::IsMailboxAddress, mail::CheckDkimKey);
    }

    int modalsShown() const {
        return static_cast<int>(
            std::count_if(ui.events.begin(), ui.events.end(),
                          [](const UiEvent& e) { return e.kind == UiEvent::Kind::Modal; }));
    }

    // The one standard error box expected since the last clear, after its beep.
    void expectErrorBox(int number, const QString& description, const QString& title) {
        // More than one box fails as well, so an error reported twice on its way up is noticed.
        // The ASSERT protects the index below.
        const auto boxes = ui.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ErrorText(number, description));
        EXPECT_EQ(boxes[0].title, title);
        EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
        EXPECT_EQ(ui.beeps(), 1);
    }
    // For errors with the catalogue's own wording; the form above takes a description of its own.
    void expectErrorBox(int number, const QString& title) {
        expectErrorBox(number, ErrorDescription(number), title);
    }

    // Since the last clear: the hourglass first, the normal pointer last.
    void expectHourglassAround(const QWidget& window) {
        // Only this window's pointer changes count. The first and last are judged and those
        // between are ignored, so a handler may call others that set the pointer too.
        std::vector<Pointer> pointers;
        for (const UiEvent& e : ui.events) {
            if (e.kind == UiEvent::Kind::Pointer && e.window == &window)
                pointers.push_back(e.pointer);
        }
        ASSERT_GE(pointers.size(), 2u);
        EXPECT_EQ(pointers.front(), Pointer::Hourglass);
        EXPECT_EQ(pointers.back(), Pointer::Default);
    }

    // The file dialogs opened since the last clear.
    std::vector<UiEvent> fileDialogs() const {
        std::vector<UiEvent> dialogs;
        for (const UiEvent& e : ui.events) {
            if (e.kind == UiEvent::Kind::OpenFile) dialogs.push_back(e);
        }
        return dialogs;
    }

    // Changes the file behind the store's back, as another program might. The sync writes it out
    // at once, so the store's next access meets the missing section.
    void removeSection(const QString& section) {
        QSettings settings(path, QSettings::IniFormat);
        settings.remove(section);
        settings.sync();
    }

    // The store's file replaced by a folder: nothing can be read or written.
    void breakStore() {
        // A folder in the file's place cannot be opened as a file even by a user whom file
        // permissions do not stop, so the failure does not depend on who runs the tests.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Kestrom.conf")));
    }

    FakeUi ui;
    FakeHelpViewer help;
    FakeMainWindow link;
};

struct TextBoxCase {
    int index;
    const char* label;
    bool password;
};

struct CaptionCase {
    const char* name;
    const char* caption;
};

// Buttons, check boxes and radio buttons share one base class and are covered by the first line.
// Any other kind of control gives a text that matches no caption, so a wrong type shows up in the
// failure message.
QString CaptionOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) return frame->title();
    return QStringLiteral("<no caption>");
}

TEST_F(OptionsDialogTest, TheLayoutCarriesEveryCaptionLabelAndFirstState) {
    // Built directly and not through ShowOptionsDialog, so the states checked here are those the
    // constructor leaves.
    frmOptions dialog(store, ui, help, link, addresses::IsMailboxAddress, mail::CheckDkimKey);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kestrom Options"));
    EXPECT_NE(dialog.minimumSize(), dialog.maximumSize());  // it can be made larger
    EXPECT_GE(dialog.width(), 532);
    EXPECT_GE(dialog.height(), 389);
    // The flag test is a bit mask: a dialog of this kind has neither a minimise nor a maximise
    // button, although its size can change.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);

    auto* tabs = Find<QTabWidget>(dialog, QStringLiteral("vstOpts"));
    // The blanks around the names belong to the captions and are compared too.
    const char* pages[] = {"  Servers    ", "   Identity     ", "  Messages  ", "Subscriptions",
                           "  Delivery  "};
    ASSERT_EQ(tabs->count(), 5);
    for (int page = 0; page < 5; ++page) {
        EXPECT_EQ(tabs->tabText(page), QString::fromLatin1(pages[page]));
        EXPECT_EQ(tabs->widget(page),
                  Find<QWidget>(dialog, QStringLiteral("vseTabFace(%1)").arg(page)));
    }

    // Boxes 11 to 19 and 28 have their labels checked in the tests of the Servers page. The
    // ampersand marks the mnemonic, and two pages may use the same one, as boxes 2 and 9 do.
    const TextBoxCase boxes[] = {
        {0, "Outgoing &Mail (SMTP) Server:", false},
        {1, "&Incoming Mail (POP3) Server:", false},
        {2, "&POP3 User Name:", false},
        {3, "POP3 Passwor&d:", true},
        {4, "&News (NNTP) Server:", false},
        {5, "Your &Name:", false},
        {6, "Your &Email:", false},
        {7, "Reply-to &Address:", false},
        {8, "Your &Organization:", false},
        {9, "&POP3 User Name:", false},
        {10, "POP3 Passwor&d:", true},
        {20, "&Bounce address:", false},
        {21, "Bounce &mailbox (POP3):", false},
        {22, "Port:", false},
        {23, "Bounce &user name:", false},
        {24, "Bounce pass&word:", true},
        {25, "Signing &domain:", false},
        {26, "&Selector:", false},
        {27, "Private &key file:", false},
    };
    for (const TextBoxCase& c : boxes) {
        QLineEdit* box = Box(dialog, c.index);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(LabelOf(dialog, box), QString::fromLatin1(c.label)) << c.index;
        // Compares two truths, so it fails for a password shown in clear and also for an ordinary
        // box that hides its text.
        EXPECT_EQ(box->echoMode() == QLineEdit::Password, c.password) << c.index;
    }

    const CaptionCase captions[] = {
        {"vseFrame(0)", " Mail "},
        {"vseFrame(1)", " News "},
        {"vseFrame(2)", " Tell us about yourself "},
        {"vseFrame(3)", " Custom header "},
        {"vseFrame(4)", " Custom footer "},
        {"vseFrame(5)", " Subscription profiles "},
        {"vseFrame(6)", " Bounces "},
        {"vseFrame(7)", " DKIM signature "},
        {"lblOpts(5)", "Mail that cannot be delivered comes back to the bounce address"},
        {"lblOpts(6)", "With all three set, every message sent is signed for the domain"},
        {"cmdKeyBrowse", "Brows&e..."},
        {"cmdDkimCheck", "C&heck"},
        {"chkOpt(0)", "Show the  \"Test Send\"  dialog before sending an email broadcast"},
        {"lblOpts(0)", "How do you want to handle global \"Remove\" requests?"},
        {"optRemove(0)",
         "&Treat all messages received by POP3 User Name as global \"Remove\" requests"},
        {"optRemove(1)", "&Check for \"Remove\" in received message Subject lines"},
        {"lblOpts(1)", "This information is used to identify you in outbound email messages"},
        {"lblOpts(2)", "This information will appear at the top of all outbound email messages"},
        {"lblOpts(3)", "This information will appear underneath all outbound email messages"},
        {"lblOpts(4)",
         "This information is used to configure the  \"Mail List Subscriptions by Email\"  "
         "feature"},
        {"lblProfileNote",
         "To setup Subscriptions by Email for the selected Mail List, enter the Mail Server "
         "(POP3) account that subscribe and unsubscribe requests will be sent to and the account "
         "password."},
        {"cmdSubscribe", "&Commit changes"},
        {"cmdOpts(0)", "&OK"},
        {"cmdOpts(1)", "Cancel"},
        {"cmdOpts(2)", "Help"},
    };
    // Each name is looked up as a plain QWidget, since the table mixes frames, labels and buttons.
    for (const CaptionCase& c : captions) {
        const auto* widget = Find<QWidget>(dialog, QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(CaptionOf(widget), QString::fromUtf8(c.caption)) << c.name;
    }
    EXPECT_TRUE(Find<QCheckBox>(dialog, QStringLiteral("chkOpt(0)"))->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(dialog, QStringLiteral("optRemove(0)"))->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(dialog, QStringLiteral("optRemove(1)"))->isChecked());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Head(dialog, i)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(Head(dialog, i)->isEnabled());
    }
    EXPECT_NE(Find<QTreeWidget>(dialog, QStringLiteral("tvSubscribe")), nullptr);
}

TEST_F(OptionsDialogTest, EveryPageShowsItsCaptionsWhole) {
    open([&](frmOptions& dialog) {
        // The design's size, a line taller for the warning below the servers
        // and one for the outgoing server's limits.
        EXPECT_EQ(dialog.width(), 532);
        EXPECT_GE(dialog.height(), 389);
        // The upper limit allows some slack for spacing: with a font 15 pixels high the dialog may
        // be up to 389 + 45 = 434 high.
        EXPECT_LE(dialog.height(), 389 + 3 * dialog.fontMetrics().height());
        for (int page = 0; page < 5; ++page) {
            // Each page is shown before it is measured, because the layout of a page that was
            // never shown may not have given its controls their final sizes.
            ShowPage(dialog, page);
            for (const QWidget* widget :
                 Find<QWidget>(dialog, "vseTabFace", page)->findChildren<QWidget*>()) {
                // Only controls that carry a caption are measured; edit boxes and trees can scroll
                // what does not fit.
                if (qobject_cast<const QAbstractButton*>(widget) == nullptr &&
                    qobject_cast<const QLabel*>(widget) == nullptr) {
                    continue;
                }
                // For a button or a one-line label the minimum hint is the room its text needs, so
                // a smaller width would cut the caption off.
                EXPECT_GE(widget->width(), widget->minimumSizeHint().width())
                    << widget->objectName().toStdString() << " " << CaptionOf(widget).toStdString();
            }
        }
    });
}

TEST_F(OptionsDialogTest, EmptySectionsShowEmptyBoxesAndTheFirstChoices) {
    open([&](frmOptions& dialog) {
        // Centred over the fake main window: x is 100 + 468 / 2 = 334, and for a height of 389 y
        // is 80 + 311 / 2 = 235, with the half pixel dropped.
        EXPECT_EQ(dialog.pos(), QPoint(100 + (1000 - 532) / 2, 80 + (700 - dialog.height()) / 2));
        // A freshly built OptionsValues stands for the state with nothing stored, so its defaults
        // and the dialog's must agree.
        EXPECT_EQ(Shown(dialog), OptionsValues{});
        EXPECT_EQ(Box(dialog, 9)->text(), QString());
        EXPECT_EQ(Box(dialog, 10)->text(), QString());
        EXPECT_EQ(Find<QTabWidget>(dialog, QStringLiteral("vstOpts"))->currentIndex(), 0);

        auto* tree = Find<QTreeWidget>(dialog, QStringLiteral("tvSubscribe"));
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        const QTreeWidgetItem* root = tree->topLevelItem(0);
        EXPECT_EQ(root->text(0), QStringLiteral("MAIL LISTS"));
        EXPECT_EQ(root->childCount(), 3);
        // No list is chosen at the start, which is why the two profile boxes above are empty.
        EXPECT_TRUE(tree->selectedItems().isEmpty());

        // Loaded under the hourglass, shown with the normal pointer.
        ASSERT_EQ(ui.events.size(), 3u);
        EXPECT_EQ(ui.events[0].kind, UiEvent::Kind::Pointer);
        EXPECT_EQ(ui.events[0].window, &dialog);
        EXPECT_EQ(ui.events[0].pointer, Pointer::Hourglass);
        EXPECT_EQ(ui.events[1].kind, UiEvent::Kind::Pointer);
        EXPECT_EQ(ui.events[1].pointer, Pointer::Default);
        // The fake notes the modal event before it runs the queued steps, so they already find it
        // as the third.
        EXPECT_EQ(ui.events[2].kind, UiEvent::Kind::Modal);
    });
    EXPECT_EQ(modalsShown(), 1);
}

TEST_F(OptionsDialogTest, StoredValuesAreShownAsTheStoreReadsThem) {
    ASSERT_EQ(SaveOptions(store, ui, Typed()), 0);
    // Typed has blanks around some values and the store trims them, so the dialog is compared with
    // the trimmed set.
    open([&](frmOptions& dialog) { EXPECT_EQ(Shown(dialog), Trimmed(Typed())); });
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(OptionsDialogTest, AMissingSectionFailsTheLoadAndTheDialogIsNotShown) {
    for (const char* section : {"SMTP", "POP3", "News"}) {
        ui.clear();
        removeSection(QString::fromLatin1(section));
        // Called without queueing any steps, as no dialog may come up.
        ShowOptionsDialog(store, ui, help, link, addresses::IsMailboxAddress, mail::CheckDkimKey);

        EXPECT_EQ(modalsShown(), 0) << section;
        expectErrorBox(kNotFound, QStringLiteral("frmOptions.Form_Load()"));
        ASSERT_FALSE(ui.events.empty());
        // The way out after a failure has to restore the pointer too; otherwise the hourglass
        // would stay after the error box.
        EXPECT_EQ(ui.events.back().kind, UiEvent::Kind::Pointer) << section;
        EXPECT_EQ(ui.events.back().pointer, Pointer::Default) << section;
        // Puts the section back, so that the next turn misses only its own.
        store.EnsureInstalledSections();
    }
}

TEST_F(OptionsDialogTest, OkWritesEveryPageAndTheMarkerButNotTheProfileBoxes) {
    open([&](frmOptions& dialog) {
        FillEveryPage(dialog, Typed());
        // Selecting a node loads that list's profile into boxes 9 and 10, so it comes before they
        // are typed into.
        ClickNode(dialog, kFriendsList);
        Type(Box(dialog, 9), QStringLiteral("subscriber"));
        Type(Box(dialog, 10), QStringLiteral("sub-Secret-2"));
        ui.clear();
        Click(Button(dialog, 0));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        expectHourglassAround(dialog);
    });
    EXPECT_TRUE(ui.boxes().empty());
    // Read through the store's own functions and not from the dialog, so the values are known to
    // have reached the file.
    EXPECT_EQ(ReadAllPages(store), Trimmed(Typed()));
    EXPECT_EQ(IsConfigInitialized(store), -1);
    // Passwords must not stand in the file as typed, whichever page they come from.
    EXPECT_FALSE(fileBytes().contains("pop-Secret-1"));
    EXPECT_FALSE(fileBytes().contains("bounce-Secret-3"));
    // What was typed for a list belongs to Commit changes; OK alone must not make a profile
    // section.
    EXPECT_FALSE(store.sectionExists(QStringLiteral("Program/Subscribe/Friends")));

    open([&](frmOptions& dialog) {
        EXPECT_EQ(Shown(dialog), Trimmed(Typed()));
        // The dialog opens again with no list selected, so the profile boxes are empty and do not
        // keep what was typed before.
        EXPECT_EQ(Box(dialog, 9)->text(), QString());
        EXPECT_EQ(Box(dialog, 10)->text(), QString());
    });
}

TEST_F(OptionsDialogTest, CancelAndEveryOtherWayOutWriteNothing) {
    // One value that differs from both the defaults and Typed, so a way out that wrote defaults or
    // the typed texts would change the file.
    OptionsValues saved;
    saved.nntpHost = QStringLiteral("news.example.org");
    ASSERT_EQ(SaveOptions(store, ui, saved), 0);
    const QByteArray before = fileBytes();
    // Escape is sent to an edit box, which lets it through to the dialog, so it works from
    // wherever the cursor is.
    const std::pair<const char*, std::function<void(frmOptions&)>> ways[] = {
        {"Cancel", [](frmOptions& dialog) { Click(Button(dialog, 1)); }},
        {"Escape", [](frmOptions& dialog) { QTest::keyClick(Box(dialog, 4), Qt::Key_Escape); }},
        {"close", [](frmOptions& dialog) { dialog.close(); }},
    };
    for (const auto& [way, leave] : ways) {
        ui.clear();
        open([&](frmOptions& dialog) {
            FillEveryPage(dialog, Typed());
            // Cleared a second time so that the pointer check covers only the leaving and not the
            // loading before it.
            ui.clear();
            leave(dialog);
            EXPECT_FALSE(dialog.isVisible()) << way;
            expectHourglassAround(dialog);
        });
        // The whole file is compared byte by byte, which also catches a rewrite that leaves the
        // values equal.
        EXPECT_EQ(fileBytes(), before) << way;
        EXPECT_TRUE(ui.boxes().empty()) << way;
    }
    open([&](frmOptions& dialog) { EXPECT_EQ(Shown(dialog), saved); });
}

TEST_F(OptionsDialogTest, OkThatCannotSaveReportsClosesAndKeepsWhatWasWritten) {
    open([&](frmOptions& dialog) {
        FillEveryPage(dialog, Typed());
        // Taken away after the load, so the dialog opens normally and only the save meets the gap.
        removeSection(QStringLiteral("POP3"));
        ui.clear();
        Click(Button(dialog, 0));
        EXPECT_FALSE(dialog.isVisible());
        expectHourglassAround(dialog);
    });
    expectErrorBox(kNotFound, QStringLiteral("cmdOpts_Click()"));
    // SMTP is written before POP3 and is kept when POP3 fails; nothing is rolled back. The two
    // blanks inside the name stay, as only the ends are trimmed.
    EXPECT_EQ(stored(QStringLiteral("SMTP/Organization")).toString(),
              QStringLiteral("Example  Club"));
    // The news section comes after the one that failed, so it still has its empty value.
    EXPECT_EQ(stored(QStringLiteral("News/NntpHost")).toString(), QString());
    // The marker is written only after all pages are saved, so the program goes on treating this
    // configuration as not set up.
    EXPECT_FALSE(stored(QStringLiteral("Program/InitConfig")).isValid());
}

TEST_F(OptionsDialogTest, CommitStoresTheProfileOfTheSelectedList) {
    open([&](frmOptions& dialog) {
        ClickNode(dialog, kFriendsList);
        // Blanks around both values are dropped when stored, the password's included: " anna " is
        // read back as "anna".
        Type(Box(dialog, 9), QStringLiteral(" anna "));
        Type(Box(dialog, 10), QStringLiteral(" sub-Secret-2 "));
        ui.clear();
        Click(dialog, QStringLiteral("cmdSubscribe"));
        expectHourglassAround(dialog);
        EXPECT_EQ(GetSubscribeUser(store, ui, kFriendsList), QStringLiteral("anna"));
        EXPECT_EQ(GetSubscribePwd(store, ui, kFriendsList), QStringLiteral("sub-Secret-2"));
        EXPECT_FALSE(fileBytes().contains("sub-Secret-2"));

        // A list without a profile must empty the boxes, or the first list's account could be
        // committed to this one by mistake.
        ClickNode(dialog, kFamily);
        EXPECT_EQ(Box(dialog, 9)->text(), QString());
        EXPECT_EQ(Box(dialog, 10)->text(), QString());
        ClickNode(dialog, kFriendsList);
        EXPECT_EQ(Box(dialog, 9)->text(), QStringLiteral("anna"));
        EXPECT_EQ(Box(dialog, 10)->text(), QStringLiteral("sub-Secret-2"));

        // Moving with the keyboard follows the selection too.
        auto* tree = Find<QTreeWidget>(dialog, QStringLiteral("tvSubscribe"));
        // Family follows Friends in the tree, so one press of Down leads to it. This needs the
        // boxes to follow the selection and not the mouse click.
        QTest::keyClick(tree, Qt::Key_Down);
        EXPECT_EQ(tree->selectedItems().value(0)->text(0), kFamily);
        EXPECT_EQ(Box(dialog, 9)->text(), QString());
        Click(Button(dialog, 1));
    });
    // Committed profiles stay after Cancel.
    EXPECT_EQ(GetSubscribeUser(store, ui, kFriendsList), QStringLiteral("anna"));
    EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(OptionsDialogTest, CommitWithAnEmptyUserRemovesTheProfileQuietly) {
    ASSERT_EQ(
        PutSubscribeProfile(store, kFriendsList, QStringLiteral("anna"), QStringLiteral("pw")), 0);
    open([&](frmOptions& dialog) {
        ClickNode(dialog, kFriendsList);
        ASSERT_EQ(Box(dialog, 10)->text(), QStringLiteral("pw"));
        // A user of blanks only is trimmed to nothing and so counts as empty. By the second turn
        // the profile is already gone, so that turn also covers removing what is not there.
        for (const QString& user : {QString(), QStringLiteral("   ")}) {
            Type(Box(dialog, 9), user);
            Click(dialog, QStringLiteral("cmdSubscribe"));
            // Removing a profile empties the password box as well, so no password is left showing
            // without a user.
            EXPECT_EQ(Box(dialog, 10)->text(), QString());
            EXPECT_FALSE(store.sectionExists(QStringLiteral("Program/Subscribe/Friends")));
        }
        // A list that never had a profile.
        ClickNode(dialog, kFamily);
        const QByteArray before = fileBytes();
        Type(Box(dialog, 10), QStringLiteral("typed"));
        ui.clear();
        Click(dialog, QStringLiteral("cmdSubscribe"));
        EXPECT_EQ(Box(dialog, 10)->text(), QString());
        // With nothing to remove the file must not be touched, even though a password was typed.
        EXPECT_EQ(fileBytes(), before);
        expectHourglassAround(dialog);
    });
    EXPECT_TRUE(ui.boxes().empty());
    EXPECT_EQ(ui.beeps(), 0);
}

TEST_F(OptionsDialogTest, CommitOnTheRootOrWithoutASelectionWritesNothing) {
    ASSERT_EQ(
        PutSubscribeProfile(store, kFriendsList, QStringLiteral("anna"), QStringLiteral("pw")), 0);
    const QByteArray before = fileBytes();
    open([&](frmOptions& dialog) {
        ShowPage(dialog, 3);
        // A text is typed without selecting a list, so there is something that could be written to
        // the wrong place.
        Type(Box(dialog, 9), QStringLiteral("bob"));
        ui.clear();
        Click(dialog, QStringLiteral("cmdSubscribe"));
        const auto boxes = ui.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("You must select a Mail List before proceeding"));
        EXPECT_EQ(boxes[0].title, QStringLiteral("Commit changes"));
        EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
        EXPECT_EQ(ui.beeps(), 1);
        expectHourglassAround(dialog);

        ClickNode(dialog, kFriendsList);
        // The root is no list. Selecting it empties the boxes, and a commit there does nothing and
        // says nothing, unlike one without any selection, which is answered with a message.
        ClickNode(dialog, QStringLiteral("MAIL LISTS"));
        EXPECT_EQ(Box(dialog, 9)->text(), QString());
        EXPECT_EQ(Box(dialog, 10)->text(), QString());
        ui.clear();
        Type(Box(dialog, 9), QStringLiteral("bob"));
        Click(dialog, QStringLiteral("cmdSubscribe"));
        expectHourglassAround(dialog);
        EXPECT_TRUE(ui.boxes().empty());
    });
    // One comparison covers both attempts, the one without a selection and the one on the root.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(OptionsDialogTest, AStoreThatFailsAfterLoadingIsReportedByEachHandler) {
    ASSERT_EQ(
        PutSubscribeProfile(store, kFriendsList, QStringLiteral("anna"), QStringLiteral("pw")), 0);
    open([&](frmOptions& dialog) {
        ClickNode(dialog, kFriendsList);
        // The store is broken only now, since the dialog would not open at all if loading had
        // failed.
        breakStore();

        ui.clear();
        ClickNode(dialog, kFamily);
        expectErrorBox(kStoreUnreadable, QStringLiteral("GetSubscribeProfile()"));
        // When the new list's profile cannot be read, the boxes keep the values of the list
        // before. The selection itself has moved on to Family.
        EXPECT_EQ(Box(dialog, 9)->text(), QStringLiteral("anna"));
        EXPECT_EQ(Box(dialog, 10)->text(), QStringLiteral("pw"));

        ui.clear();
        Click(dialog, QStringLiteral("cmdSubscribe"));
        expectErrorBox(kStoreUnwritable, QStringLiteral("Commit changes"));
        expectHourglassAround(dialog);
        // A failed commit leaves the dialog open, so the user can try again or cancel; a failed
        // OK, further down, closes it.
        EXPECT_TRUE(dialog.isVisible());

        ui.clear();
        Click(Button(dialog, 0));
        expectErrorBox(kStoreUnwritable, QStringLiteral("cmdOpts_Click()"));
        EXPECT_FALSE(dialog.isVisible());
    });
}

TEST_F(OptionsDialogTest, HelpShowsTheTopicOfThePageShown) {
    open([&](frmOptions& dialog) {
        Click(Button(dialog, 2));
        for (int page : {1, 2, 3, 4, 0, 2}) {
            ShowPage(dialog, page);
            Click(Button(dialog, 2));
        }
        // The topic is 504 plus the page number. The first entry comes from the click before the
        // loop, and the pages 1, 2, 3, 4, 0, 2 give the other six.
        EXPECT_EQ(help.shown, (std::vector<int>{504, 505, 506, 507, 508, 504, 506}));
        EXPECT_TRUE(ui.boxes().empty());
        EXPECT_TRUE(dialog.isVisible());

        help.succeed = false;
        ShowPage(dialog, 1);
        ui.clear();
        Click(Button(dialog, 2));
        // The help viewer reports no reason, so the dialog raises number 999 with a description of
        // its own.
        expectErrorBox(999, QStringLiteral("The help topic could not be shown."),
                       QStringLiteral("cmdOpts_Click()"));
        EXPECT_EQ(ui.lastPointer(&dialog), Pointer::Default);
        EXPECT_TRUE(dialog.isVisible());
        // The fake notes the topic asked for even when it is told to fail, so the request is known
        // to have been made.
        EXPECT_EQ(help.shown.back(), 505);
    });
}

TEST_F(OptionsDialogTest, TheMessageBoxesRefuseTextBeyond1024Characters) {
    open([&](frmOptions& dialog) {
        ShowPage(dialog, 2);
        for (int i = 0; i < 2; ++i) {
            QPlainTextEdit* box = Head(dialog, i);
            box->setFocus();

            // Typing: the 1025th character and a line break past the end are refused.
            QTest::keyClicks(box, Chars(1020));
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, QStringLiteral("abcdefgh"));
            // 1020 characters and one line break leave room for three, so only "abc" of the eight
            // letters gets in and the length is 1024.
            EXPECT_EQ(box->toPlainText(), Chars(1020) + QStringLiteral("\nabc")) << i;
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(box->toPlainText().size(), 1024) << i;

            // Pasting: cut to the room left, a selection's room included; a
            // CR LF line break counts once.
            box->setPlainText(Chars(1000));
            // Setting the text puts the cursor at the start, so it is moved to the end before
            // pasting.
            box->moveCursor(QTextCursor::End);
            QGuiApplication::clipboard()->setText(QStringLiteral("12\r\n") + Chars(30, u'p'));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            // 24 places are free. "12" and the line break take three, so 21 of the 30 letters fit.
            EXPECT_EQ(box->toPlainText(), Chars(1000) + QStringLiteral("12\n") + Chars(21, u'p'))
                << i;
            box->moveCursor(QTextCursor::Start);
            // Selects one character of a full box. Pasting over it frees one place, so only the A
            // of "AB" goes in and the length stays at 1024.
            box->moveCursor(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            QGuiApplication::clipboard()->setText(QStringLiteral("AB"));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral("Axxx"))) << i;
            EXPECT_EQ(box->toPlainText().size(), 1024) << i;

            // What fits is still taken.
            box->setPlainText(Chars(1024));
            box->moveCursor(QTextCursor::End);
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, QStringLiteral("yz"));
            // Deleting one character leaves 1023, so the y fits and the z is refused.
            EXPECT_EQ(box->toPlainText(), Chars(1023) + u'y') << i;
        }
        Click(Button(dialog, 0));
    });
    // The stored texts have the full 1024 characters, so the store takes as much as the boxes
    // allow and cuts nothing.
    EXPECT_EQ(GetMsgHeader(store), Chars(1023) + u'y');
    EXPECT_EQ(GetMsgFooter(store), Chars(1023) + u'y');
}

// The selection comes once the focus event is through, so that the click
// that gave the focus does not put the cursor into the selected text.
TEST_F(OptionsDialogTest, ATextBoxTakingTheFocusSelectsItsWholeText) {
    open([&](frmOptions& dialog) {
        // Runs over all 32 numbers without a gap, so a box missing from the dialog shows up here
        // too.
        for (int i = 0; i < 32; ++i) {
            QLineEdit* box = Box(dialog, i);
            // Port and limit boxes take digits only.
            const QString text = i == 11 || i == 14 || i == 16 || i == 22 || i >= 28
                                     ? QStringLiteral("58")
                                     : QStringLiteral("some text");
            box->setText(text);
            // Clears the selection first, so that the one found at the end can only come from
            // taking the focus.
            box->deselect();
            // Sent straight to the box, so the test needs neither the box's page in front nor an
            // active window.
            QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
            QApplication::sendEvent(box, &focus);
            // The selection is put off until the event loop runs, so the waiting events are
            // handled before it is checked.
            QApplication::processEvents();
            EXPECT_EQ(box->selectedText(), text) << i;
        }
    });
}

// The new boxes of the Servers page: each server's port, security and
// login, the remove requests address and the trusted certificates file,
// shown from the store and written by OK; passwords show "*".
TEST_F(OptionsDialogTest, TheServersPageCarriesPortsSecurityAndLogins) {
    ServerConnection smtp{
        {}, 2525, Security::StartTls, QStringLiteral("ann"), QStringLiteral("smtp-Secret")};
    ASSERT_EQ(PutServerConnection(store, Server::Smtp, smtp), 0);
    open([&](frmOptions& dialog) {
        // The label, the text and the hiding of each box as first shown. The ports 110 and 119
        // appear although this test stores nothing for those two servers, and the SMTP values are
        // those stored above.
        const struct {
            int index;
            const char* label;
            const char* shown;
            bool password;
        } boxes[] = {
            {11, "Port:", "2525", false},
            {12, "SMTP &User Name:", "ann", false},
            {13, "SMTP Pass&word:", "smtp-Secret", true},
            {14, "Port:", "110", false},
            {15, "Remove re&quests address:", "", false},
            {16, "Port:", "119", false},
            {17, "News Us&er Name:", "", false},
            {18, "News Passwo&rd:", "", true},
            {19, "Trusted certificates &file:", "", false},
        };
        for (const auto& b : boxes) {
            QLineEdit* box = Box(dialog, b.index);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(LabelOf(dialog, box), QString::fromLatin1(b.label)) << b.index;
            EXPECT_EQ(box->text(), QString::fromLatin1(b.shown)) << b.index;
            EXPECT_EQ(box->echoMode() == QLineEdit::Password, b.password) << b.index;
        }
        for (int index : {3, 10, 13, 18}) {
            // The style is asked with the box itself as context, because the character can be set
            // for one control and differ from the application's.
            EXPECT_EQ(
                Box(dialog, index)
                    ->style()
                    ->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Box(dialog, index)),
                u'*')
                << index;
        }
        const QStringList choices = {QStringLiteral("None"), QStringLiteral("STARTTLS"),
                                     QStringLiteral("SSL/TLS")};
        for (int i = 0; i < 3; ++i) {
            auto* combo = Find<QComboBox>(dialog, QStringLiteral("cboSecurity(%1)").arg(i));
            ASSERT_NE(combo, nullptr);
            QStringList items;
            // The order counts, since the index of a choice is what the other steps here set and
            // compare.
            for (int k = 0; k < combo->count(); ++k) items << combo->itemText(k);
            EXPECT_EQ(items, choices);
        }
        EXPECT_EQ(Find<QComboBox>(dialog, QStringLiteral("cboSecurity(0)"))->currentIndex(), 1);

        // A standard port follows the security chosen; a port of one's own stays.
        auto* pop3 = Find<QComboBox>(dialog, QStringLiteral("cboSecurity(1)"));
        // POP3 still has its standard 110, so choosing SSL/TLS turns it into 995.
        pop3->setCurrentIndex(2);
        EXPECT_EQ(Box(dialog, 14)->text(), QStringLiteral("995"));
        // 2525 is no standard SMTP port and so counts as the user's own; the new choice leaves it
        // alone.
        Find<QComboBox>(dialog, QStringLiteral("cboSecurity(0)"))->setCurrentIndex(2);
        EXPECT_EQ(Box(dialog, 11)->text(), QStringLiteral("2525"));
        Type(Box(dialog, 15), QStringLiteral(" remove@example.org "));
        Type(Box(dialog, 16), QStringLiteral("1190"));
        Type(Box(dialog, 17), QStringLiteral("reader"));
        Type(Box(dialog, 18), QStringLiteral("news-Secret"));
        Type(Box(dialog, 19), QStringLiteral("/etc/Private CA.pem"));
        Click(Button(dialog, 0));
    });
    // The host is empty because box 0 was never filled. User and password were not touched in the
    // dialog and must survive the save as they were.
    EXPECT_EQ(GetServerConnection(store, Server::Smtp),
              (ServerConnection{
                  {}, 2525, Security::Tls, QStringLiteral("ann"), QStringLiteral("smtp-Secret")}));
    const ServerConnection pop3 = GetServerConnection(store, Server::Pop3);
    EXPECT_EQ(pop3.port, 995);
    EXPECT_EQ(pop3.security, Security::Tls);
    EXPECT_EQ(
        GetServerConnection(store, Server::News),
        (ServerConnection{
            {}, 1190, Security::None, QStringLiteral("reader"), QStringLiteral("news-Secret")}));
    // The blanks typed around the address are gone; the blank inside the certificate file's name
    // on the next line stays.
    EXPECT_EQ(GetRemoveRequestsAddress(store), QStringLiteral("remove@example.org"));
    EXPECT_EQ(GetTrustedCertificates(store), QStringLiteral("/etc/Private CA.pem"));
    EXPECT_FALSE(fileBytes().contains("news-Secret"));
    EXPECT_FALSE(fileBytes().contains("smtp-Secret"));
}

// The outgoing server's limits take digits only; a box left empty is no
// limit, a transaction of none or past the most there is is that most.
TEST_F(OptionsDialogTest, TheOutgoingServersLimitsTakeNumbersInTheirRange) {
    // In "3x0" and "-500" the characters that are not digits are refused and the rest stays.
    // "1234567" stops after six digits, and the blanks around 2000 never get in.
    const struct {
        int index;
        const char* typed;
        const char* shown;
    } cases[] = {
        {28, "3x0", "30"}, {29, "-500", "500"}, {30, "1234567", "123456"}, {31, "250", "250"},
        {28, "", ""},      {31, "0", "0"},      {30, " 2000 ", "2000"},
    };
    for (const auto& c : cases) {
        // The dialog is opened anew for each case and shows what the case before stored; Type
        // replaces it.
        open([&](frmOptions& dialog) {
            EXPECT_EQ(LabelOf(dialog, Box(dialog, 28)), QStringLiteral("&Limits (0 = none):"));
            Type(Box(dialog, c.index), QString::fromLatin1(c.typed));
            EXPECT_EQ(Box(dialog, c.index)->text(), QString::fromLatin1(c.shown)) << c.typed;
            Click(Button(dialog, 0));
        });
        const SendLimits l = GetSendLimits(store);
        const int stored[] = {l.perMinute, l.perHour, l.perDay, l.perTransaction};
        // An empty text gives 0, which is how a box left empty comes to mean no limit.
        const int shown = QByteArray(c.shown).toInt();
        // Only box 31, the limit for one transaction, has an upper bound: 0 shown there is stored
        // as kMaxPerTransaction, while 0 in the other boxes is stored as 0.
        const int expected = c.index == 31 && (shown == 0 || shown > kMaxPerTransaction)
                                 ? kMaxPerTransaction
                                 : shown;
        EXPECT_EQ(stored[c.index - 28], expected) << c.typed;
    }
}

// OK refuses an address the address rules do not accept, in every box whose
// address goes out in the messages' headers: nothing is written, the dialog
// stays with that box in front.
TEST_F(OptionsDialogTest, OkRefusesAnAddressTheRulesDoNotAccept) {
    const struct {
        int box;
        int page;
        const char* name;
    } boxes[] = {{6, 1, "Your Email"},
                 {7, 1, "Reply-to Address"},
                 {15, 0, "Remove requests address"},
                 {20, 4, "Bounce address"}};
    // Blanks in place of the @, a domain without a dot, two @ signs, and a display name around an
    // otherwise good address.
    const char* refused[] = {"owner at lists", "owner@lists", "ann@@example.org",
                             "Ann <ann@example.org>"};
    ASSERT_EQ(SaveOptions(store, ui, Typed()), 0);
    // Taken after a full save, so a refused OK that had written only part of the pages would
    // change these bytes.
    const QByteArray before = fileBytes();
    for (const auto& b : boxes) {
        for (const char* address : refused) {
            open([&](frmOptions& dialog) {
                ShowPage(dialog, b.page);
                Type(Box(dialog, b.box), QStringLiteral(" %1 ").arg(QString::fromLatin1(address)));
                // Another page is put in front before OK, so the dialog has to find its way back
                // to the page with the refused box.
                ShowPage(dialog, 2);
                ui.clear();
                Click(Button(dialog, 0));
                const auto said = ui.boxes();
                ASSERT_EQ(said.size(), 1u) << address;
                // The address was typed with a blank on each side; the message quotes it without
                // them.
                EXPECT_EQ(said[0].text,
                          QStringLiteral("\"%1\" is not a valid e-mail address. Enter the "
                                         "address itself in \"%2\", such as name@example.org.")
                              .arg(QString::fromLatin1(address), QString::fromLatin1(b.name)));
                EXPECT_EQ(said[0].title, QStringLiteral("Kestrom Options"));
                EXPECT_EQ(said[0].icon, Icon::Exclamation);
                EXPECT_EQ(ui.beeps(), 1);
                EXPECT_TRUE(dialog.isVisible()) << address;
                EXPECT_EQ(Find<QTabWidget>(dialog, QStringLiteral("vstOpts"))->currentIndex(),
                          b.page);
                // The dialog's own record of the focus is used, which holds even when the window
                // is not the active one.
                EXPECT_EQ(dialog.focusWidget(), Box(dialog, b.box)) << address;
                // The whole text is selected, so the next key typed replaces the refused address.
                EXPECT_EQ(Box(dialog, b.box)->selectedText(), Box(dialog, b.box)->text());
                // The refused dialog is still open and has to be left by Cancel, or the check of
                // the file below would not cover that way out.
                Click(Button(dialog, 1));
            });
            EXPECT_EQ(fileBytes(), before) << b.name << " " << address;
        }
    }
    // An empty box, and an address with blanks around it, are accepted, also
    // with dots and hyphens the harvesting rules would not take.
    open([&](frmOptions& dialog) {
        Type(Box(dialog, 6), QStringLiteral(" list-owner@lists.example.org "));
        Type(Box(dialog, 7), QString());
        Click(Button(dialog, 0));
        EXPECT_FALSE(dialog.isVisible());
    });
    // This dialog filled only two boxes, so the SMTP host shows that an accepted OK keeps the
    // values stored before.
    EXPECT_EQ(GetServerConnection(store, Server::Smtp).host, QStringLiteral("smtp.example.org"));
    OptionsValues saved;
    ASSERT_EQ(GetIdentityOptions(store, saved), 0);
    EXPECT_EQ(saved.fromAddr, QStringLiteral("list-owner@lists.example.org"));
    EXPECT_EQ(saved.replyTo, QString());
}

// A password that would go over the network unencrypted is warned of while
// it is set; the warning names every such server.
TEST_F(OptionsDialogTest, APasswordWithSecurityNoneIsWarnedOf) {
    // The numbers are the indices of the security choices: 0 is None, 1 STARTTLS and 2 SSL/TLS.
    // Only a password with choice 0 is sent unencrypted.
    const struct {
        const char* what;
        const char* smtp;  // the password typed
        int smtpSecurity;
        const char* pop3;
        int pop3Security;
        const char* news;
        int newsSecurity;
        const char* warning;  // nullptr: none shown
    } cases[] = {
        {"no passwords", "", 0, "", 0, "", 0, nullptr},
        {"SMTP plain", "pw", 0, "", 0, "", 0, "SMTP password"},
        {"SMTP over STARTTLS", "pw", 1, "", 0, "", 0, nullptr},
        {"POP3 plain, SMTP over TLS", "pw", 2, "pw", 0, "", 0, "POP3 password"},
        {"blanks only", " ", 0, "", 0, "", 0, nullptr},
        {"two plain", "pw", 0, "", 0, "pw", 0, "SMTP and news passwords"},
        {"three plain", "pw", 0, "pw", 0, "pw", 0, "SMTP, POP3 and news passwords"},
    };
    open([&](frmOptions& dialog) {
        auto* warning = Find<QLabel>(dialog, QStringLiteral("lblPlainPassword"));
        ASSERT_NE(warning, nullptr);
        EXPECT_FALSE(warning->isVisible());
        const QWidget* page = Find<QWidget>(dialog, "vseTabFace", 0);
        EXPECT_TRUE(page->isAncestorOf(warning));
        // The place of the first box is kept to show that the warning has its room reserved: the
        // page must not jump while a password is being typed.
        const QRect before = Box(dialog, 0)->geometry();
        for (const auto& c : cases) {
            // Boxes 13, 3 and 18 hold the SMTP, POP3 and news passwords; their order here is that
            // of the security lists 0 to 2.
            const std::tuple<int, const char*, int> servers[] = {{13, c.smtp, c.smtpSecurity},
                                                                 {3, c.pop3, c.pop3Security},
                                                                 {18, c.news, c.newsSecurity}};
            // All three servers are set in each case, as the cases share one dialog and would
            // otherwise inherit the values of the one before.
            for (int i = 0; i < 3; ++i) {
                const auto& [box, password, security] = servers[i];
                Find<QComboBox>(dialog, "cboSecurity", i)->setCurrentIndex(security);
                Type(Box(dialog, box), QString::fromLatin1(password));
            }
            // A password of blanks only is trimmed away when saved, so it does not bring up the
            // warning.
            EXPECT_EQ(warning->isVisible(), c.warning != nullptr) << c.what;
            if (c.warning != nullptr) {
                EXPECT_EQ(warning->text(), QStringLiteral("Security None sends the %1 unencrypted.")
                                               .arg(QString::fromLatin1(c.warning)))
                    << c.what;
                // A long list of servers makes the longest text, and it must still fit without
                // being cut.
                EXPECT_GE(warning->width(), warning->sizeHint().width()) << c.what;
            }
            EXPECT_EQ(Box(dialog, 0)->geometry(), before) << c.what;
        }
    });
    // Shown when the dialog opens with such a password stored.
    ASSERT_EQ(
        PutServerConnection(
            store, Server::News,
            {{}, 119, Security::None, QStringLiteral("reader"), QStringLiteral("news-Secret")}),
        0);
    open([&](frmOptions& dialog) {
        auto* warning = Find<QLabel>(dialog, QStringLiteral("lblPlainPassword"));
        EXPECT_TRUE(warning->isVisible());
        EXPECT_EQ(warning->text(),
                  QStringLiteral("Security None sends the news password unencrypted."));
    });
}

// Each choice suggests its standard port while the box shows the standard
// port of the choice before; a port of the user's own stays.
TEST_F(OptionsDialogTest, ChoosingASecuritySuggestsItsStandardPort) {
    // STARTTLS has a port of its own only for SMTP, where 25 becomes 587. POP3, news and the
    // bounce mailbox keep their plain port with it and change only for SSL/TLS, to 995 or 563.
    const struct {
        int security;                                    // cboSecurity(n)
        int port;                                        // txtOpt(n)
        std::vector<std::pair<int, const char*>> steps;  // choice, port shown after it
    } servers[] = {
        {0, 11, {{1, "587"}, {2, "465"}, {0, "25"}, {2, "465"}, {1, "587"}}},
        {1, 14, {{1, "110"}, {2, "995"}, {1, "110"}}},
        {2, 16, {{1, "119"}, {2, "563"}, {0, "119"}}},
        {3, 22, {{1, "110"}, {2, "995"}, {0, "110"}}},
    };
    open([&](frmOptions& dialog) {
        for (const auto& server : servers) {
            auto* security = Find<QComboBox>(dialog, "cboSecurity", server.security);
            for (const auto& [choice, port] : server.steps) {
                // The steps build on each other: each finds the port suggested by the one before
                // and must see it as a standard port that may be replaced.
                security->setCurrentIndex(choice);
                EXPECT_EQ(Box(dialog, server.port)->text(), QString::fromLatin1(port))
                    << server.security << " " << choice;
            }
            Type(Box(dialog, server.port), QStringLiteral("2525"));
            security->setCurrentIndex(0);
            EXPECT_EQ(Box(dialog, server.port)->text(), QStringLiteral("2525"));
        }
    });
}

// The trusted certificates serve every server: a row of their own on the
// Servers page, outside the servers' frames, with a Browse button.
TEST_F(OptionsDialogTest, TrustedCertificatesHaveTheirOwnRowWithBrowse) {
    const QString chosen = QDir::home().filePath(QStringLiteral("certs/Private CA.pem"));
    open([&](frmOptions& dialog) {
        QLineEdit* box = Box(dialog, 19);
        auto* browse = Find<QPushButton>(dialog, QStringLiteral("cmdBrowse"));
        ASSERT_NE(browse, nullptr);
        EXPECT_EQ(browse->text(), QStringLiteral("&Browse..."));
        const QWidget* page = Find<QWidget>(dialog, "vseTabFace", 0);
        for (const QWidget* control : std::initializer_list<const QWidget*>{box, browse}) {
            EXPECT_TRUE(page->isAncestorOf(control));
            // Frame 0 holds the mail servers and frame 1 the news server; being inside either
            // would suggest that the file serves that one alone.
            for (int frame : {0, 1}) {
                EXPECT_FALSE(Find<QWidget>(dialog, "vseFrame", frame)->isAncestorOf(control))
                    << frame;
            }
        }
        const QRect news = Find<QWidget>(dialog, "vseFrame", 1)->geometry();
        // The box's position is turned into the page's coordinates before it is compared with the
        // lower edge of the news frame.
        EXPECT_GE(box->mapTo(page, QPoint()).y(), news.bottom());

        ShowPage(dialog, 0);
        // The fake hands out these names one for each file dialog opened, so each is queued before
        // its click.
        ui.fileNames.push_back(chosen);
        Click(browse);
        EXPECT_EQ(box->text(), chosen);
        ui.fileNames.push_back(QString());  // the dialog cancelled
        Click(browse);
        // An empty name means that the user cancelled, and it must not wipe out the file chosen
        // before.
        EXPECT_EQ(box->text(), chosen);
        Click(Button(dialog, 0));
    });
    const std::vector<UiEvent> dialogs = fileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].folder, QDir::homePath());
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Certificates (*.pem *.crt);;All files (*)"));
    // The folder does not exist: home again; a file in a folder that does
    // exist opens there.
    EXPECT_EQ(dialogs[1].folder, QDir::homePath());
    EXPECT_EQ(GetTrustedCertificates(store), chosen);

    // Now the stored file lies in a folder that exists. The file itself need not exist, because
    // only its folder decides where the dialog opens.
    ASSERT_EQ(PutTrustedCertificates(store, dir.filePath(QStringLiteral("ca.pem"))), 0);
    open([&](frmOptions& dialog) { Click(dialog, QStringLiteral("cmdBrowse")); });
    // The click on Browse was the last thing done in that dialog, so the last event recorded is
    // its file dialog.
    EXPECT_EQ(ui.events.back().folder, dir.path());
}

// The Delivery page warns of its own password sent unencrypted, and chooses
// the key file as the certificates are chosen.
TEST_F(OptionsDialogTest, TheDeliveryPageWarnsOfItsPlainPasswordAndBrowsesForTheKey) {
    // The folder is real but the key file in it is never made. That is enough for the second file
    // dialog to open there, while the first, with an empty box, opens at home.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("keys")));
    const QString chosen = dir.filePath(QStringLiteral("keys/k2026.pem"));
    open([&](frmOptions& dialog) {
        ShowPage(dialog, 4);
        auto* warning = Find<QLabel>(dialog, QStringLiteral("lblBouncePassword"));
        EXPECT_TRUE(Find<QWidget>(dialog, "vseTabFace", 4)->isAncestorOf(warning));
        EXPECT_FALSE(warning->isVisible());
        // As on the Servers page, the warning must not push the boxes below it when it appears.
        const QRect before = Box(dialog, 27)->geometry();
        Type(Box(dialog, 24), QStringLiteral("bounce-Secret"));
        EXPECT_TRUE(warning->isVisible());
        EXPECT_EQ(warning->text(),
                  QStringLiteral("Security None sends the bounce mailbox password unencrypted."));
        EXPECT_EQ(Box(dialog, 27)->geometry(), before);
        // The Servers page is not in front, so its label would count as not visible in any case.
        // Asking whether it is hidden tells whether the label itself was switched on.
        EXPECT_TRUE(Find<QLabel>(dialog, QStringLiteral("lblPlainPassword"))->isHidden());
        // List 3 is the bounce mailbox's. Choosing SSL/TLS takes the warning away and turns the
        // suggested port from 110 into 995.
        Find<QComboBox>(dialog, "cboSecurity", 3)->setCurrentIndex(2);
        EXPECT_FALSE(warning->isVisible());
        EXPECT_EQ(Box(dialog, 22)->text(), QStringLiteral("995"));

        ui.fileNames.push_back(chosen);
        Click(dialog, QStringLiteral("cmdKeyBrowse"));
        EXPECT_EQ(Box(dialog, 27)->text(), chosen);
        ui.fileNames.push_back(QString());  // the dialog cancelled
        Click(dialog, QStringLiteral("cmdKeyBrowse"));
        EXPECT_EQ(Box(dialog, 27)->text(), chosen);
        Click(Button(dialog, 0));
    });
    const std::vector<UiEvent> dialogs = fileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].folder, QDir::homePath());
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("Keys (*.pem *.key *.private);;All files (*)"));
    EXPECT_EQ(dialogs[1].folder, dir.filePath(QStringLiteral("keys")));
    EXPECT_EQ(GetDkimValues(store).keyFile, chosen);
    // The user is empty because only the password was typed; a mailbox saved half filled is stored
    // as it stands.
    EXPECT_EQ(GetServerConnection(store, Server::Bounce),
              (ServerConnection{{}, 995, Security::Tls, {}, QStringLiteral("bounce-Secret")}));
    EXPECT_FALSE(fileBytes().contains("bounce-Secret"));
}

// Check shows the record that publishes the key in the box, its name and
// its text in the strings DNS holds, or why there is none; a record shown
// before goes, and nothing is stored.
TEST_F(OptionsDialogTest, CheckShowsTheRecordToPublishOrWhyThereIsNone) {
    using kestrom::test::MakeKey;
    const QString rsa = MakeKey(dir.filePath(QStringLiteral("rsa.pem")), QStringLiteral("RSA"));
    const QString ed =
        MakeKey(dir.filePath(QStringLiteral("ed25519.pem")), QStringLiteral("ed25519"));
    const QString ec = MakeKey(dir.filePath(QStringLiteral("ec.pem")), QStringLiteral("EC"));
    const QString small =
        MakeKey(dir.filePath(QStringLiteral("small.pem")), QStringLiteral("RSA"), 1024);
    const QString damaged = dir.filePath(QStringLiteral("damaged.pem"));
    // Cut after 600 bytes, the file can still be read but its key is incomplete, which tells this
    // case from the absent file.
    WriteAll(damaged, ReadAll(rsa).left(600));
    const QString absent = dir.filePath(QStringLiteral("absent.pem"));
    const QString rsaRecord = mail::DkimDnsRecord(rsa);
    // One string in a DNS text record holds at most 255 bytes. A length from 256 to 510 gives
    // exactly two strings, as the expected text of the RSA case is written.
    ASSERT_GT(rsaRecord.size(), 255);
    ASSERT_LE(rsaRecord.size(), 510);

    const QString domain = QStringLiteral("example.org");
    const QString selector = QStringLiteral("k2026");
    // Each case has either a record or a box text, and the empty one says which answer to expect.
    // The first two succeed, so the failures after them also show that an earlier record is taken
    // away.
    const struct {
        const char* name;
        QString domain, selector, key;
        QString record;  // shown; empty: the box's text instead
        QString box;
    } cases[] = {
        {"RSA, typed with blanks",
         QStringLiteral(" example.org "),
         QStringLiteral("k2026 "),
         u' ' + rsa,
         QStringLiteral("Name:  k2026._domainkey.example.org\nType:  TXT\nValue: \"%1\" \"%2\"")
             .arg(rsaRecord.left(255), rsaRecord.mid(255)),
         {}},
        {"Ed25519",
         QStringLiteral("mail.example.org"),
         QStringLiteral("ed.2026"),
         ed,
         QStringLiteral("Name:  ed.2026._domainkey.mail.example.org\nType:  TXT\nValue: \"%1\"")
             .arg(mail::DkimDnsRecord(ed)),
         {}},
        {"a damaged key",
         domain,
         selector,
         damaged,
         {},
         QStringLiteral("The DKIM key file \"%1\" holds no readable private key.").arg(damaged)},
        {"a key file that is not there",
         domain,
         selector,
         absent,
         {},
         QStringLiteral("The DKIM key file \"%1\" cannot be read.").arg(absent)},
        {"an EC key",
         domain,
         selector,
         ec,
         {},
         QStringLiteral("The DKIM key in \"%1\" is neither an RSA nor an Ed25519 key.").arg(ec)},
        {"RSA of 1024 bits",
         domain,
         selector,
         small,
         {},
         QStringLiteral("The DKIM key in \"%1\" is an RSA key of 1024 bits; DKIM signing needs at "
                        "least 2048.")
             .arg(small)},
        {"a selector with spaces",
         domain,
         QStringLiteral("my key"),
         rsa,
         {},
         QStringLiteral("The DKIM selector \"my key\" is no DNS name: it takes letters, digits and "
                        "hyphens between dots.")},
        {"a domain of one label",
         QStringLiteral("example"),
         selector,
         rsa,
         {},
         QStringLiteral("The signing domain \"example\" is no DNS name: it takes letters, digits "
                        "and hyphens between dots.")},
        {"a key without a selector",
         domain,
         {},
         rsa,
         {},
         QStringLiteral("DKIM signing needs the signing domain, the selector and the private key "
                        "file; the selector is missing.")},
        {"nothing",
         {},
         {},
         {},
         {},
         QStringLiteral("DKIM signing needs the signing domain, the selector and the private key "
                        "file; all three are missing.")},
    };
    open([&](frmOptions& dialog) {
        ShowPage(dialog, 4);
        auto* record = Find<QPlainTextEdit>(dialog, QStringLiteral("txtDkimRecord"));
        ASSERT_NE(record, nullptr);
        // The record is there to be copied, so the box must not let the user change it.
        EXPECT_TRUE(record->isReadOnly());
        for (const auto& c : cases) {
            Type(Box(dialog, 25), c.domain);
            Type(Box(dialog, 26), c.selector);
            Type(Box(dialog, 27), c.key);
            // Typing comes before the clear, so the boxes and beeps counted are those of the Check
            // button alone.
            ui.clear();
            Click(dialog, QStringLiteral("cmdDkimCheck"));
            // Compared in both kinds of case: after a failure the expected record is empty, so an
            // old one left standing fails here.
            EXPECT_EQ(record->toPlainText(), c.record) << c.name;
            if (c.record.isEmpty()) {
                const auto boxes = ui.boxes();
                ASSERT_EQ(boxes.size(), 1u) << c.name;
                EXPECT_EQ(boxes[0].text, c.box) << c.name;
                EXPECT_EQ(boxes[0].title, QStringLiteral("Kestrom Options"));
                EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
                EXPECT_EQ(ui.beeps(), 1) << c.name;
            } else {
                EXPECT_TRUE(ui.boxes().empty()) << c.name;
            }
        }
        Click(Button(dialog, 1));
    });
    // The values of the last case are empty, but the earlier ones were filled in and checked, so
    // anything stored by Check would be found here.
    EXPECT_TRUE(GetDkimValues(store).isEmpty());
}

TEST_F(OptionsDialogTest, TheFirstRunQuestionOpensTheDialogAndSavingItEndsTheQuestion) {
    // GetAppConfig is given the way to open the dialog as a function, so it can ask its question
    // without knowing the dialog.
    const auto showOptions = [&] {
        ShowOptionsDialog(store, ui, help, link, addresses::IsMailboxAddress, mail::CheckDkimKey);
    };
    // After No the dialog stays closed and nothing is marked as set up, so the next call asks
    // again.
    ui.answers.push_back(Answer::No);
    GetAppConfig(store, ui, showOptions);
    EXPECT_EQ(modalsShown(), 0);

    ui.answers.push_back(Answer::Yes);
    // Queued by hand and not through open, because here GetAppConfig and not the test opens the
    // dialog.
    ui.modals.push_back([](QDialog& dialog) {
        dialog.show();
        // OK is pressed without typing anything: saving empty pages is enough to end the question.
        Click(Button(static_cast<frmOptions&>(dialog), 0));
        return dialog.result();
    });
    GetAppConfig(store, ui, showOptions);
    EXPECT_EQ(modalsShown(), 1);
    // There was no clear between the two calls, so these are the two questions, one for each call.
    EXPECT_EQ(ui.boxes().size(), 2u);

    ui.clear();
    GetAppConfig(store, ui, showOptions);
    // No events at all: with the options saved, the call neither asks nor touches the pointer.
    EXPECT_TRUE(ui.events.empty());
}

}  // namespace
}  // namespace kestrom::config::test
