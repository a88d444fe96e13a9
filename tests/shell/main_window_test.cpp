#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "platform/qt_ui.h"
#include "shell/about_dialog.h"
#include "shell/save_as_dialog.h"
#include "shell/splash.h"
#include "shell/toolbar_button.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {

using kestrom::test::UiEvent;

void MainWindowTest::answerNameDialog(const QString& name) {
    fakes_.ui.modals.push_back([name](QDialog& dialog) {
        auto& save = static_cast<frmSaveAS&>(dialog);
        if (name.isNull()) {
            QTest::keyClick(&save, Qt::Key_Escape);
        } else {
            save.txtSave->setText(name);
            QTest::mouseClick(save.cmdSave[0], Qt::LeftButton);
        }
        return save.result();
    });
}

namespace {

TEST_F(MainWindowTest, InitialStateOfWindowMenusAndToolbar) {
    frmMain& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [untitled]"));
    EXPECT_EQ(state_->MessageName, QStringLiteral("untitled"));
    const QStringList captions = {QStringLiteral("&Send"), QStringLiteral("&Filters"),
                                  QStringLiteral("&List Manager")};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.vsTab->tabText(i), captions[i]);

    const bool enabled[] = {true, false, false, true, true, true, true, true, true, true, false};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(w.IsToolbarButtonEnabled(i), enabled[i]) << i;
    EXPECT_FALSE(w.mnuFile[6]->isEnabled());
    EXPECT_FALSE(w.mnuEdit[0]->isEnabled());
    EXPECT_FALSE(w.mnuTools[3]->isEnabled());
    EXPECT_TRUE(w.mnuFile[3]->isEnabled());
    EXPECT_EQ(w.mnuEdit[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(w.mnuTools[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(w.mnuTools[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(w.mnuTools[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(w.CoolBar[9]->property("tag").toString(), QStringLiteral("New Mail List"));
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(MainWindowTest, CommandsOfLaterWindowsStayDisabled) {
    frmMain& w = open(AvailableWindows{});
    for (int i : {1, 7, 8, 9, 10}) EXPECT_FALSE(w.IsToolbarButtonEnabled(i)) << i;
    EXPECT_FALSE(w.mnuFile[0]->isEnabled());
    EXPECT_FALSE(w.mnuTools[0]->isEnabled());
    EXPECT_FALSE(w.mnuTools[1]->isEnabled());
    EXPECT_FALSE(w.cmdData[2]->isEnabled());
    EXPECT_FALSE(w.cmdData[3]->isEnabled());
    EXPECT_FALSE(w.cmdAttach->isEnabled());
    // The rules that would enable Send or List Properties leave them off.
    addList(QStringLiteral("Friends"));
    w.GetResourceList();
    w.txtBody->setPlainText(QStringLiteral("Hello"));
    w.lstMail_DragDrop(node(QStringLiteral("listRoot"), QStringLiteral("Friends")));
    w.tvResList_NodeClick(node(QStringLiteral("listRoot"), QStringLiteral("Friends")));
    EXPECT_FALSE(w.IsSendEnabled());
    EXPECT_FALSE(w.IsToolbarButtonEnabled(1));
    EXPECT_FALSE(w.mnuTools[3]->isEnabled());
}

// The Send page's commands as the user edits and moves between pages.
TEST_F(MainWindowTest, CommandEnablingRules) {
    frmMain& w = open();
    addList(QStringLiteral("Friends"));
    w.GetResourceList();
    QTreeWidgetItem* friends = node(QStringLiteral("listRoot"), QStringLiteral("Friends"));

    struct State {
        bool newMessage, save, file2, file3, file4, undo, send;
    };
    auto now = [&] {
        return State{w.IsToolbarButtonEnabled(0),
                     w.IsToolbarButtonEnabled(2),
                     w.mnuFile[2]->isEnabled(),
                     w.mnuFile[3]->isEnabled(),
                     w.mnuFile[4]->isEnabled(),
                     w.mnuEdit[0]->isEnabled(),
                     w.IsSendEnabled()};
    };
    struct Step {
        const char* what;
        std::function<void()> action;
        State expected;
    };
    const Step steps[] = {
        {"type a subject",
         [&] { QTest::keyClicks(w.txtSubject, QStringLiteral("x")); },
         {true, true, true, true, true, true, false}},
        {"delete it again",
         [&] { w.txtSubject->clear(); },
         {true, false, true, true, true, true, false}},
        {"body without recipients",
         [&] { w.txtBody->setPlainText(QStringLiteral("Hi")); },
         {true, true, true, true, true, true, false}},
        {"add a recipient",
         [&] { w.lstMail_DragDrop(friends); },
         {true, true, true, true, true, true, true}},
        {"copy disables Undo",
         [&] { w.mnuEdit_Click(3); },
         {true, true, true, true, true, false, true}},
        {"the next change leaves Undo off",
         [&] { w.txtBody->setPlainText(QStringLiteral("Hi!")); },
         {true, true, true, true, true, false, true}},
        {"then an edit enables it",
         [&] { w.txtBody->setPlainText(QStringLiteral("Hi!!")); },
         {true, true, true, true, true, true, true}},
        {"disable Save As before leaving",
         [&] { w.mnuFile[4]->setEnabled(false); },
         {true, true, true, true, false, true, true}},
        {"to Filters",
         [&] { w.vsTab->setCurrentIndex(1); },
         {false, false, false, false, false, true, true}},
        {"to List Manager keeps the saved states",
         [&] {
             w.vsTab->setCurrentIndex(2);
             w.mnuFile[2]->setEnabled(true);  // must not be remembered
         },
         {false, false, true, false, false, true, true}},
        {"back to Send restores them",
         [&] { w.vsTab->setCurrentIndex(0); },
         {true, true, true, true, false, true, true}},
        {"empty body disables Send and Save",
         [&] { w.txtBody->clear(); },
         {true, false, true, true, false, true, false}},
        {"undo disables Undo",
         [&] { w.mnuEdit_Click(0); },
         {true, false, true, true, false, false, false}},
        {"cut enables it",
         [&] { w.mnuEdit_Click(2); },
         {true, false, true, true, false, true, false}},
    };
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
}

TEST_F(MainWindowTest, EditMenuActsOnTheFocusedTextBox) {
    frmMain& w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.txtBody->setFocus();
    w.txtBody->setPlainText(QStringLiteral("one two"));
    w.txtBody->selectAll();
    w.mnuEdit_Click(2);  // cut
    EXPECT_TRUE(w.txtBody->toPlainText().isEmpty());
    w.txtSubject->setFocus();
    w.mnuEdit_Click(4);  // paste
    EXPECT_EQ(w.txtSubject->text(), QStringLiteral("one two"));
    // The keys go through the menu too, so Copy still disables Undo.
    EXPECT_TRUE(w.mnuEdit[0]->isEnabled());
    w.txtSubject->selectAll();
    QTest::keyClick(w.txtSubject, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(w.mnuEdit[0]->isEnabled());
}

TEST_F(MainWindowTest, ToolbarFeelAndCommands) {
    frmMain& w = open();
    w.show();
    // Hover: raised, colour picture; leaving clears it.
    w.HighlightToolbarButton(0);
    EXPECT_TRUE(w.CoolBarImageColor[0]->isVisibleTo(w.CoolBar[0]));
    EXPECT_FALSE(w.CoolBarImageBW[0]->isVisibleTo(w.CoolBar[0]));
    w.CoolBar_MouseDown(0);
    EXPECT_EQ(w.CoolBar[0]->frameShadow(), QFrame::Sunken);
    w.CoolBar_MouseUp(0);
    EXPECT_EQ(w.CoolBar[0]->frameShadow(), QFrame::Raised);
    w.ClearToolbarHighlight();
    EXPECT_FALSE(w.CoolBarImageColor[0]->isVisibleTo(w.CoolBar[0]));
    // A disabled button takes no highlight.
    w.HighlightToolbarButton(2);
    EXPECT_FALSE(w.CoolBarImageColor[2]->isVisibleTo(w.CoolBar[2]));

    // Help Topics opens the contents; New Message runs.
    w.DoToolbarCommand(6);
    EXPECT_EQ(fakes_.help.shown, std::vector<int>{0});
    w.txtSubject->setText(QStringLiteral("x"));
    w.MessageChanged = false;
    w.DoToolbarCommand(0);
    EXPECT_TRUE(w.txtSubject->text().isEmpty());
}

TEST_F(MainWindowTest, OnlyToolbarPartsShowTips) {
    frmMain& w = open();
    const std::pair<const char*, bool> cases[] = {
        {"CoolBar", true}, {"CoolBar(3)", true}, {"coolBarImageBW(2)", true},
        {"COOL", true},    {"lstMail", false},   {"tvResList", false},
        {"Coo", false},    {"", false}};
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(w.mitTIps_TipDisplay(QString::fromLatin1(name), QStringLiteral("Tip")).isEmpty(),
                  !shown)
            << name;
    }
}

TEST_F(MainWindowTest, ADatabaseThatCannotBeOpenedEndsTheLoad) {
    database::CloseDatabases(state_->dbs);
    QFile garbage(state_->dbs.listPath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
    garbage.write(QByteArray("not a database ").repeated(100));
    garbage.close();

    main_ = std::make_unique<frmMain>(*state_, fakes_.ports(), allWindows());
    EXPECT_FALSE(main_->Form_Load());
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3343: ")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].title, QStringLiteral("frmMain!Form_Load()"));
    EXPECT_EQ(boxes[0].icon, Icon::Critical);
    EXPECT_EQ(fakes_.ui.beeps(), 1);
    EXPECT_EQ(state_->dbs.MainDb, nullptr);
}

TEST_F(MainWindowTest, SplashTicksLoadShowAndClose) {
    int loads = 0;
    frmIntro splash(
        fakes_.ui,
        [&]() -> frmMain* {
            ++loads;
            return &open();
        },
        [] { FAIL() << "the program must not end"; });
    splash.show();
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 500);
    splash.Timer1_Timer();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(splash.ticks(), 1);
    splash.Timer1_Timer();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(main_->isVisible());
    EXPECT_TRUE(splash.isVisible());
    splash.Timer1_Timer();
    splash.Timer1_Timer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer1->isActive());
}

TEST_F(MainWindowTest, SplashEndsTheProgramAfterAFailedLoad) {
    bool ended = false;
    frmIntro splash(
        fakes_.ui, [] { return nullptr; }, [&] { ended = true; });
    splash.show();
    splash.Timer1_Timer();
    splash.Timer1_Timer();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(MainWindowTest, FirstRunQuestionOpensTheOptions) {
    state_->store.removeSection(config::kProgramSection);
    state_->store.createSection(config::kProgramSection);
    fakes_.ui.answers = {Answer::Yes};
    bool splashHidden = false;
    AvailableWindows windows = allWindows();
    windows.showOptions = [&] { ++optionsShown_; };
    main_ = std::make_unique<frmMain>(*state_, fakes_.ports(), std::move(windows));
    main_->hideSplash = [&] { splashHidden = true; };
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
    const Case cases[] = {
        {"cancel keeps the window", {Answer::Cancel}, false, false, {}},
        {"no closes without saving", {Answer::No}, false, true, {}},
        {"yes, then cancel the name dialog", {Answer::Yes}, false, true, {}},
        {"yes and a name saves", {Answer::Yes}, true, true, {QStringLiteral("Notes")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.ui.clear();
        database::CloseDatabases(state_->dbs);
        ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
        state_->dbs.MainDb->execute(QStringLiteral("DELETE FROM Messages"));
        frmMain& w = open();
        w.show();
        QTest::keyClicks(w.txtBody, QStringLiteral("text"));
        ASSERT_TRUE(w.MessageChanged);
        fakes_.ui.answers = {c.answers.begin(), c.answers.end()};
        if (c.answers.front() == Answer::Yes) {
            answerNameDialog(c.nameDialog ? QStringLiteral("Notes") : QString());
        }
        EXPECT_EQ(w.close(), c.closes);
        EXPECT_EQ(w.isVisible(), !c.closes);
        EXPECT_EQ(fakes_.ui.boxes().front().text,
                  QStringLiteral("Your message has changed. Do you wish to save the changes now?"));
        EXPECT_EQ(state_->dbs.MainDb == nullptr, c.closes);
        if (c.closes) {
            ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
        }
        EXPECT_EQ(storedNames(), c.stored);
        EXPECT_FALSE(state_->SaveCancelled);
        main_.reset();
    }
}

TEST_F(MainWindowTest, ClosingUnchangedClosesTheDatabases) {
    frmMain& w = open();
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_EQ(state_->dbs.ListDb, nullptr);
}

TEST_F(MainWindowTest, DatabaseToolButtonsRunTheTool) {
    frmMain& w = open();
    fakes_.ui.modals.push_back([](QDialog& tool) {
        QMetaObject::invokeMethod(&tool, "tmrDB_Timer", Qt::DirectConnection);
        return 1;
    });
    w.cmdData_Click(0);
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Lists Database compacted successfully"));
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
    EXPECT_NE(state_->dbs.ListDb, nullptr);
}

TEST_F(MainWindowTest, AboutBoxOpensItsWebAddress) {
    frmMain& w = open();
    state_->store.writeValue(config::kProgramSection, QStringLiteral("WebAddress"),
                             QStringLiteral("  HTTP://Example.ORG/Kestrom  "));
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        auto& about = static_cast<frmAbout&>(dialog);
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Kestrom..."));
        QTest::mouseClick(about.lbl5, Qt::LeftButton);
        QTest::mouseClick(about.cmd3dOK, Qt::LeftButton);
        return about.result();
    });
    w.mnuHelp_Click(2);
    EXPECT_EQ(fakes_.shell.opened,
              std::vector<QString>{QStringLiteral("http://example.org/kestrom")});
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    fakes_.shell.succeed = false;
    frmAbout about(state_->store, fakes_.ports(), &w);
    about.lbl5_Click();
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("lbl5_Click()"));
    EXPECT_EQ(fakes_.ui.lastPointer(nullptr), Pointer::Default);
}

}  // namespace
}  // namespace kestrom::shell::test

namespace kestrom::shell::test {
namespace {

TEST(HelpFile, OpensAtItsContentsAndAtTheOptionsTopics) {
    QFile file(QStringLiteral(":/help/kestrom.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (const char* anchor : {"contents", "topic504", "topic505", "topic506", "topic507"}) {
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(anchor))))
            << anchor;
    }
    // Every link inside the file leads somewhere.
    static const QRegularExpression link(QStringLiteral(R"re(href="#([^"]+)")re"));
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"") + target + u'"'))
            << target.toStdString();
    }

    QtHelpViewer viewer(QStringLiteral(":/help/kestrom.html"));
    EXPECT_TRUE(viewer.showTopic(505));
    QTextBrowser* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"helpViewer") window = qobject_cast<QTextBrowser*>(w);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->source().fragment(), QStringLiteral("topic505"));
    EXPECT_TRUE(viewer.showContents());
    EXPECT_EQ(window->source().fragment(), QStringLiteral("contents"));
    EXPECT_FALSE(QtHelpViewer(QStringLiteral(":/help/missing.html")).showContents());
}

}  // namespace
}  // namespace kestrom::shell::test
