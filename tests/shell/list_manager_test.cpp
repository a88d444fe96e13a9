#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "config/config_store.h"
#include "database/list_dialogs.h"
#include "database/mail_lists.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {
namespace {

using database::frmNewList;
using database::frmProps;
using database::frmRename;

class ListManagerTest : public MainWindowTest {
protected:
    // The New Mail List dialog, typed into and confirmed; the boxes it shows
    // stay in the fake.
    void newList(const QString& typed, bool expectClosed = true) {
        fakes_.ui.modals.push_back([=](QDialog& dialog) {
            auto& d = static_cast<frmNewList&>(dialog);
            d.txtNewList->setText(typed);
            QTest::mouseClick(d.cmdNewList[0], Qt::LeftButton);
            EXPECT_EQ(d.result() == QDialog::Accepted, expectClosed) << typed.toStdString();
            if (d.result() != QDialog::Accepted) QTest::mouseClick(d.cmdNewList[1], Qt::LeftButton);
            return d.result();
        });
        main_->mnuFile_Click(0);
    }
    void select(const QString& name) {
        const auto found = main_->lstAdmin->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        main_->lstAdmin->setCurrentItem(found.front());
        main_->lstAdmin_Click();
    }
    QStringList lists() { return entries(*main_->lstAdmin); }
    // A list with a subscription profile and a properties row, in the window.
    frmMain& openWithList(const QString& name) {
        addList(name);
        EXPECT_EQ(config::PutSubscribeProfile(state_->store, name, QStringLiteral("joe"),
                                              QStringLiteral("pw")),
                  0);
        frmMain& w = open();
        database::SetProperties(state_->dbs, fakes_.ui, fakes_.clock, name);
        return w;
    }
    QStringList boxTexts() {
        QStringList out;
        for (const auto& box : fakes_.ui.boxes()) out << box.text;
        return out;
    }
};

TEST_F(ListManagerTest, NewMailList) {
    frmMain& w = open();
    newList(QStringLiteral("  Z\u00fcrich Clients "));
    newList(QStringLiteral("zrich_clients"));  // exists in other case: opened, no message
    newList(QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs"));
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmn"),
                                    QStringLiteral("Zrich_Clients")}));
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    database::ListProperties p;
    EXPECT_TRUE(
        database::GetProperties(state_->dbs, fakes_.ui, QStringLiteral("Zrich_Clients"), p));
    EXPECT_EQ(p.created, fakes_.clock.date);

    newList(QStringLiteral("   "), false);
    newList(QStringLiteral("123"), false);
    EXPECT_EQ(boxTexts(),
              (QStringList{QStringLiteral("You must enter a Mail List name before proceeding."),
                           QStringLiteral("\"123\"  is not a valid Mail List name.")}));
    EXPECT_EQ(fakes_.ui.beeps(), 2);
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("New Mail List"));

    // The List Manager's New runs the same command and selects the first list.
    fakes_.ui.clear();
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        auto& d = static_cast<frmNewList&>(dialog);
        d.txtNewList->setText(QStringLiteral("Alpha"));
        QTest::mouseClick(d.cmdNewList[0], Qt::LeftButton);
        return d.result();
    });
    w.cmdList_Click(0);
    EXPECT_EQ(lists().front(), QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmn"));
    EXPECT_TRUE(lists().contains(QStringLiteral("Alpha")));
    EXPECT_EQ(w.lstAdmin->currentRow(), 0);
    EXPECT_TRUE(w.mnuTools[3]->isEnabled());
    EXPECT_EQ(children(QStringLiteral("listRoot")).size(), 3);
}

TEST_F(ListManagerTest, AListNamedLikeAMainTableIsThatTable) {
    open();
    newList(QStringLiteral("Remove"));
    EXPECT_FALSE(state_->dbs.ListDb->tableExists(QStringLiteral("Remove")));
    ASSERT_FALSE(fakes_.ui.boxes().empty());
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("SetProperties()"));
    EXPECT_TRUE(lists().isEmpty());
}

TEST_F(ListManagerTest, RenameMailList) {
    addList(QStringLiteral("Family"));
    frmMain& w = openWithList(QStringLiteral("Friends"));

    auto rename = [&](std::function<void(frmRename&)> answer) {
        fakes_.ui.modals.push_back([answer](QDialog& dialog) {
            auto& d = static_cast<frmRename&>(dialog);
            answer(d);
            return d.result();
        });
        select(QStringLiteral("Friends"));
        w.cmdList_Click(1);
    };
    auto type = [](frmRename& d, const QString& text) {
        EXPECT_EQ(d.txtRename->text(), QStringLiteral("Friends"));
        d.txtRename->setText(text);
        QTest::mouseClick(d.cmdRename[0], Qt::LeftButton);
    };

    // Same name in another case, Enter (Cancel): no change, no message.
    rename([&](frmRename& d) { type(d, QStringLiteral("FRIENDS")); });
    rename([&](frmRename& d) {
        d.txtRename->setText(QStringLiteral("Other"));
        QTest::keyClick(d.txtRename, Qt::Key_Return);
    });
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Family"), QStringLiteral("Friends")}));
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    // Another list's name: the message names it and the dialog stays.
    rename([&](frmRename& d) {
        type(d, QStringLiteral("family"));
        EXPECT_EQ(d.result(), 0);
        QTest::mouseClick(d.cmdRename[1], Qt::LeftButton);
    });
    ASSERT_EQ(boxTexts(),
              QStringList{QStringLiteral("A Mail List named  \"family\"  already exists.")});
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("Rename List"));

    fakes_.clock.date = QDate(2027, 2, 3);
    rename([&](frmRename& d) { type(d, QStringLiteral(" Best Friends ")); });
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Best_Friends"), QStringLiteral("Family")}));
    database::ListProperties p;
    ASSERT_TRUE(database::GetProperties(state_->dbs, fakes_.ui, QStringLiteral("Best_Friends"), p));
    EXPECT_EQ(p.modified, QDate(2027, 2, 3));
    EXPECT_EQ(config::GetSubscribeUser(state_->store, fakes_.ui, QStringLiteral("Best_Friends")),
              QStringLiteral("joe"));
    EXPECT_FALSE(state_->store.sectionExists(QStringLiteral("Program/Subscribe/Friends")));
}

TEST_F(ListManagerTest, ARenameWhoseTableStepFailsKeepsEverything) {
    frmMain& w = openWithList(QStringLiteral("Friends"));
    // A statement still reading the table keeps it from being renamed.
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('a@b.com')"));
    auto reader = state_->dbs.ListDb->openQuery(QStringLiteral("SELECT * FROM Friends"),
                                                    database::RecordsetType::Snapshot);
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        auto& d = static_cast<frmRename&>(dialog);
        d.txtRename->setText(QStringLiteral("Pals"));
        QTest::mouseClick(d.cmdRename[0], Qt::LeftButton);
        return d.result();
    });
    select(QStringLiteral("Friends"));
    w.cmdList_Click(1);
    reader.reset();
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("RenameMailList()"));
    EXPECT_TRUE(state_->dbs.ListDb->tableExists(QStringLiteral("Friends")));
    database::ListProperties p;
    EXPECT_TRUE(database::GetProperties(state_->dbs, fakes_.ui, QStringLiteral("Friends"), p));
    EXPECT_EQ(config::GetSubscribeUser(state_->store, fakes_.ui, QStringLiteral("Friends")),
              QStringLiteral("joe"));
}

TEST_F(ListManagerTest, DeleteMailList) {
    frmMain& w = openWithList(QStringLiteral("Friends"));

    w.lstAdmin->clearSelection();
    w.cmdList_Click(2);
    ASSERT_EQ(boxTexts(),
              QStringList{QStringLiteral("You must select a Mail List name before proceeding.")});

    fakes_.ui.clear();
    select(QStringLiteral("Friends"));
    fakes_.ui.answers = {Answer::No};
    QTest::keyClick(w.lstAdmin, Qt::Key_Delete);
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].text,
              QStringLiteral("All Email addresses in  \"Friends\"  will be lost if you continue.\n"
                             "Are you sure you want to delete this Mail List?"));
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("Delete List"));
    EXPECT_EQ(fakes_.ui.beeps(), 0);
    EXPECT_EQ(lists(), QStringList{QStringLiteral("Friends")});

    // The last list goes: nothing left to select, no error.
    fakes_.ui.clear();
    select(QStringLiteral("Friends"));
    fakes_.ui.answers = {Answer::Yes};
    w.cmdList_Click(2);
    EXPECT_EQ(boxTexts().size(), 1) << boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(lists().isEmpty());
    EXPECT_EQ(w.lstAdmin->currentRow(), -1);
    EXPECT_FALSE(state_->store.sectionExists(QStringLiteral("Program/Subscribe/Friends")));
    EXPECT_EQ(
        state_->dbs.MainDb->scalar(QStringLiteral("SELECT count(*) FROM ListProperties")).toInt(),
        0);
    EXPECT_TRUE(children(QStringLiteral("listRoot")).isEmpty());
}

TEST_F(ListManagerTest, PropertiesDialog) {
    addList(QStringLiteral("Friends"));
    addList(QStringLiteral("Bare"));
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('a@b.com')"));
    fakes_.clock.date = QDate(2026, 12, 2);
    frmMain& w = open();
    database::SetProperties(state_->dbs, fakes_.ui, fakes_.clock, QStringLiteral("Friends"));

    QStringList shown;
    auto capture = [&](QDialog& dialog) {
        auto& d = static_cast<frmProps&>(dialog);
        shown.clear();
        for (int i = 0; i < 5; ++i) shown << d.lblProp[i]->text();
        QTest::mouseClick(d.cmdProps, Qt::LeftButton);
        return d.result();
    };
    fakes_.ui.modals.push_back(capture);
    select(QStringLiteral("Friends"));
    w.mnuTools_Click(3);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[0], QStringLiteral(" Friends"));
    EXPECT_EQ(shown[1], QStringLiteral(" 1 "));
    EXPECT_TRUE(shown[2].endsWith(QStringLiteral(" 02, 2026")));
    EXPECT_EQ(shown[4], QStringLiteral(" 0 "));
    EXPECT_FALSE(state_->PropertiesDialogOpen);

    // A list without a properties row shows empty values.
    fakes_.ui.modals.push_back(capture);
    select(QStringLiteral("Bare"));
    w.mnuTools_Click(3);
    EXPECT_EQ(shown, QStringList(5, QString()));
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(ListManagerTest, AddressToolMessages) {
    addList(QStringLiteral("Friends"));
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('joe@example.com')"));
    frmMain& w = open();
    struct Case {
        const char* what;
        const char* typed;
        int button;
        bool selectedList;  // "Update selected List" chosen
        bool select;        // an entry of the list box selected
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"empty", "", 0, false, false, "You must type an Email Address before proceeding.",
         "List Manager"},
        {"blanks only", "   ", 0, false, false, "\"\"  is not a valid Email Address.",
         "Address Tool"},
        {"no list selected", "ann@example.com", 0, true, false,
         "You must select a Mail List name before proceeding.", "List Manager"},
        {"no @", "annexample.com", 0, false, false,
         "\"annexample.com\"  is not a valid Email Address.", "Address Tool"},
        {"illegal", "ann-marie@example.com", 0, false, false,
         "\"ann-marie@example.com\"  is not a valid Email Address.", "Address Tool"},
        {"already there", " JOE@example.com ", 0, true, true,
         "\"JOE@example.com\"  already exists in the Mail List  \"Friends\"", "Address Tool"},
        {"remove without address", "nobody", 1, false, false,
         "\"nobody\"  is not a valid Email Address.", "Address Tool"},
        {"added", "ann@example.com", 0, true, true, "List update completed successfully",
         "Address Tool"},
        {"removed", "ann@example.com", 1, false, false, "List update completed successfully",
         "Address Tool"},
    };
    for (const Case& c : cases) {
        fakes_.ui.clear();
        w.txtAdTool->setText(QString::fromLatin1(c.typed));
        w.optAdTool[c.selectedList ? 1 : 0]->setChecked(true);
        w.lstAdmin->clearSelection();
        if (c.select) select(QStringLiteral("Friends"));
        w.cmdAdTool_Click(c.button);
        ASSERT_EQ(fakes_.ui.boxes().size(), 1u) << c.what;
        EXPECT_EQ(fakes_.ui.boxes()[0].text, QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(fakes_.ui.boxes()[0].title, QString::fromLatin1(c.title)) << c.what;
        EXPECT_EQ(fakes_.ui.beeps(), 1) << c.what;
        EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default) << c.what;
    }
    EXPECT_EQ(state_->dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Friends")).toInt(),
              1);
    EXPECT_EQ(state_->dbs.MainDb->scalar(QStringLiteral("SELECT Removes FROM Remove")).toString(),
              QStringLiteral("ann@example.com"));
}

}  // namespace
}  // namespace kestrom::shell::test
