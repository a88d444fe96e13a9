#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>

#include "database/mail_lists.h"
#include "platform/qt_ui.h"
#include "shell/splash.h"
#include "shell/tree_nodes.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {
namespace {

using kestrom::test::UiEvent;

TEST_F(MainWindowTest, InitialStateOfWindowMenusAndToolbar) {
    frmMain& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [untitled]"));
    EXPECT_EQ(state_->MessageName, QStringLiteral("untitled"));
    auto* tabs = find<QTabWidget>(QStringLiteral("vsTab"));
    const QStringList captions = {QStringLiteral("&Send"), QStringLiteral("&Filters"),
                                  QStringLiteral("&List Manager")};
    // Checks both the caption and the object name, so page 0 must be vsTabFace(0) with "&Send";
    // showPage() calls elsewhere rely on this order.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->tabText(i), captions[i]);
        EXPECT_EQ(tabs->widget(i)->objectName(), QStringLiteral("vsTabFace(%1)").arg(i));
    }

    // The index is the toolbar position. At start three are off: 1 (Send), 2 (Save) and 10 (List
    // Properties), because there is no text, no recipient and no chosen list yet.
    const bool enabled[] = {true, false, false, true, true, true, true, true, true, true, false};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(toolButton(i)->isEnabled(), enabled[i]) << i;
    EXPECT_FALSE(action("mnuFile(6)")->isEnabled());
    EXPECT_FALSE(action("mnuEdit(0)")->isEnabled());
    EXPECT_FALSE(action("mnuTools(3)")->isEnabled());
    EXPECT_TRUE(action("mnuFile(3)")->isEnabled());
    EXPECT_EQ(action("mnuEdit(2)")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(action("mnuTools(0)")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(action("mnuTools(1)")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(action("mnuTools(3)")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(toolButton(9)->property("tag").toString(), QStringLiteral("New Mail List"));
    EXPECT_EQ(toolButton(9)->toolTip(), QStringLiteral("New Mail List"));
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(MainWindowTest, CommandsOfLaterWindowsStayDisabled) {
    addList(QStringLiteral("Friends"));
    // With a default-constructed AvailableWindows no callback is set, so commands that need one of
    // those windows must be off from the start, whatever the message or the tree holds.
    open(AvailableWindows{});
    for (int i : {1, 7, 8, 9, 10}) EXPECT_FALSE(toolButton(i)->isEnabled()) << i;
    EXPECT_FALSE(action("mnuFile(0)")->isEnabled());
    EXPECT_FALSE(action("mnuTools(0)")->isEnabled());
    EXPECT_FALSE(action("mnuTools(1)")->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("cmdData(2)"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("cmdData(3)"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("cmdImportBounces"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("cmdAttach"))->isEnabled());
    // The rules that would enable Send or List Properties leave them off.
    type(body(), QStringLiteral("Hello"));
    doubleClickNode(node(kListRoot, QStringLiteral("Friends")));
    clickNode(node(kListRoot, QStringLiteral("Friends")));
    // Proves that the double click did add a recipient. Without this check, Send could be off
    // merely because the recipient list was empty.
    EXPECT_EQ(entries(*recipients()), QStringList{QStringLiteral("Friends")});
    EXPECT_FALSE(sendEnabled());
    EXPECT_FALSE(toolButton(1)->isEnabled());
    EXPECT_FALSE(action("mnuTools(3)")->isEnabled());
}

// The Send page's commands as the user edits and moves between pages.
TEST_F(MainWindowTest, CommandEnablingRules) {
    addList(QStringLiteral("Friends"));
    frmMain& w = open();

    // The field order is shared by the braces in now() and by every expected row below. All
    // members are bool, so a swapped pair would still compile and compare the wrong commands.
    struct State {
        bool newMessage, save, file2, file3, file4, undo, send;
    };
    auto now = [&] {
        return State{toolButton(0)->isEnabled(),
                     toolButton(2)->isEnabled(),
                     action("mnuFile(2)")->isEnabled(),
                     action("mnuFile(3)")->isEnabled(),
                     action("mnuFile(4)")->isEnabled(),
                     action("mnuEdit(0)")->isEnabled(),
                     sendEnabled()};
    };
    // Each step works on what the previous ones left behind, so the steps can't be reordered or
    // run alone.
    struct Step {
        const char* what;
        std::function<void()> action;
        State expected;
    };
    // Save follows the text: typing "x" turns it on, and deleting it with an empty body turns it
    // off. Send needs body text and a recipient, so "Hi" alone leaves it off and adding Friends
    // turns it on. After a copy, the first change leaves Undo off and the second one enables it.
    const Step steps[] = {
        {"type a subject",
         [&] { type(subject(), QStringLiteral("x")); },
         {true, true, true, true, true, true, false}},
        {"delete it again",
         [&] { pressKey(subject(), Qt::Key_Backspace); },
         {true, false, true, true, true, true, false}},
        {"body without recipients",
         [&] { type(body(), QStringLiteral("Hi")); },
         {true, true, true, true, true, true, false}},
        {"add a recipient",
         [&] { doubleClickNode(node(kListRoot, QStringLiteral("Friends"))); },
         {true, true, true, true, true, true, true}},
        {"copy disables Undo",
         [&] { trigger("mnuEdit(3)"); },
         {true, true, true, true, true, false, true}},
        {"the next change leaves Undo off",
         [&] { type(body(), QStringLiteral("!")); },
         {true, true, true, true, true, false, true}},
        {"then an edit enables it",
         [&] { type(body(), QStringLiteral("!")); },
         {true, true, true, true, true, true, true}},
        {"disable Save As before leaving",
         [&] { action("mnuFile(4)")->setEnabled(false); },
         {true, true, true, true, false, true, true}},
        {"to Filters", [&] { showPage(1); }, {false, false, false, false, false, true, true}},
        {"to List Manager keeps the saved states",
         [&] {
             // The states are saved on leaving Send and must survive a move between two other
             // pages. If this move saved again, it would store the switched-off states, and the
             // return to Send would bring mnuFile(3) back disabled. mnuFile(4), switched off
             // before leaving, must come back off, which tells restoring from simply enabling
             // everything.
             showPage(2);
             action("mnuFile(2)")->setEnabled(true);  // must not be remembered
         },
         {false, false, true, false, false, true, true}},
        {"back to Send restores them",
         [&] { showPage(0); },
         {true, true, true, true, false, true, true}},
        {"empty body disables Send and Save",
         [&] { erase(body()); },
         {true, false, true, true, false, true, false}},
        // Undo and Cut with no text box focused change no text.
        {"undo disables Undo",
         [&] {
             // Takes the focus off the body. With the body still focused, Undo could bring text
             // back and so switch Save and Send as well.
             clickNode(root(kListRoot));
             trigger("mnuEdit(0)");
         },
         {true, false, true, true, false, false, false}},
        {"cut enables it",
         [&] { trigger("mnuEdit(2)"); },
         {true, false, true, true, false, true, false}},
    };
    // The checks are EXPECT, so a wrong flag doesn't stop the sequence; step.what names the step
    // in the failure output.
    for (const Step& step : steps) {
        step.action();
        const State s = now();
        const State& e = step.expected;
        EXPECT_EQ(s.newMessage, e.newMessage) << step.what;
        EXPECT_EQ(s.save, e.save) << step.what;
        EXPECT_EQ(s.file2, e.file2) << step.what;
        EXPECT_EQ(s.file3, e.file3) << step.what;
        EXPECT_EQ(s.file4, e.file4) << step.what;
        EXPECT_EQ(s.undo, e.undo) << step.what;
        EXPECT_EQ(s.send, e.send) << step.what;
    }
    // None of the commands run above may have closed the window.
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MainWindowTest, EditMenuActsOnTheFocusedTextBox) {
    open();
    type(body(), QStringLiteral("one two"));
    // Select everything first, since Cut takes the selection. Clicking the toolbar button must
    // leave the focus in the body, or the command would have no text box to act on.
    pressKey(body(), Qt::Key_A, Qt::ControlModifier);
    click(toolButton(3));  // Cut
    EXPECT_TRUE(body()->toPlainText().isEmpty());
    // Paste goes to whichever box has the focus, so moving it here is what sends the body's former
    // text to the subject.
    subject()->setFocus();
    trigger("mnuEdit(4)");  // Paste
    EXPECT_EQ(subject()->text(), QStringLiteral("one two"));
    // The keys go through the menu too, so Copy still disables Undo.
    EXPECT_TRUE(action("mnuEdit(0)")->isEnabled());
    pressKey(subject(), Qt::Key_A, Qt::ControlModifier);
    pressKey(subject(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(action("mnuEdit(0)")->isEnabled());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one two"));
}

// Each toolbar button and its menu item are one command: they enable
// together and run the same thing. New Message and Save keep rules of their
// own for the button, and run the menu's command.
TEST_F(MainWindowTest, ToolbarButtonsAndMenuItemsAreOneCommand) {
    // List Properties needs a list to be chosen, so one has to exist before the window loads.
    addList(QStringLiteral("Friends"));
    open();
    // Buttons 0 and 2 are left out because their enabling differs from the menu's; they are
    // exercised separately at the end of the test.
    const std::pair<int, const char*> shared[] = {
        {1, "mnuFile(6)"},  {3, "mnuEdit(2)"}, {4, "mnuEdit(3)"},
        {5, "mnuEdit(4)"},  {6, "mnuHelp(0)"}, {7, "mnuTools(0)"},
        {8, "mnuTools(1)"}, {9, "mnuFile(0)"}, {10, "mnuTools(3)"}};
    auto sameState = [&](const char* when) {
        for (const auto& [index, name] : shared) {
            EXPECT_EQ(toolButton(index)->isEnabled(), action(name)->isEnabled())
                << name << " " << when;
        }
    };
    sameState("at start");
    // Send and List Properties go on by the program's rules.
    type(body(), QStringLiteral("Hi"));
    doubleClickNode(node(kListRoot, QStringLiteral("Friends")));
    clickNode(node(kListRoot, QStringLiteral("Friends")));
    // A disabled action doesn't emit triggered when its button is clicked, so the click loop below
    // depends on these two being on.
    ASSERT_TRUE(toolButton(1)->isEnabled());
    ASSERT_TRUE(toolButton(10)->isEnabled());
    sameState("with a list chosen");

    for (const auto& [index, name] : shared) {
        EXPECT_EQ(toolButton(index)->defaultAction(), action(name)) << name;
        // The spy must exist before the click. A count of exactly 1 also catches a button wired to
        // the command a second time besides its default action, which would run it twice.
        QSignalSpy ran(action(name), &QAction::triggered);
        // The menu's command, when the button is clicked.
        click(toolButton(index));
        EXPECT_EQ(ran.count(), 1) << name;
    }

    // New Message: the button empties the editor as the menu item does.
    auto newMessage = [&](const std::function<void()>& run) {
        type(subject(), QStringLiteral("S"));
        fakes_.ui.answers = {Answer::No};
        run();
        EXPECT_TRUE(subject()->text().isEmpty());
    };
    newMessage([&] { click(toolButton(0)); });
    newMessage([&] { trigger("mnuFile(2)"); });
    // Save: both ask for a name and store the message.
    type(body(), QStringLiteral("text"));
    // Queued before the click because the name dialog opens inside the save command and has to be
    // answered there.
    answerNameDialog(QStringLiteral("From the button"));
    click(toolButton(2));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("From the button")});
    // A stored message counts as unchanged, so closing would no longer ask.
    EXPECT_FALSE(main_->isWindowModified());
}

// The hover highlight and the disabled look are the icon's modes.
TEST_F(MainWindowTest, ToolbarPicturesHaveARestingAHoverAndADisabledLook) {
    open();
    for (int i = 0; i < 11; ++i) {
        const QIcon icon = toolButton(i)->icon();
        const QSize size = toolButton(i)->iconSize();
        const QImage resting = icon.pixmap(size, QIcon::Normal).toImage();
        // Qt uses the Active picture under the pointer. An icon without one falls back on its
        // normal picture, so the inequality below shows that a separate hover picture is present.
        const QImage hovered = icon.pixmap(size, QIcon::Active).toImage();
        const QImage disabled = icon.pixmap(size, QIcon::Disabled).toImage();
        EXPECT_FALSE(resting.isNull()) << i;
        EXPECT_NE(resting, hovered) << i;
        EXPECT_NE(resting, disabled) << i;
        // Qt's common style picks the Active picture just for auto-raise buttons, so without this
        // flag the hover look would never be drawn.
        EXPECT_TRUE(toolButton(i)->autoRaise()) << i;
    }
    // A resting button is grey; under the pointer it is in colour.
    QToolButton* newMessage = toolButton(0);
    // Park the pointer elsewhere first, so that the resting picture isn't taken from a button that
    // is already highlighted.
    QTest::mouseMove(body());
    const QImage resting = newMessage->grab().toImage();
    QTest::mouseMove(newMessage);
    // If the move didn't register, the next grab would be another resting picture and the colour
    // check would mislead, so the test stops here.
    ASSERT_TRUE(newMessage->underMouse());
    const QImage hovered = newMessage->grab().toImage();
    EXPECT_TRUE(resting.allGray());
    EXPECT_FALSE(hovered.allGray());
    QTest::mouseMove(body());
    EXPECT_EQ(newMessage->grab().toImage(), resting);
    // A disabled button takes no highlight.
    QToolButton* save = toolButton(2);
    // Holds because nothing has been typed. An enabled Save button would be expected to change
    // under the pointer.
    ASSERT_FALSE(save->isEnabled());
    const QImage off = save->grab().toImage();
    QTest::mouseMove(save);
    EXPECT_EQ(save->grab().toImage(), off);
}

TEST_F(MainWindowTest, OnlyToolbarPartsShowTips) {
    // A tip is shown when the control's name begins with "cool" in any letter case. "COOL" is the
    // shortest name that passes and "Coo" is one letter short; the empty name must be handled too.
    const std::pair<const char*, bool> cases[] = {
        {"CoolBar", true}, {"CoolBar(3)", true}, {"coolBarImageBW(2)", true},
        {"COOL", true},    {"lstMail", false},   {"tvResList", false},
        {"Coo", false},    {"", false}};
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(mitTIps_TipDisplay(QString::fromLatin1(name), QStringLiteral("Tip")).isEmpty(),
                  !shown)
            << name;
    }

    // On the window: a toolbar button shows its tag, another control with a
    // tip shows none.
    open();
    // Sends the tooltip event directly instead of waiting for a hover delay. An empty result means
    // that no tip is on screen, which is how suppression is recognised.
    auto askTip = [](QWidget* control) {
        const QPoint at = control->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, control->mapToGlobal(at));
        QApplication::sendEvent(control, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Without a tip of its own the control would show nothing anyway. It is asked before the
    // toolbar button because QToolTip is shared by the whole application, and a tip left over from
    // the button would be read as this control's.
    recipients()->setToolTip(QStringLiteral("A tip nobody sees"));
    EXPECT_EQ(askTip(recipients()), QString());
    EXPECT_EQ(askTip(toolButton(3)), QStringLiteral("Cut"));
    // Keeps the shared tip from staying on screen into a later test.
    QToolTip::hideText();
}

// Alt and a letter that a menu title and a control of the page share opens
// the menu; a letter only a control claims works for the control.
TEST_F(MainWindowTest, MenuMnemonicsComeFirst) {
    open();
    auto* tabs = find<QTabWidget>(QStringLiteral("vsTab"));
    // Reads the popup's visibility before closing it, then clears the menu bar's active item so
    // that the next key press starts with no menu open. The focus is set first because the key is
    // sent to that widget.
    auto menuOpened = [&](const char* menu, Qt::Key key, QWidget* focus) {
        focus->setFocus();
        pressKey(focus, key, Qt::AltModifier);
        auto* popup = find<QMenu>(QString::fromLatin1(menu));
        const bool shown = popup->isVisible();
        popup->close();
        main_->menuBar()->setActiveAction(nullptr);
        return shown;
    };
    EXPECT_TRUE(menuOpened("mnuFile", Qt::Key_F, body()));
    // "&Filters" shares the letter F with the File menu. Staying on page 0, with mnuFile(2) still
    // enabled, shows that the tab didn't react as well.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(action("mnuFile(2)")->isEnabled());

    showPage(2);
    EXPECT_TRUE(menuOpened("mnuEdit", Qt::Key_E, lstAdmin()));
    // The focus is unchanged, so no control on this page took Alt+E in addition to the menu.
    EXPECT_EQ(QApplication::focusWidget(), lstAdmin());

    // "&Send" belongs to the tab alone.
    pressKey(lstAdmin(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(MainWindowTest, TabInTheBodyMovesOnAndCtrlTabTypesATab) {
    frmMain& w = open();
    body()->setFocus();
    pressKey(body(), Qt::Key_Tab);
    EXPECT_TRUE(body()->toPlainText().isEmpty());
    EXPECT_NE(QApplication::focusWidget(), body());
    EXPECT_FALSE(w.isWindowModified());
    // Back, and a tab typed: an edit like any other, on the same page.
    body()->setFocus();
    // QTabWidget itself uses Ctrl+Tab to change pages. The text and the page index together show
    // that the body got the key first and the page stayed.
    pressKey(body(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("\t"));
    EXPECT_EQ(find<QTabWidget>(QStringLiteral("vsTab"))->currentIndex(), 0);
    EXPECT_TRUE(w.isWindowModified());
    // Shift+Tab leaves backwards, as before.
    body()->setFocus();
    // Qt reports Shift+Tab as Key_Backtab, so sending Key_Tab with Shift would not be the key a
    // user produces.
    pressKey(body(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("\t"));
    EXPECT_NE(QApplication::focusWidget(), body());
}

// A list whose import or filter run was killed has no properties row; the
// load gives it one, so the tree and the properties show its count.
TEST_F(MainWindowTest, TheLoadGivesAListWithoutPropertiesItsRow) {
    addList(QStringLiteral("Orphan"));
    // Inserts straight into the list's table, which leaves its properties untouched. The count of
    // 2 below can therefore come only from the rows themselves, and the creation date is the fake
    // clock's.
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Orphan (email_address) VALUES ('a@b.com'), ('c@d.com')"));
    open();
    database::ListProperties p;
    ASSERT_TRUE(database::GetProperties(state_->dbs, fakes_.ui, QStringLiteral("Orphan"), p));
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.created, fakes_.clock.date);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(MainWindowTest, ADatabaseThatCannotBeOpenedEndsTheLoad) {
    // Closed first so that the file can be overwritten and the load has to open it afresh, meeting
    // the garbage.
    database::CloseDatabases(state_->dbs);
    QFile garbage(state_->dbs.listPath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray("not a database ").repeated(100));
    garbage.close();

    // Built by hand because here Form_Load() is expected to return false, and that result is what
    // the caller acts on.
    main_ = std::make_unique<frmMain>(*state_, fakes_.ports(), allWindows());
    EXPECT_FALSE(main_->Form_Load());
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3343: ")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].title, QStringLiteral("frmMain!Form_Load()"));
    EXPECT_EQ(boxes[0].icon, Icon::Critical);
    EXPECT_EQ(fakes_.ui.beeps(), 1);
    // The spoiled file is the list database, yet MainDb must be null as well: a failed load leaves
    // no half-open pair behind.
    EXPECT_EQ(state_->dbs.MainDb, nullptr);
}

// Stands for one timeout of the splash timer, so the tests don't have to wait for its 500 ms
// interval.
void Tick(frmIntro& splash) { Fire(splash, QStringLiteral("Timer1")); }

TEST_F(MainWindowTest, SplashTicksLoadShowAndClose) {
    int loads = 0;
    // The splash gets two callbacks: one loads the main window and returns it, the other ends the
    // program. In this test the second must not run.
    frmIntro splash(
        fakes_.ui,
        [&]() -> frmMain* {
            ++loads;
            return &open();
        },
        [] { FAIL() << "the program must not end"; });
    splash.show();
    auto* timer = Find<QTimer>(splash, QStringLiteral("Timer1"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_FALSE(Find<QLabel>(splash, QStringLiteral("vseForm"))->pixmap().isNull());
    // The first tick does nothing visible. The second loads the main window once and shows it
    // while the splash is still up, and by the fourth the splash is closed and its timer stopped.
    Tick(splash);
    EXPECT_EQ(loads, 0);
    Tick(splash);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(main_->isVisible());
    EXPECT_TRUE(splash.isVisible());
    Tick(splash);
    Tick(splash);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowTest, SplashEndsTheProgramAfterAFailedLoad) {
    bool ended = false;
    // A null window is how the loader reports failure. On the second tick, the one that loads, the
    // splash must then hide and end the program instead of going on to show a window.
    frmIntro splash(
        fakes_.ui, [] { return nullptr; }, [&] { ended = true; });
    splash.show();
    Tick(splash);
    Tick(splash);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(MainWindowTest, FirstRunQuestionOpensTheOptions) {
    // Removing and recreating the section leaves it without values, which is the state that makes
    // the load ask its first-run question.
    state_->store.removeSection(config::kProgramSection);
    state_->store.createSection(config::kProgramSection);
    fakes_.ui.answers = {Answer::Yes};
    bool splashHidden = false;
    AvailableWindows windows = allWindows();
    windows.showOptions = [&] { ++optionsShown_; };
    main_ = std::make_unique<frmMain>(*state_, fakes_.ports(), std::move(windows));
    // Has to be set before Form_Load(), because the question comes up during the load and the
    // splash must be out of the way by then.
    main_->SetHideSplash([&] { splashHidden = true; });
    ASSERT_TRUE(main_->Form_Load());
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("Kestrom"));
    EXPECT_TRUE(splashHidden);
    EXPECT_EQ(optionsShown_, 1);
}

// Closing asks about a changed message; Cancel keeps the window.
TEST_F(MainWindowTest, ClosingWithChangesAsks) {
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        bool nameDialog;  // answered with a name, else cancelled
        bool closes;
        QStringList stored;
    };
    // Cancel is the only answer that keeps the window. Cancelling the name dialog after Yes still
    // closes it, and nothing is stored.
    const Case cases[] = {
        {"cancel keeps the window", {Answer::Cancel}, false, false, {}},
        {"no closes without saving", {Answer::No}, false, true, {}},
        {"yes, then cancel the name dialog", {Answer::Yes}, false, true, {}},
        {"yes and a name saves", {Answer::Yes}, true, true, {QStringLiteral("Notes")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.ui.clear();
        // The previous case may have closed the databases, so each one starts from a fresh open.
        // Deleting the messages keeps a stored "Notes" from counting in another case.
        database::CloseDatabases(state_->dbs);
        ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
        state_->dbs.MainDb->execute(QStringLiteral("DELETE FROM Messages"));
        frmMain& w = open();
        type(body(), QStringLiteral("text"));
        ASSERT_TRUE(w.isWindowModified());
        fakes_.ui.answers = {c.answers.begin(), c.answers.end()};
        // Yes is the one answer that leads to the name dialog, so a reply is queued just for it;
        // an empty name stands for cancelling.
        if (c.answers.front() == Answer::Yes) {
            answerNameDialog(c.nameDialog ? QStringLiteral("Notes") : QString());
        }
        EXPECT_EQ(w.close(), c.closes);
        EXPECT_EQ(w.isVisible(), !c.closes);
        EXPECT_EQ(fakes_.ui.boxes().front().text,
                  QStringLiteral("Your message has changed. Do you wish to save the changes now?"));
        // The databases are closed exactly when the window is. After Cancel they must stay open,
        // since the user goes on working.
        EXPECT_EQ(state_->dbs.MainDb == nullptr, c.closes);
        if (c.closes) {
            // storedNames() reads from the database, which a successful close has just shut.
            ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
        }
        EXPECT_EQ(storedNames(), c.stored);
        // Destroys the window before the next turn closes and reopens the databases that it refers
        // to.
        main_.reset();
    }
}

TEST_F(MainWindowTest, ExitClosesTheDatabases) {
    frmMain& w = open();
    trigger("mnuFile(8)");
    EXPECT_FALSE(w.isVisible());
    // The message is unchanged, so Exit must not ask anything.
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_EQ(state_->dbs.ListDb, nullptr);
}

TEST_F(MainWindowTest, DatabaseToolButtonsRunTheTool) {
    frmMain& w = open();
    fakes_.ui.modals.push_back([](QDialog& tool) {
        // The tool does its work in this timer slot. Calling it directly runs the work at once,
        // inside the handler. The slot is looked up by name at run time, so renaming it breaks
        // this call without a compile error.
        QMetaObject::invokeMethod(&tool, "tmrDB_Timer", Qt::DirectConnection);
        return 1;
    });
    showPage(2);
    click(QStringLiteral("cmdData(0)"));
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Lists Database compacted successfully"));
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
    // After the tool has run, the list database must be open again for the window to use.
    EXPECT_NE(state_->dbs.ListDb, nullptr);
}

TEST_F(MainWindowTest, AboutBoxOpensItsWebAddress) {
    open();
    state_->store.writeValue(config::kProgramSection, QStringLiteral("WebAddress"),
                             QStringLiteral("  HTTP://Example.ORG/Kestrom  "));
    auto clickAddress = [&] {
        // One handler is queued per opening of the box. It clicks the link first and OK after
        // that, as OK finishes the dialog.
        fakes_.ui.modals.push_back([&](QDialog& about) {
            EXPECT_EQ(about.windowTitle(), QStringLiteral("About Kestrom..."));
            QTest::mouseClick(Find<QLabel>(about, QStringLiteral("lbl5")), Qt::LeftButton);
            Click(about, QStringLiteral("cmd3dOK"));
            return about.result();
        });
        trigger("mnuHelp(2)");
    };
    clickAddress();
    EXPECT_EQ(fakes_.shell.opened,
              std::vector<QString>{QStringLiteral("http://example.org/kestrom")});
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    // Now the shell refuses to open the address. The first run left no boxes, so the single box
    // found here belongs to this failure, and the pointer must be back to normal despite it.
    fakes_.shell.succeed = false;
    clickAddress();
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("lbl5_Click()"));
    EXPECT_EQ(fakes_.ui.lastPointer(nullptr), Pointer::Default);
}

// Names and addresses of any length are shown whole.
TEST_F(MainWindowTest, TheAboutBoxShowsItsWholeAddress) {
    open();
    const QString address = QStringLiteral("http://www.dunmarsh.example/kestrom/downloads/latest");
    state_->store.writeValue(config::kProgramSection, QStringLiteral("WebAddress"), address);
    fakes_.ui.modals.push_back([&](QDialog& about) {
        // The dialog has to be shown before its sizes are read, because layouts settle the
        // geometry then.
        about.show();
        QLabel* link = Find<QLabel>(about, QStringLiteral("lbl5"));
        EXPECT_EQ(link->text(), address);
        // A label narrower than its size hint would cut the text off; the next check makes sure
        // that the widened label doesn't run past the dialog's edge.
        EXPECT_GE(link->width(), link->sizeHint().width());
        EXPECT_TRUE(about.rect().contains(link->geometry()));
        return 1;
    });
    trigger("mnuHelp(2)");
    // The built-in address too.
    state_->store.writeValue(config::kProgramSection, QStringLiteral("WebAddress"), QString());
    fakes_.ui.modals.push_back([&](QDialog& about) {
        about.show();
        QLabel* link = Find<QLabel>(about, QStringLiteral("lbl5"));
        EXPECT_EQ(link->text(), QStringLiteral("http://www.dunmarsh.example/kestrom"));
        EXPECT_GE(link->width(), link->sizeHint().width());
        return 1;
    });
    trigger("mnuHelp(2)");
}

TEST_F(MainWindowTest, PicturesOfTheWindows) {
    // Both trees need an entry, since child(0) below would be null under an empty root.
    addList(QStringLiteral("Friends"));
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    open();
    for (const QString& rootKey : {kListRoot, kMessageRoot}) {
        EXPECT_FALSE(root(rootKey)->icon(0).isNull());
        EXPECT_FALSE(root(rootKey)->child(0)->icon(0).isNull());
    }
    // Compares pixels, because a list and a message must be told apart by their pictures and two
    // icons can't be compared directly.
    EXPECT_NE(node(kListRoot, QStringLiteral("Friends"))->icon(0).pixmap(16).toImage(),
              node(kMessageRoot, QStringLiteral("Welcome"))->icon(0).pixmap(16).toImage());
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        const auto labels = dialog.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](QLabel* l) { return !l->pixmap().isNull(); }));
        // Returning 0 rejects the dialog, so nothing is saved.
        return 0;
    });
    trigger("mnuFile(4)");
}

}  // namespace
}  // namespace kestrom::shell::test

namespace kestrom::shell::test {
namespace {

// Needs no window or database, just the built-in help file. It first checks that the anchors exist
// in the text, then that the viewer really goes to them.
TEST(HelpFile, OpensAtItsContentsAndAtTheOptionsTopics) {
    QFile file(QStringLiteral(":/help/kestrom.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const char* anchor :
         {"contents", "topic504", "topic505", "topic506", "topic507", "topic508"}) {
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(anchor))))
            << anchor;
    }
    // Every link inside the file leads somewhere.
    static const QRegularExpression link(QStringLiteral(R"re(href="#([^"]+)")re"));
    // Takes the name after "#" from each internal link, so href="#topic505" requires
    // name="topic505" somewhere in the file.
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"") + target + u'"'))
            << target.toStdString();
    }

    QtHelpViewer viewer(QStringLiteral(":/help/kestrom.html"));
    EXPECT_TRUE(viewer.showTopic(505));
    QTextBrowser* window = nullptr;
    // The viewer opens its own top-level window, so it is found among the application's windows by
    // object name.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"helpViewer") window = qobject_cast<QTextBrowser*>(w);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->source().fragment(), QStringLiteral("topic505"));
    EXPECT_TRUE(viewer.showContents());
    // Read through the pointer found earlier: the second call must reuse the same window and move
    // it from topic505 to the contents.
    EXPECT_EQ(window->source().fragment(), QStringLiteral("contents"));
    // A help file that doesn't exist is reported by the return value.
    EXPECT_FALSE(QtHelpViewer(QStringLiteral(":/help/missing.html")).showContents());
}

}  // namespace
}  // namespace kestrom::shell::test
