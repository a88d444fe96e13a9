#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "shell/tree_nodes.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {
namespace {

const QString kLists = kListRoot;

TEST_F(MainWindowTest, TreeShowsListsAndMessagesButNoEngineTables) {
    for (const char* name : {"Friends", "MSysObjects", "msysACEs", "Customers_1999"}) {
        addList(QString::fromLatin1(name));
    }
    state_->dbs.ListDb->execute(QStringLiteral("ANALYZE"));  // the engine's sqlite_stat1
    ASSERT_TRUE(state_->dbs.ListDb->tableExists(QStringLiteral("sqlite_stat1")));
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    open();

    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("MAIL LISTS"));
    EXPECT_EQ(tree()->topLevelItem(1)->text(0), QStringLiteral("MESSAGES"));
    EXPECT_EQ(children(kLists),
              (QStringList{QStringLiteral("Customers_1999"), QStringLiteral("Friends")}));
    EXPECT_EQ(children(kMessageRoot), QStringList{QStringLiteral("Welcome")});
    EXPECT_TRUE(root(kLists)->isExpanded());
    EXPECT_EQ(NodeKey(node(kLists, QStringLiteral("Friends"))), QStringLiteral("Friends2"));
    EXPECT_EQ(NodeKey(node(kMessageRoot, QStringLiteral("Welcome"))), QStringLiteral("1Welcome"));
    // The same lists, sorted, in every list box of Mail Lists.
    const QStringList sorted = {QStringLiteral("Customers_1999"), QStringLiteral("Friends")};
    EXPECT_EQ(entries(*lstAdmin()), sorted);
    EXPECT_EQ(entries(*find<QListWidget>(QStringLiteral("lstFilter(0)"))), sorted);
    EXPECT_EQ(entries(*find<QListWidget>(QStringLiteral("lstFilter(1)"))), sorted);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(MainWindowTest, EmptyDatabasesStillShowBothRoots) {
    open();
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_EQ(root(kLists)->childCount(), 0);
    EXPECT_EQ(root(kMessageRoot)->childCount(), 0);
    EXPECT_EQ(lstAdmin()->count(), 0);
}

// A 40-character name is readable wherever a list of names shows it: the
// box scrolls sideways rather than cutting it.
TEST_F(MainWindowTest, LongListNamesAreShownWhole) {
    const QString name = QStringLiteral("Abcdefghijklmnopqrstuvwxyz_Abcdefghijklm");
    ASSERT_EQ(name.size(), 40);
    addList(name);
    frmMain& w = open();
    w.resize(320, 400);
    QApplication::processEvents();
    const std::pair<int, QAbstractItemView*> views[] = {
        {0, tree()}, {1, find<QListWidget>(QStringLiteral("lstFilter(0)"))}, {2, lstAdmin()}};
    for (const auto& [page, view] : views) {
        SCOPED_TRACE(view->objectName().toStdString());
        showPage(page);
        QApplication::processEvents();
        const QModelIndex index =
            view == tree() ? tree()->indexFromItem(node(kLists, name)) : view->model()->index(0, 0);
        const QRect item = view->visualRect(index);
        // The item is as wide as its name, and what the box cannot show is
        // within reach of its scroll bar.
        EXPECT_GE(item.width(), view->fontMetrics().horizontalAdvance(name));
        EXPECT_GE(view->viewport()->width() + view->horizontalScrollBar()->maximum(), item.right());
    }
}

TEST_F(MainWindowTest, RecipientsBoxTakesEachListOnce) {
    addList(QStringLiteral("Friends"));
    addList(QStringLiteral("Family"));
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    open();

    drop(node(kLists, QStringLiteral("Friends")), recipients());
    drop(node(kLists, QStringLiteral("Friends")), recipients());
    doubleClickNode(node(kLists, QStringLiteral("Family")));
    drop(node(kMessageRoot, QStringLiteral("Welcome")), recipients());  // wrong kind: ignored
    drop(root(kLists), recipients());
    EXPECT_EQ(entries(*recipients()),
              (QStringList{QStringLiteral("Friends"), QStringLiteral("Family")}));
    // Body empty: still no Send; typing enables it.
    EXPECT_FALSE(sendEnabled());
    type(body(), QStringLiteral("a"));
    EXPECT_TRUE(sendEnabled());

    // Delete with nothing selected removes nothing; removing one of two
    // keeps Send, removing the last disables it.
    recipients()->setFocus();
    pressKey(recipients(), Qt::Key_Delete);
    EXPECT_EQ(recipients()->count(), 2);
    clickEntry(recipients(), QStringLiteral("Friends"));
    pressKey(recipients(), Qt::Key_Backspace);
    EXPECT_EQ(entries(*recipients()), QStringList{QStringLiteral("Family")});
    EXPECT_TRUE(sendEnabled());
    doubleClickEntry(recipients(), QStringLiteral("Family"));
    EXPECT_EQ(recipients()->count(), 0);
    EXPECT_FALSE(sendEnabled());
    EXPECT_FALSE(toolButton(1)->isEnabled());
}

TEST_F(MainWindowTest, TheTwelfthMessageIsLoaded) {
    for (int i = 1; i <= 12; ++i) {
        // Names that begin with a digit, as position and name run together.
        addMessage(QString::number(i) + QStringLiteral("th note"),
                   QStringLiteral("Subject %1").arg(i), QStringLiteral("Body %1").arg(i));
    }
    frmMain& w = open();
    QTreeWidgetItem* twelfth = node(kMessageRoot, QStringLiteral("12th note"));
    ASSERT_NE(twelfth, nullptr);
    EXPECT_EQ(NodeKey(twelfth), QStringLiteral("1212th note"));
    drop(twelfth, body());
    EXPECT_EQ(subject()->text(), QStringLiteral("Subject 12"));
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("Body 12"));
    EXPECT_EQ(state_->MessageName, QStringLiteral("12th note"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [12th note]"));
    EXPECT_FALSE(w.isWindowModified());

    // A drop on the attachment names loads too; a root does nothing.
    drop(node(kMessageRoot, QStringLiteral("1th note")), attachmentNames());
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("Body 1"));
    drop(root(kMessageRoot), subject());
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("Body 1"));
    EXPECT_FALSE(w.isWindowModified());
}

TEST_F(MainWindowTest, LoadingDiscardsEditsButKeepsTheChangedState) {
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    frmMain& w = open();
    type(body(), QStringLiteral("draft"));
    ASSERT_TRUE(w.isWindowModified());
    doubleClickNode(node(kMessageRoot, QStringLiteral("Welcome")));
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("Body"));
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    // Saved, the message is unchanged; the next edit after a load counts again.
    trigger("mnuFile(3)");
    ASSERT_FALSE(w.isWindowModified());
    type(subject(), QStringLiteral("!"));
    EXPECT_TRUE(w.isWindowModified());
}

TEST_F(MainWindowTest, ClickingNodesSwitchesListProperties) {
    addList(QStringLiteral("Friends"));
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    open();
    clickNode(node(kLists, QStringLiteral("Friends")));
    EXPECT_EQ(state_->CurrentListName, QStringLiteral("Friends"));
    EXPECT_TRUE(action("mnuTools(3)")->isEnabled());
    EXPECT_TRUE(toolButton(10)->isEnabled());
    clickNode(node(kMessageRoot, QStringLiteral("Welcome")));
    EXPECT_FALSE(action("mnuTools(3)")->isEnabled());
    EXPECT_FALSE(toolButton(10)->isEnabled());

    // While the properties are shown the tree may lose the focus without
    // the command going off; the focus comes back to the tree.
    clickNode(node(kLists, QStringLiteral("Friends")));
    fakes_.ui.modals.push_back([&](QDialog&) {
        click(subject());
        EXPECT_NE(QApplication::focusWidget(), tree());
        EXPECT_TRUE(action("mnuTools(3)")->isEnabled());
        return 1;
    });
    trigger("mnuTools(3)");
    EXPECT_EQ(QApplication::focusWidget(), tree());
    EXPECT_TRUE(action("mnuTools(3)")->isEnabled());
    // Another control of the window takes it away.
    click(subject());
    EXPECT_FALSE(action("mnuTools(3)")->isEnabled());
}

// A rebuild while the mouse button is down on a node drops that node: moving
// on with the button held starts no drag of a node that is gone.
TEST_F(MainWindowTest, ARebuildUnderAPressedNodeStartsNoDrag) {
    addList(QStringLiteral("Friends"));
    open();
    QTreeWidgetItem* friends = node(kLists, QStringLiteral("Friends"));
    tree()->scrollToItem(friends);
    const QPoint at = tree()->visualItemRect(friends).center();
    QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, at);
    type(body(), QStringLiteral("Notes"));
    answerNameDialog(QStringLiteral("Notes"));
    trigger("mnuFile(3)");  // the save rebuilds the tree
    ASSERT_EQ(children(kMessageRoot), QStringList{QStringLiteral("Notes")});
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(40, 0)),
                     tree()->viewport()->mapToGlobal(QPointF(at + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &move);
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at + QPoint(40, 0));
    EXPECT_EQ(children(kLists), QStringList{QStringLiteral("Friends")});
}

TEST_F(MainWindowTest, DeleteKeyOnTheTree) {
    addList(QStringLiteral("Friends"));
    addMessage(QStringLiteral("O'Brien \"quoted\""), QStringLiteral("Hi"), QStringLiteral("Body"));
    addMessage(QStringLiteral("Keep"), QStringLiteral("K"), QStringLiteral("Kept"));
    open();

    clickNode(node(kLists, QStringLiteral("Friends")));
    pressKey(tree(), Qt::Key_Delete);
    auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Invalid delete request"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("If you really wish to delete the mail list  \"Friends,\"\n"
                             "you must use the List Manager to do so."));
    EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
    EXPECT_TRUE(state_->dbs.ListDb->tableExists(QStringLiteral("Friends")));

    fakes_.ui.clear();
    clickNode(root(kLists));
    pressKey(tree(), Qt::Key_Delete);
    clickNode(node(kMessageRoot, QStringLiteral("Keep")));
    pressKey(tree(), Qt::Key_Insert);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_EQ(fakes_.ui.beeps(), 0);

    // The message open in the editor goes from the tree only.
    doubleClickNode(node(kMessageRoot, QStringLiteral("O'Brien \"quoted\"")));
    clickNode(node(kMessageRoot, QStringLiteral("O'Brien \"quoted\"")));
    fakes_.ui.answers = {Answer::No, Answer::Yes};
    pressKey(tree(), Qt::Key_Delete);
    EXPECT_EQ(children(kMessageRoot).size(), 2);
    clickNode(node(kMessageRoot, QStringLiteral("O'Brien \"quoted\"")));
    pressKey(tree(), Qt::Key_Delete);
    boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, QStringLiteral("Delete \"O'BRIEN \"QUOTED\"\""));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Are you sure you wish to delete this message?"));
    EXPECT_EQ(boxes[1].buttons, Buttons::YesNo);
    EXPECT_EQ(children(kMessageRoot), QStringList{QStringLiteral("Keep")});
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("Body"));
    EXPECT_EQ(state_->MessageName, QStringLiteral("O'Brien \"quoted\""));

    // Saving it again stores it anew.
    trigger("mnuFile(3)");
    EXPECT_EQ(children(kMessageRoot).size(), 2);
}

}  // namespace
}  // namespace kestrom::shell::test
