/*
 * Plays a user who writes, saves, reloads and discards messages in the main window, and checks
 * what the edit boxes, the caption, the message tree and the Messages table hold afterwards. The
 * tests act through the menu: mnuFile(2) starts a new message, mnuFile(3) saves, and mnuFile(4)
 * saves under a name it asks for. Dialog handlers go into fakes_.ui.modals and replies to
 * questions into fakes_.ui.answers, and both must be queued before the command that needs them.
 * Steps within a test build on the state left by the step before.
 */
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "shell/tree_nodes.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {
namespace {

TEST_F(MainWindowTest, SaveAsksForANameOnceThenReplaces) {
    frmMain& w = open();
    type(subject(), QStringLiteral("Hello"));
    type(body(), QStringLiteral("First"));
    // The blanks around the name are trimmed before it is used: state, caption and tree below all
    // show "Welcome".
    answerNameDialog(QStringLiteral("  Welcome  "));
    trigger("mnuFile(3)");
    EXPECT_EQ(state_->MessageName, QStringLiteral("Welcome"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [Welcome]"));
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(children(kMessageRoot), QStringList{QStringLiteral("Welcome")});

    // Save of a named message stores without asking; the caption stays.
    erase(body());
    type(body(), QStringLiteral("Second"));
    trigger("mnuFile(3)");
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Welcome")});
    // The only message sits at index 1, as positions in the cache count from 1 here.
    EXPECT_EQ(state_->MessageCache[1].body, QStringLiteral("Second"));

    // Save As keeping the offered name replaces; a new name adds a row.
    QString offered;
    // The handler runs inside the trigger below, so offered is filled by the time it is checked.
    // It reads the box before the click that ends the dialog.
    fakes_.ui.modals.push_back([&](QDialog& save) {
        offered = Find<QLineEdit>(save, QStringLiteral("txtSave"))->text();
        Click(save, Indexed("cmdSave", 0));
        return save.result();
    });
    trigger("mnuFile(4)");
    EXPECT_EQ(offered, QStringLiteral("Welcome"));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Welcome")});
    answerNameDialog(QStringLiteral("Copy"));
    trigger("mnuFile(4)");
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("Welcome"), QStringLiteral("Copy")}));

    // Save As under another stored name, in other case, replaces that one.
    erase(body());
    type(body(), QStringLiteral("Third"));
    answerNameDialog(QStringLiteral("WELCOME"));
    trigger("mnuFile(4)");
    // "Welcome" and "WELCOME" count as one name, so the number of messages stays at 2.
    EXPECT_EQ(storedNames().size(), 2);
    EXPECT_EQ(
        state_->dbs.MainDb
            ->scalar(QStringLiteral("SELECT msg_body FROM Messages WHERE msg_name = 'WELCOME'"))
            .toString(),
        QStringLiteral("Third"));
    // Replacing a stored message asked for no confirmation in any of the saves above.
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(MainWindowTest, CancellingOrBlankNamesStoreNothing) {
    frmMain& w = open();
    type(body(), QStringLiteral("Draft"));
    ASSERT_TRUE(w.isWindowModified());
    // The null name plays a cancelled dialog: nothing is stored and the draft still counts as
    // changed.
    answerNameDialog(QString());
    trigger("mnuFile(3)");
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_TRUE(w.isWindowModified());

    // Blanks only: a beep, the dialog stays.
    fakes_.ui.modals.push_back([&](QDialog& save) {
        Find<QLineEdit>(save, QStringLiteral("txtSave"))->setText(QStringLiteral("   "));
        Click(save, Indexed("cmdSave", 0));
        EXPECT_EQ(fakes_.ui.beeps(), 1);
        // 0 is QDialog::Rejected and also the result of a dialog not yet finished, so the blank
        // name was not accepted and the same dialog can take the next one.
        EXPECT_EQ(save.result(), 0);
        Find<QLineEdit>(save, QStringLiteral("txtSave"))->setText(QStringLiteral("Later"));
        Click(save, Indexed("cmdSave", 0));
        return save.result();
    });
    trigger("mnuFile(3)");
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Later")});
    EXPECT_FALSE(w.isWindowModified());
}

TEST_F(MainWindowTest, TextsAreStoredAndReadBackAsTheRulesSay) {
    // The body has two blanks at either end, quotes, line breaks, characters outside Latin-1, and
    // more text than a 16-bit length can count.
    const QString body70k =
        QStringLiteral("  Line one\nO'Brien said \"hi\" \u00e9t\u00e9 \u4e2d\n") +
        QString(70000, u'x') + QStringLiteral("\n  ");
    struct Case {
        QString name, subject;
        QString storedName, storedSubject;
    };
    // The second name has 36 characters and comes back as its 31 n's, with no blank left at the
    // end. Its subject fills the 64 characters of the box exactly.
    const Case cases[] = {
        {QStringLiteral("It's \"quoted\""), QStringLiteral("  Sub\u00e9ject  "),
         QStringLiteral("It's \"quoted\""), QStringLiteral("Sub\u00e9ject")},
        {QString(31, u'n') + QStringLiteral(" tail"), QString(64, u's'), QString(31, u'n'),
         QString(64, u's')},
    };
    open();
    for (const Case& c : cases) {
        // Pasted, as no keyboard types these texts.
        for (const auto& [box, text] : {std::pair<QWidget*, QString>{subject(), c.subject},
                                        std::pair<QWidget*, QString>{body(), body70k}}) {
            QApplication::clipboard()->setText(text);
            // Paste goes to the box that has the focus.
            box->setFocus();
            trigger("mnuEdit(4)");
        }
        // The boxes still hold the blanks at this point, so the trimming seen after the reload
        // belongs to saving or loading, not to the paste.
        ASSERT_EQ(subject()->text(), c.subject);
        ASSERT_EQ(body()->toPlainText(), body70k);
        fakes_.ui.modals.push_back([&c](QDialog& save) {
            Find<QLineEdit>(save, QStringLiteral("txtSave"))->setText(c.name);
            Click(save, Indexed("cmdSave", 0));
            return save.result();
        });
        trigger("mnuFile(4)");
        // Empties the editor, so that the checks after the reload cannot pass on text left over
        // from the paste.
        trigger("mnuFile(2)");
        ASSERT_TRUE(body()->toPlainText().isEmpty());
        QTreeWidgetItem* saved = node(kMessageRoot, c.storedName);
        ASSERT_NE(saved, nullptr) << c.storedName.toStdString();
        doubleClickNode(saved);
        EXPECT_EQ(subject()->text(), c.storedSubject);
        // Drops the two blanks at either end and nothing else; the line break before the last two
        // blanks is kept.
        EXPECT_EQ(body()->toPlainText(), body70k.mid(2, body70k.size() - 4));
        EXPECT_EQ(state_->MessageName, c.storedName);
        // Pasting inserts into what a box holds, so the next case needs empty boxes.
        trigger("mnuFile(2)");
    }
    // A subject longer than the box's 64 characters is refused by the box.
    type(subject(), QString(80, u'y'));
    EXPECT_EQ(subject()->text().size(), 64);
}

TEST_F(MainWindowTest, NewMessageWithChanges) {
    addList(QStringLiteral("Friends"));
    frmMain& w = open();
    doubleClickNode(node(kListRoot, QStringLiteral("Friends")));
    // Filled by the Attachments dialog.
    attachmentNames()->setText(QStringLiteral("/home/user/file.txt"));
    // A failed ASSERT in here leaves the lambda only; the test itself goes on.
    auto edit = [&] {
        type(subject(), QStringLiteral("S"));
        type(body(), QStringLiteral("B"));
        ASSERT_TRUE(w.isWindowModified());
    };

    edit();
    fakes_.ui.answers = {Answer::Cancel};
    trigger("mnuFile(2)");
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("B"));
    EXPECT_TRUE(w.isWindowModified());

    // Yes followed by a cancelled name dialog must count as Cancel, or the message would be
    // cleared without having been stored. The edits from above are still there, so edit() is not
    // called again.
    fakes_.ui.answers = {Answer::Yes};
    answerNameDialog(QString());
    trigger("mnuFile(2)");
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("B"));
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(storedNames().isEmpty());

    fakes_.ui.answers = {Answer::No};
    trigger("mnuFile(2)");
    EXPECT_TRUE(subject()->text().isEmpty());
    EXPECT_TRUE(body()->toPlainText().isEmpty());
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_FALSE(action("mnuEdit(0)")->isEnabled());
    EXPECT_EQ(state_->MessageName, QString());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [untitled]"));
    // Recipients and attachments stay.
    EXPECT_EQ(recipients()->count(), 1);
    EXPECT_EQ(attachmentNames()->text(), QStringLiteral("/home/user/file.txt"));

    edit();
    fakes_.ui.answers = {Answer::Yes};
    answerNameDialog(QStringLiteral("Kept"));
    trigger("mnuFile(2)");
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Kept")});
    EXPECT_TRUE(body()->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, AFailedSaveIsRolledBackAndReported) {
    // The message must be stored beforehand, because the trigger below fires on UPDATE and not on
    // the insert of a new row.
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Old"));
    frmMain& w = open();
    doubleClickNode(node(kMessageRoot, QStringLiteral("Welcome")));
    erase(body());
    type(body(), QStringLiteral("New text"));
    // Another program holds the main database: the save fails.
    state_->dbs.MainDb->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Messages "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    trigger("mnuFile(3)");
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("File Error"));
    // The text given to RAISE must reach the user through the box.
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("refused"))) << boxes[0].text.toStdString();
    EXPECT_EQ(body()->toPlainText(), QStringLiteral("New text"));
    EXPECT_TRUE(w.isWindowModified());
    // A depth of 0 shows that the failed save left no transaction open.
    EXPECT_EQ(state_->dbs.workspace.depth(), 0);
    EXPECT_EQ(
        state_->dbs.MainDb->scalar(QStringLiteral("SELECT msg_body FROM Messages")).toString(),
        QStringLiteral("Old"));
}

}  // namespace
}  // namespace kestrom::shell::test
