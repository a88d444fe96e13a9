#include <QTest>

#include "shell/save_as_dialog.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {
namespace {

const QString kMessages = QStringLiteral("msgRoot");

TEST_F(MainWindowTest, SaveAsksForANameOnceThenReplaces) {
    frmMain& w = open();
    w.txtSubject->setText(QStringLiteral("Hello"));
    w.txtBody->setPlainText(QStringLiteral("First"));
    answerNameDialog(QStringLiteral("  Welcome  "));
    w.mnuFile_Click(3);
    EXPECT_EQ(state_->MessageName, QStringLiteral("Welcome"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [Welcome]"));
    EXPECT_FALSE(w.MessageChanged);
    EXPECT_EQ(children(kMessages), QStringList{QStringLiteral("Welcome")});

    // Save of a named message stores without asking; the caption stays.
    w.txtBody->setPlainText(QStringLiteral("Second"));
    w.mnuFile_Click(3);
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Welcome")});
    EXPECT_EQ(state_->MessageCache[1].body, QStringLiteral("Second"));

    // Save As keeping the offered name replaces; a new name adds a row.
    QString offered;
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        auto& save = static_cast<frmSaveAS&>(dialog);
        offered = save.txtSave->text();
        QTest::mouseClick(save.cmdSave[0], Qt::LeftButton);
        return save.result();
    });
    w.mnuFile_Click(4);
    EXPECT_EQ(offered, QStringLiteral("Welcome"));
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Welcome")});
    answerNameDialog(QStringLiteral("Copy"));
    w.mnuFile_Click(4);
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("Welcome"), QStringLiteral("Copy")}));

    // Save As under another stored name, in other case, replaces that one.
    w.txtBody->setPlainText(QStringLiteral("Third"));
    answerNameDialog(QStringLiteral("WELCOME"));
    w.mnuFile_Click(4);
    EXPECT_EQ(storedNames().size(), 2);
    EXPECT_EQ(
        state_->dbs.MainDb
            ->scalar(QStringLiteral("SELECT msg_body FROM Messages WHERE msg_name = 'WELCOME'"))
            .toString(),
        QStringLiteral("Third"));
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(MainWindowTest, CancellingOrBlankNamesStoreNothing) {
    frmMain& w = open();
    w.txtBody->setPlainText(QStringLiteral("Draft"));
    ASSERT_TRUE(w.MessageChanged);
    answerNameDialog(QString());
    w.mnuFile_Click(3);
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_TRUE(w.MessageChanged);
    EXPECT_TRUE(state_->SaveCancelled);

    // Blanks only: a beep, the dialog stays.
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        auto& save = static_cast<frmSaveAS&>(dialog);
        save.txtSave->setText(QStringLiteral("   "));
        QTest::mouseClick(save.cmdSave[0], Qt::LeftButton);
        EXPECT_EQ(fakes_.ui.beeps(), 1);
        EXPECT_EQ(save.result(), 0);
        save.txtSave->setText(QStringLiteral("Later"));
        QTest::mouseClick(save.cmdSave[0], Qt::LeftButton);
        return save.result();
    });
    w.mnuFile_Click(3);
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Later")});
    EXPECT_FALSE(state_->SaveCancelled);
}

TEST_F(MainWindowTest, TextsAreStoredAndReadBackAsTheRulesSay) {
    const QString body = QStringLiteral("  Line one\nO'Brien said \"hi\" \u00e9t\u00e9 \u4e2d\n") +
                         QString(70000, u'x') + QStringLiteral("\n  ");
    struct Case {
        QString name, subject;
        QString storedName, storedSubject;
    };
    const Case cases[] = {
        {QStringLiteral("It's \"quoted\""), QStringLiteral("  Sub\u00e9ject  "),
         QStringLiteral("It's \"quoted\""), QStringLiteral("Sub\u00e9ject")},
        {QString(31, u'n') + QStringLiteral(" tail"), QString(64, u's'), QString(31, u'n'),
         QString(64, u's')},
    };
    frmMain& w = open();
    for (const Case& c : cases) {
        state_->MessageName = c.name;
        w.txtSubject->setText(c.subject);
        w.txtBody->setPlainText(body);
        ASSERT_EQ(w.SaveMessage(c.name), 0);
        fakes_.ui.answers = {Answer::No};
        w.SetNewMessage();
        ASSERT_TRUE(w.txtBody->toPlainText().isEmpty());
        QTreeWidgetItem* saved = node(kMessages, c.storedName);
        ASSERT_NE(saved, nullptr) << c.storedName.toStdString();
        w.LoadMessage(saved);
        EXPECT_EQ(w.txtSubject->text(), c.storedSubject);
        EXPECT_EQ(w.txtBody->toPlainText(), body.mid(2, body.size() - 4));
        EXPECT_EQ(state_->MessageName, c.storedName);
    }
    // A subject longer than the box's 64 characters is refused by the box.
    w.txtSubject->setText(QString(80, u'y'));
    EXPECT_EQ(w.txtSubject->text().size(), 64);
}

TEST_F(MainWindowTest, NewMessageWithChanges) {
    addList(QStringLiteral("Friends"));
    frmMain& w = open();
    w.lstMail_DragDrop(node(QStringLiteral("listRoot"), QStringLiteral("Friends")));
    w.txtAttachments->setText(QStringLiteral("/home/user/file.txt"));
    auto edit = [&] {
        w.txtSubject->setText(QStringLiteral("S"));
        w.txtBody->setPlainText(QStringLiteral("B"));
        ASSERT_TRUE(w.MessageChanged);
    };

    edit();
    fakes_.ui.answers = {Answer::Cancel};
    w.SetNewMessage();
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("B"));
    EXPECT_TRUE(w.MessageChanged);

    fakes_.ui.answers = {Answer::Yes};
    answerNameDialog(QString());
    w.SetNewMessage();
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("B"));
    EXPECT_TRUE(w.MessageChanged);
    EXPECT_FALSE(state_->SaveCancelled);
    EXPECT_TRUE(storedNames().isEmpty());

    fakes_.ui.answers = {Answer::No};
    w.SetNewMessage();
    EXPECT_TRUE(w.txtSubject->text().isEmpty());
    EXPECT_TRUE(w.txtBody->toPlainText().isEmpty());
    EXPECT_FALSE(w.MessageChanged);
    EXPECT_FALSE(w.mnuEdit[0]->isEnabled());
    EXPECT_EQ(state_->MessageName, QString());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrom  -  [untitled]"));
    // Recipients and attachments stay.
    EXPECT_EQ(w.lstMail->count(), 1);
    EXPECT_EQ(w.txtAttachments->text(), QStringLiteral("/home/user/file.txt"));

    edit();
    fakes_.ui.answers = {Answer::Yes};
    answerNameDialog(QStringLiteral("Kept"));
    w.SetNewMessage();
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("Kept")});
    EXPECT_TRUE(w.txtBody->toPlainText().isEmpty());
}

TEST_F(MainWindowTest, AFailedSaveIsRolledBackAndReported) {
    addMessage(QStringLiteral("Welcome"), QStringLiteral("Hi"), QStringLiteral("Old"));
    frmMain& w = open();
    w.tvResList_DblClick(node(kMessages, QStringLiteral("Welcome")));
    w.txtBody->setPlainText(QStringLiteral("New text"));
    // Another program holds the main database: the save fails.
    state_->dbs.MainDb->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Messages "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    w.mnuFile_Click(3);
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("File Error"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("refused"))) << boxes[0].text.toStdString();
    EXPECT_EQ(w.txtBody->toPlainText(), QStringLiteral("New text"));
    EXPECT_TRUE(w.MessageChanged);
    EXPECT_EQ(state_->dbs.workspace.depth(), 0);
    EXPECT_EQ(
        state_->dbs.MainDb->scalar(QStringLiteral("SELECT msg_body FROM Messages")).toString(),
        QStringLiteral("Old"));
}

}  // namespace
}  // namespace kestrom::shell::test
