#include <QTest>

#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {
namespace {

const QString kLists = QStringLiteral("listRoot");
const QString kMessages = QStringLiteral("msgRoot");

TEST_F(MainWindowTest, TreeShowsListsAndMessagesButNoEngineTables) {
    for (const char* name : {"Friends", "MSysObjects", "msysACEs", "Customers_1999"}) {
        addList(QString::fromLatin1(name));
    }
    state_->dbs.ListDb->execute(QStringLiteral("ANALYZE"));  // the engine's sqlite_stat1
    ASSERT_TRUE(state_->dbs.ListDb->tableExists(QStringLiteral("sqlite_stat1")));
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    frmMain& w = open();

    ASSERT_EQ(w.tvResList->topLevelItemCount(), 2);
    EXPECT_EQ(w.tvResList->topLevelItem(0)->text(0), QStringLiteral("MAIL LISTS"));
    EXPECT_EQ(w.tvResList->topLevelItem(1)->text(0), QStringLiteral("MESSAGES"));
    EXPECT_EQ(children(kLists),
              (QStringList{QStringLiteral("Customers_1999"), QStringLiteral("Friends")}));
    EXPECT_EQ(children(kMessages), QStringList{QStringLiteral("Welcome")});
    EXPECT_TRUE(root(kLists)->isExpanded());
    EXPECT_EQ(frmMain::NodeKey(node(kLists, QStringLiteral("Friends"))),
              QStringLiteral("Friends2"));
    EXPECT_EQ(frmMain::NodeKey(node(kMessages, QStringLiteral("Welcome"))),
              QStringLiteral("1Welcome"));
    // The same lists, sorted, in every list box of Mail Lists.
    const QStringList sorted = {QStringLiteral("Customers_1999"), QStringLiteral("Friends")};
    EXPECT_EQ(entries(*w.lstAdmin), sorted);
    EXPECT_EQ(entries(*w.lstFilter[0]), sorted);
    EXPECT_EQ(entries(*w.lstFilter[1]), sorted);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(MainWindowTest, EmptyDatabasesStillShowBothRoots) {
    frmMain& w = open();
    ASSERT_EQ(w.tvResList->topLevelItemCount(), 2);
    EXPECT_EQ(root(kLists)->childCount(), 0);
    EXPECT_EQ(root(kMessages)->childCount(), 0);
    EXPECT_EQ(w.lstAdmin->count(), 0);
}

TEST_F(MainWindowTest, RecipientsBoxTakesEachListOnce) {
    addList(QStringLiteral("Friends"));
    addList(QStringLiteral("Family"));
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    frmMain& w = open();
    QTreeWidgetItem* friends = node(kLists, QStringLiteral("Friends"));
    QTreeWidgetItem* family = node(kLists, QStringLiteral("Family"));

    w.lstMail_DragDrop(friends);
    w.lstMail_DragDrop(friends);
    w.tvResList_DblClick(family);
    w.lstMail_DragDrop(node(kMessages, QStringLiteral("Welcome")));  // wrong kind: ignored
    w.lstMail_DragDrop(root(kLists));
    EXPECT_EQ(entries(*w.lstMail),
              (QStringList{QStringLiteral("Friends"), QStringLiteral("Family")}));
    // Body empty: still no Send; typing enables it.
    EXPECT_FALSE(w.IsSendEnabled());
    QTest::keyClicks(w.txtBody, QStringLiteral("a"));
    EXPECT_TRUE(w.IsSendEnabled());

    // Delete with nothing selected removes nothing; removing one of two
    // keeps Send, removing the last disables it.
    w.lstMail->clearSelection();
    w.lstMail_KeyUp(Qt::Key_Delete);
    EXPECT_EQ(w.lstMail->count(), 2);
    w.lstMail->item(0)->setSelected(true);
    w.lstMail_KeyUp(Qt::Key_Backspace);
    EXPECT_EQ(entries(*w.lstMail), QStringList{QStringLiteral("Family")});
    EXPECT_TRUE(w.IsSendEnabled());
    w.lstMail->setCurrentRow(0);
    w.lstMail_DblClick();
    EXPECT_EQ(w.lstMail->count(), 0);
    EXPECT_FALSE(w.IsSendEnabled());
    EXPECT_FALSE(w.IsToolbarButtonEnabled(1));
}

TEST_F(MainWindowTest, TheTwelfthMessageIsLoaded) {
    for (int i = 1; i <= 12; ++i) {
        // Names that begin with a digit, as position and name run together.
        addMessage(QString::number(i) + QStringLiteral("th note"),
                   QStringLiteral("Subject %1").arg(i), QStringLiteral("Body %1").arg(i));
    }
    frmMain& w = open();
    QTreeWidgetItem* twelfth = node(kMessages, QStringLiteral("12th note"));
    ASSERT_NE(twelfth, nullptr);
    EXPECT_EQ(frmMain::NodeKey(twelfth), QStringLiteral("1212th note"));
    w.txtSend_DragDrop(1, twelfth);
    EXPECT_EQ(w.txtSubject->text(), QStringLiteral("Subject 12"));
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("Body 12"));
    EXPECT_EQ(state_->MessageName, QStringLiteral("12th note"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [12th note]"));
    EXPECT_FALSE(w.MessageChanged);

    // A drop on the attachment names loads too; a Mail List node does nothing.
    w.txtSend_DragDrop(2, node(kMessages, QStringLiteral("1th note")));
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("Body 1"));
    w.txtSend_DragDrop(0, root(kMessages));
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("Body 1"));
    EXPECT_FALSE(w.MessageChanged);
}

TEST_F(MainWindowTest, LoadingDiscardsEditsButKeepsTheChangedState) {
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    frmMain& w = open();
    QTest::keyClicks(w.txtBody, QStringLiteral("draft"));
    ASSERT_TRUE(w.MessageChanged);
    w.tvResList_DblClick(node(kMessages, QStringLiteral("Welcome")));
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("Body"));
    EXPECT_TRUE(w.MessageChanged);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    // The next edit after a load counts again.
    w.MessageChanged = false;
    QTest::keyClicks(w.txtSubject, QStringLiteral("!"));
    EXPECT_TRUE(w.MessageChanged);
}

TEST_F(MainWindowTest, ClickingNodesSwitchesListProperties) {
    addList(QStringLiteral("Friends"));
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Body"));
    frmMain& w = open();
    w.tvResList_NodeClick(node(kLists, QStringLiteral("Friends")));
    EXPECT_EQ(state_->CurrentListName, QStringLiteral("Friends"));
    EXPECT_TRUE(w.mnuTools[3]->isEnabled());
    EXPECT_TRUE(w.IsToolbarButtonEnabled(10));
    EXPECT_EQ(w.RefocusControl, w.tvResList);
    w.tvResList_NodeClick(node(kMessages, QStringLiteral("Welcome")));
    EXPECT_FALSE(w.mnuTools[3]->isEnabled());
    EXPECT_FALSE(w.IsToolbarButtonEnabled(10));
    EXPECT_EQ(w.RefocusControl, nullptr);

    w.tvResList_NodeClick(node(kLists, QStringLiteral("Friends")));
    state_->PropertiesDialogOpen = true;
    w.tvResList_LostFocus();
    EXPECT_TRUE(w.mnuTools[3]->isEnabled());
    state_->PropertiesDialogOpen = false;
    w.tvResList_LostFocus();
    EXPECT_FALSE(w.mnuTools[3]->isEnabled());
}

TEST_F(MainWindowTest, DeleteKeyOnTheTree) {
    addList(QStringLiteral("Friends"));
    addMessage(QStringLiteral("O'Brien \"quoted\""), QStringLiteral("Hi"), QStringLiteral("Body"));
    addMessage(QStringLiteral("Keep"), QStringLiteral("K"), QStringLiteral("Kept"));
    frmMain& w = open();

    w.tvResList->setCurrentItem(node(kLists, QStringLiteral("Friends")));
    QTest::keyClick(w.tvResList, Qt::Key_Delete);
    auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Invalid delete request"));
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("If you really wish to delete the mail list  \"Friends,\"\n"
                             "you must use the List Manager to do so."));
    EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
    EXPECT_TRUE(state_->dbs.ListDb->tableExists(QStringLiteral("Friends")));

    fakes_.ui.clear();
    w.tvResList->setCurrentItem(root(kLists));
    w.tvResList_KeyUp(Qt::Key_Delete);
    w.tvResList->setCurrentItem(node(kMessages, QStringLiteral("Keep")));
    w.tvResList_KeyUp(Qt::Key_Insert);
    EXPECT_TRUE(fakes_.ui.events.empty());

    // The message open in the editor goes from the tree only.
    w.tvResList_DblClick(node(kMessages, QStringLiteral("O'Brien \"quoted\"")));
    w.tvResList->setCurrentItem(node(kMessages, QStringLiteral("O'Brien \"quoted\"")));
    fakes_.ui.answers = {Answer::No, Answer::Yes};
    w.tvResList_KeyUp(Qt::Key_Delete);
    EXPECT_EQ(children(kMessages).size(), 2);
    w.tvResList->setCurrentItem(node(kMessages, QStringLiteral("O'Brien \"quoted\"")));
    w.tvResList_KeyUp(Qt::Key_Delete);
    boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, QStringLiteral("Delete \"O'BRIEN \"QUOTED\"\""));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Are you sure you wish to delete this message?"));
    EXPECT_EQ(boxes[1].buttons, Buttons::YesNo);
    EXPECT_EQ(children(kMessages), QStringList{QStringLiteral("Keep")});
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("Body"));
    EXPECT_EQ(state_->MessageName, QStringLiteral("O'Brien \"quoted\""));

    // Saving it again stores it anew.
    w.mnuFile_Click(3);
    EXPECT_EQ(children(kMessages).size(), 2);
}

}  // namespace
}  // namespace kestrom::shell::test
