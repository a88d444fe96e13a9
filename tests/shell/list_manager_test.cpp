/*
 * Drives the List Manager page of the main window by clicks and keys, then checks the list box,
 * the databases, the settings store and what the fake user interface recorded. Lists that a test
 * needs in advance are added before the window is opened. Dialogs are answered by callbacks queued
 * in fakes_.ui.modals, and questions by fakes_.ui.answers; both must be in place before the
 * gesture that leads to them. Message boxes and beeps add up in the fake until clear() is called,
 * so a test that counts them clears first or counts from its start.
 */
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "config/config_store.h"
#include "database/mail_lists.h"
#include "shell/tree_nodes.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/event_loop.h"

namespace kestrom::shell::test {
namespace {

// Wraps the gestures the tests share. The helpers that open a dialog queue its callback first and
// make the gesture second. The ones that work on an existing list select it in the list box before
// they press a button.
class ListManagerTest : public MainWindowTest {
protected:
    // The page is shown after open(), so lists added earlier are already in its list box.
    frmMain& openOnPage() {
        frmMain& w = open();
        showPage(2);
        return w;
    }
    // The New Mail List dialog, typed into and confirmed; the boxes it shows
    // stay in the fake.
    void answerNewList(const QString& typed, bool expectClosed = true) {
        // Captured by value: the callback runs when the dialog opens, which is after this function
        // has returned and its parameters are gone.
        fakes_.ui.modals.push_back([=](QDialog& dialog) {
            Find<QLineEdit>(dialog, QStringLiteral("txtNewList"))->setText(typed);
            Click(dialog, Indexed("cmdNewList", 0));
            EXPECT_EQ(dialog.result() == QDialog::Accepted, expectClosed) << typed.toStdString();
            // A refused name leaves the dialog open, so the second button ends it. The check above
            // comes first because it is about the answer to the typed name.
            if (dialog.result() != QDialog::Accepted) Click(dialog, Indexed("cmdNewList", 1));
            return dialog.result();
        });
    }
    // Queues the answer, then opens the dialog from the menu. A test that opens it another way
    // calls answerNewList itself and makes its own gesture.
    void newList(const QString& typed, bool expectClosed = true) {
        answerNewList(typed, expectClosed);
        trigger("mnuFile(0)");
    }
    // The Rename dialog, answered by the callback.
    void rename(const QString& list, std::function<void(QDialog&)> answer) {
        // The callback keeps its own copy of answer. Checking the object name makes the test fail
        // if the button opens some other dialog.
        fakes_.ui.modals.push_back([answer](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), QStringLiteral("frmRename"));
            answer(dialog);
            return dialog.result();
        });
        // The Rename button works on the selected list, so the entry is clicked first.
        select(list);
        click(QStringLiteral("cmdList(1)"));
    }
    static QLineEdit* nameBox(QDialog& d) {
        return Find<QLineEdit>(d, QStringLiteral("txtRename"));
    }
    // Replaces the whole text and confirms. If the name is refused the dialog stays open with
    // result 0, and the callback has to call cancelRename or try another name.
    static void typeNewName(QDialog& d, const QString& text) {
        nameBox(d)->setText(text);
        Click(d, Indexed("cmdRename", 0));
    }
    static void cancelRename(QDialog& d) { Click(d, Indexed("cmdRename", 1)); }
    void select(const QString& name) { clickEntry(lstAdmin(), name); }
    // A click with Ctrl toggles the entry, so it must be selected when this is called; otherwise
    // the click would select it.
    void deselect(const QString& name) { clickEntry(lstAdmin(), name, Qt::ControlModifier); }
    QStringList lists() { return entries(*lstAdmin()); }
    // A list with a subscription profile and a properties row, in the window.
    frmMain& openWithList(const QString& name) {
        // The table comes first, then the profile and the properties row, and the window last, so
        // that it opens on a complete list. Rename and delete tests use the profile and the row to
        // see whether they follow the list.
        addList(name);
        // The call returns 0 on success. The profile lives in the store's section
        // Program/Subscribe/ followed by the list's name, which later checks look up.
        EXPECT_EQ(config::PutSubscribeProfile(state_->store, name, QStringLiteral("joe"),
                                              QStringLiteral("pw")),
                  0);
        database::SetProperties(state_->dbs, fakes_.ui, fakes_.clock, name);
        return openOnPage();
    }
    // Clicks an Address Tool button and answers events until its run has
    // ended: the page takes input again and the pointer is back.
    void runAddressTool(int button) {
        click(QStringLiteral("cmdAdTool(%1)").arg(button));
        auto* page = find<QWidget>(QStringLiteral("vsTabFace(2)"));
        // The click returns while the run is still going on, so the outcome is checked only after
        // this wait. A press refused at once starts no run, and the wait then finds both
        // conditions met. A timeout fails the test.
        EXPECT_TRUE(kestrom::test::WaitUntil([&] {
            return page->isEnabled() && fakes_.ui.lastPointer(main_.get()) == Pointer::Default;
        }));
    }
    // The texts since the last clear(), in the order shown, so that one comparison covers number,
    // order and wording.
    QStringList boxTexts() {
        QStringList out;
        for (const auto& box : fakes_.ui.boxes()) out << box.text;
        return out;
    }
};

TEST_F(ListManagerTest, NewMailList) {
    frmMain& w = openOnPage();
    newList(QStringLiteral("  Z\u00fcrich Clients "));
    newList(QStringLiteral("zrich_clients"));  // exists in other case: opened, no message
    // 45 letters are typed and the first 40 are kept: the 26 of the alphabet and then a to n. The
    // list box is sorted, so this list stands before Zrich_Clients although it was created later.
    newList(QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs"));
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmn"),
                                    QStringLiteral("Zrich_Clients")}));
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    database::ListProperties p;
    EXPECT_TRUE(
        database::GetProperties(state_->dbs, fakes_.ui, QStringLiteral("Zrich_Clients"), p));
    // The creation date comes from the fake clock, not from the day the test runs.
    EXPECT_EQ(p.created, fakes_.clock.date);

    // Blanks alone count as no name at all, while 123 is a name that is refused. Each gives its
    // own message.
    newList(QStringLiteral("   "), false);
    newList(QStringLiteral("123"), false);
    EXPECT_EQ(boxTexts(),
              (QStringList{QStringLiteral("You must enter a Mail List name before proceeding."),
                           QStringLiteral("\"123\"  is not a valid Mail List name.")}));
    // Nothing was cleared since the start, so two beeps also show that the three accepted names
    // made none.
    EXPECT_EQ(fakes_.ui.beeps(), 2);
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("New Mail List"));

    // The List Manager's New runs the same command and selects the first list.
    fakes_.ui.clear();
    // The button opens the dialog here, not the menu, so only the answer is queued.
    answerNewList(QStringLiteral("Alpha"));
    click(QStringLiteral("cmdList(0)"));
    EXPECT_EQ(lists().front(), QStringLiteral("Abcdefghijklmnopqrstuvwxyzabcdefghijklmn"));
    EXPECT_TRUE(lists().contains(QStringLiteral("Alpha")));
    // Alpha sorts after the long name, so row 0 is not the list just created. The selection is
    // what makes List Properties available below.
    EXPECT_EQ(lstAdmin()->currentRow(), 0);
    EXPECT_TRUE(action("mnuTools(3)")->isEnabled());
    EXPECT_EQ(children(kListRoot).size(), 3);
    EXPECT_TRUE(w.isVisible());
}

// Names the program keeps for itself are refused when they are typed, for
// new lists and for renames: nothing is created or renamed, the dialog stays.
TEST_F(ListManagerTest, NamesTheProgramKeepsAreRefused) {
    // One list gives the rename something to work on. As the only one, it also makes a table
    // created by mistake easy to see.
    addList(QStringLiteral("Friends"));
    openOnPage();
    struct Case {
        const char* typed;
        const char* text;
    };
    // The prefixes Msys and sqlite_ are refused in whatever case they are typed, and so are the
    // names of the program's tables: remove matches Remove. The hyphens are dropped before the
    // comparison, so Default-News-Groups is refused as DefaultNewsGroups, and the message shows
    // that form.
    const Case cases[] = {
        {"Msys Friends", "\"Msys Friends\"  is not a valid Mail List name."},
        {"MSYSobjects", "\"MSYSobjects\"  is not a valid Mail List name."},
        {"sqlite_sequence", "\"sqlite_sequence\"  is not a valid Mail List name."},
        {"SQLite_stat1", "\"SQLite_stat1\"  is not a valid Mail List name."},
        {"Messages",
         "\"Messages\"  is the name of a table of Kestrom's own. Please choose another Mail "
         "List name."},
        {"remove",
         "\"remove\"  is the name of a table of Kestrom's own. Please choose another Mail List "
         "name."},
        {"ListProperties",
         "\"ListProperties\"  is the name of a table of Kestrom's own. Please choose another "
         "Mail List name."},
        {"Default-News-Groups",
         "\"DefaultNewsGroups\"  is the name of a table of Kestrom's own. Please choose "
         "another Mail List name."},
        {"NewsGrpTmp",
         "\"NewsGrpTmp\"  is the name of a table of Kestrom's own. Please choose another Mail "
         "List name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromLatin1(c.typed);
        // The same name goes through both dialogs. The text must be the same and only the title of
        // the box differs.
        for (const char* title : {"New Mail List", "Rename List"}) {
            fakes_.ui.clear();
            if (QString::fromLatin1(title) == u"New Mail List") {
                newList(typed, false);
            } else {
                rename(QStringLiteral("Friends"), [&](QDialog& d) {
                    typeNewName(d, typed);
                    // Result 0 means that the dialog has not been closed by the refused name; it
                    // is then cancelled by hand.
                    EXPECT_EQ(d.result(), 0);
                    cancelRename(d);
                });
            }
            ASSERT_EQ(fakes_.ui.boxes().size(), 1u) << title;
            EXPECT_EQ(fakes_.ui.boxes()[0].text, QString::fromLatin1(c.text)) << title;
            EXPECT_EQ(fakes_.ui.boxes()[0].title, QString::fromLatin1(title));
            EXPECT_EQ(fakes_.ui.boxes()[0].icon, Icon::Exclamation);
        }
        // Checked in three places: the list box, the tables of the list database and the
        // properties rows. A name that slipped through would leave a trace in at least one of
        // them.
        EXPECT_EQ(lists(), QStringList{QStringLiteral("Friends")});
        EXPECT_EQ(state_->dbs.ListDb->tableNames(), QStringList{QStringLiteral("Friends")});
        EXPECT_EQ(state_->dbs.MainDb
                      ->scalar(QStringLiteral(
                          "SELECT count(*) FROM ListProperties WHERE lp_name <> 'Friends'"))
                      .toInt(),
                  0);
    }
}

TEST_F(ListManagerTest, RenameMailList) {
    addList(QStringLiteral("Family"));
    openWithList(QStringLiteral("Friends"));

    // Checks that the box starts with the list's present name. As it is used for one rename after
    // another, this also shows that the earlier attempts left the name alone. Inside this test it
    // hides the fixture's own type().
    auto type = [](QDialog& d, const QString& text) {
        EXPECT_EQ(nameBox(d)->text(), QStringLiteral("Friends"));
        typeNewName(d, text);
    };

    // Same name in another case, Enter (Cancel): no change, no message.
    rename(QStringLiteral("Friends"), [&](QDialog& d) { type(d, QStringLiteral("FRIENDS")); });
    rename(QStringLiteral("Friends"), [&](QDialog& d) {
        nameBox(d)->setText(QStringLiteral("Other"));
        QTest::keyClick(nameBox(d), Qt::Key_Return);
    });
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Family"), QStringLiteral("Friends")}));
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    // Another list's name: the message names it and the dialog stays.
    rename(QStringLiteral("Friends"), [&](QDialog& d) {
        // The comparison ignores case, so family collides with Family. The message repeats the
        // name as typed.
        type(d, QStringLiteral("family"));
        EXPECT_EQ(d.result(), 0);
        cancelRename(d);
    });
    ASSERT_EQ(boxTexts(),
              QStringList{QStringLiteral("A Mail List named  \"family\"  already exists.")});
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("Rename List"));

    // Sets a date of its own, so that the modified date checked below must have been written by
    // the rename.
    fakes_.clock.date = QDate(2027, 2, 3);
    rename(QStringLiteral("Friends"),
           [&](QDialog& d) { type(d, QStringLiteral(" Best Friends ")); });
    // The new name is cleaned like that of a new list: blanks at the ends go and the inner one
    // becomes an underscore. Best_Friends now sorts before Family.
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Best_Friends"), QStringLiteral("Family")}));
    database::ListProperties p;
    ASSERT_TRUE(database::GetProperties(state_->dbs, fakes_.ui, QStringLiteral("Best_Friends"), p));
    EXPECT_EQ(p.modified, QDate(2027, 2, 3));
    // The profile moves with the list: joe is found under the new name and the section of the old
    // name is gone.
    EXPECT_EQ(config::GetSubscribeUser(state_->store, fakes_.ui, QStringLiteral("Best_Friends")),
              QStringLiteral("joe"));
    EXPECT_FALSE(state_->store.sectionExists(QStringLiteral("Program/Subscribe/Friends")));
}

// After a warning the name box has the focus again with its text selected,
// so that typing replaces what was refused.
TEST_F(ListManagerTest, TheRenameDialogTakesTheNameAgainAfterAWarning) {
    addList(QStringLiteral("Family"));
    openWithList(QStringLiteral("Friends"));
    rename(QStringLiteral("Friends"), [&](QDialog& d) {
        // Focus can be checked only in an active window, so the callback shows and activates the
        // dialog itself.
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        nameBox(d)->setText(QStringLiteral("Family"));
        Click(d, Indexed("cmdRename", 0));
        // Lets pending events run before the focus and the selection are looked at.
        QApplication::processEvents();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(QApplication::focusWidget(), nameBox(d));
        EXPECT_EQ(nameBox(d)->selectedText(), QStringLiteral("Family"));
        // Real key strokes, because setText would replace the text whether it was selected or not.
        // Without the selection, the keys would be added to Family instead of replacing it.
        QTest::keyClicks(nameBox(d), QStringLiteral("Pals"));
        EXPECT_EQ(nameBox(d)->text(), QStringLiteral("Pals"));
        Click(d, Indexed("cmdRename", 0));
    });
    EXPECT_EQ(boxTexts(),
              QStringList{QStringLiteral("A Mail List named  \"Family\"  already exists.")});
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Family"), QStringLiteral("Pals")}));
}

TEST_F(ListManagerTest, ARenameWhoseTableStepFailsKeepsEverything) {
    openWithList(QStringLiteral("Friends"));
    // A statement still reading the table keeps it from being renamed.
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('a@b.com')"));
    // The snapshot stays open across the rename, which is what makes the table step fail.
    auto reader = state_->dbs.ListDb->openQuery(QStringLiteral("SELECT * FROM Friends"),
                                                database::RecordsetType::Snapshot);
    rename(QStringLiteral("Friends"), [](QDialog& d) { typeNewName(d, QStringLiteral("Pals")); });
    // Let go before the checks, so that they run on a database nobody is reading.
    reader.reset();
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    // The title is that of an error box, not the Rename List title of a refused name: the name
    // itself was accepted and the step after it failed.
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("RenameMailList()"));
    // The table, the properties row and the profile must all still carry the old name. A rename
    // that moved just some of them would split the list.
    EXPECT_TRUE(state_->dbs.ListDb->tableExists(QStringLiteral("Friends")));
    database::ListProperties p;
    EXPECT_TRUE(database::GetProperties(state_->dbs, fakes_.ui, QStringLiteral("Friends"), p));
    EXPECT_EQ(config::GetSubscribeUser(state_->store, fakes_.ui, QStringLiteral("Friends")),
              QStringLiteral("joe"));
}

TEST_F(ListManagerTest, DeleteMailList) {
    openWithList(QStringLiteral("Friends"));

    // Nothing is selected after opening, so the button asks for a list instead of asking whether
    // to delete.
    click(QStringLiteral("cmdList(2)"));
    ASSERT_EQ(boxTexts(),
              QStringList{QStringLiteral("You must select a Mail List name before proceeding.")});

    fakes_.ui.clear();
    select(QStringLiteral("Friends"));
    // The answer has to be queued before the key is pressed, because the question comes up during
    // the key press.
    fakes_.ui.answers = {Answer::No};
    pressKey(lstAdmin(), Qt::Key_Delete);
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].text,
              QStringLiteral("All Email addresses in  \"Friends\"  will be lost if you continue.\n"
                             "Are you sure you want to delete this Mail List?"));
    EXPECT_EQ(fakes_.ui.boxes()[0].title, QStringLiteral("Delete List"));
    // The question makes no beep, unlike the warnings for refused names.
    EXPECT_EQ(fakes_.ui.beeps(), 0);
    EXPECT_EQ(lists(), QStringList{QStringLiteral("Friends")});

    // The last list goes: nothing left to select, no error.
    fakes_.ui.clear();
    select(QStringLiteral("Friends"));
    fakes_.ui.answers = {Answer::Yes};
    click(QStringLiteral("cmdList(2)"));
    // One box means that only the question was shown. On failure the texts are printed, joined by
    // a bar.
    EXPECT_EQ(boxTexts().size(), 1) << boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(lists().isEmpty());
    EXPECT_EQ(lstAdmin()->currentRow(), -1);
    // The profile and the properties row go with the table, so a later list of the same name does
    // not inherit them.
    EXPECT_FALSE(state_->store.sectionExists(QStringLiteral("Program/Subscribe/Friends")));
    EXPECT_EQ(
        state_->dbs.MainDb->scalar(QStringLiteral("SELECT count(*) FROM ListProperties")).toInt(),
        0);
    EXPECT_TRUE(children(kListRoot).isEmpty());
}

// Declining a delete leaves the selection where it was, so that asking
// again names the same list.
TEST_F(ListManagerTest, AfterNoTheSameListIsAskedAbout) {
    addList(QStringLiteral("Alpha"));
    addList(QStringLiteral("Beta"));
    openOnPage();
    // Takes the list's name from the latest box: section 1 is the part between the first and the
    // second quotation mark, so a question about "Beta" gives Beta. Without a box the result is
    // empty and the comparison fails.
    auto askedAbout = [&] {
        const auto boxes = fakes_.ui.boxes();
        return boxes.empty() ? QString() : boxes.back().text.section(u'"', 1, 1);
    };
    select(QStringLiteral("Beta"));
    // Pressed twice because the second press shows whether the first No moved the selection.
    for (int press = 1; press <= 2; ++press) {
        fakes_.ui.answers = {Answer::No};
        click(QStringLiteral("cmdList(2)"));
        EXPECT_EQ(askedAbout(), QStringLiteral("Beta")) << press;
        EXPECT_EQ(lstAdmin()->currentItem()->text(), QStringLiteral("Beta")) << press;
    }
    fakes_.ui.answers = {Answer::No};
    pressKey(lstAdmin(), Qt::Key_Delete);
    EXPECT_EQ(askedAbout(), QStringLiteral("Beta"));
    fakes_.ui.answers = {Answer::Yes};
    click(QStringLiteral("cmdList(2)"));
    EXPECT_EQ(lists(), QStringList{QStringLiteral("Alpha")});
    // After the delete the remaining list is selected, so the page is not left without a current
    // list.
    EXPECT_EQ(lstAdmin()->currentRow(), 0);
}

// A list a running broadcast reads is neither renamed nor deleted, whichever
// way the user asks; another list is, and so is this one once it is let go.
TEST_F(ListManagerTest, AListABroadcastReadsIsKeptFromRenameAndDelete) {
    addList(QStringLiteral("Clients"));
    openWithList(QStringLiteral("Friends"));
    // Held under another case than the list's own name. The hold still applies, and the message
    // shows the name as the list box has it.
    database::HoldList(state_->dbs, QStringLiteral("friends"), database::ListUse::Broadcast);
    const QString text = QStringLiteral(
        "A message is being sent to the Mail List  \"Friends\".\n"
        "Wait until the broadcast has ended, then try again.");
    const struct {
        const char* what;
        std::function<void()> gesture;
        const char* title;
    } cases[] = {
        {"Rename", [&] { click(QStringLiteral("cmdList(1)")); }, "Rename List"},
        {"a double click", [&] { doubleClickEntry(lstAdmin(), QStringLiteral("Friends")); },
         "Rename List"},
        {"Delete", [&] { click(QStringLiteral("cmdList(2)")); }, "Delete List"},
        {"the Delete key", [&] { pressKey(lstAdmin(), Qt::Key_Delete); }, "Delete List"},
    };
    // Counts the dialogs opened since the last clear(). It must stay at 0, as a held list has to
    // be refused before the Rename dialog appears.
    auto modals = [&] {
        return std::count_if(fakes_.ui.events.begin(), fakes_.ui.events.end(), [](const auto& e) {
            return e.kind == kestrom::test::UiEvent::Kind::Modal;
        });
    };
    for (const auto& c : cases) {
        fakes_.ui.clear();
        // With Yes at hand, a delete that asked its question anyway would go through and the list
        // would be missing below.
        fakes_.ui.answers = {Answer::Yes};
        select(QStringLiteral("Friends"));
        c.gesture();
        ASSERT_EQ(fakes_.ui.boxes().size(), 1u) << c.what;
        EXPECT_EQ(fakes_.ui.boxes()[0].title, QString::fromLatin1(c.title)) << c.what;
        EXPECT_EQ(fakes_.ui.boxes()[0].text, text) << c.what;
        EXPECT_EQ(modals(), 0) << c.what;
    }
    EXPECT_EQ(lists(), (QStringList{QStringLiteral("Clients"), QStringLiteral("Friends")}));

    fakes_.ui.clear();
    fakes_.ui.answers = {Answer::Yes};
    select(QStringLiteral("Clients"));
    click(QStringLiteral("cmdList(2)"));
    EXPECT_EQ(lists(), QStringList{QStringLiteral("Friends")});
    // Released for the same use it was held for. The rename that was refused above now succeeds.
    database::ReleaseList(state_->dbs, QStringLiteral("Friends"), database::ListUse::Broadcast);
    rename(QStringLiteral("Friends"), [](QDialog& d) { typeNewName(d, QStringLiteral("Pals")); });
    EXPECT_EQ(lists(), QStringList{QStringLiteral("Pals")});
}

// The recipients box follows a list the user renames or deletes, so a send
// never names a table that is gone.
TEST_F(ListManagerTest, TheRecipientsFollowRenamesAndDeletes) {
    addList(QStringLiteral("Friends"));
    addList(QStringLiteral("Family"));
    open();
    // A double click on a list in the tree adds it to the recipients. Sending becomes available
    // once there is also a text in the body.
    doubleClickNode(node(kListRoot, QStringLiteral("Friends")));
    doubleClickNode(node(kListRoot, QStringLiteral("Family")));
    type(body(), QStringLiteral("Hello"));
    ASSERT_TRUE(sendEnabled());
    showPage(2);

    rename(QStringLiteral("Friends"), [](QDialog& d) { typeNewName(d, QStringLiteral("Pals")); });
    // Pals takes the place Friends had, ahead of Family: the entry is renamed where it stands, not
    // removed and added again.
    EXPECT_EQ(entries(*recipients()),
              (QStringList{QStringLiteral("Pals"), QStringLiteral("Family")}));
    // A refused rename changes nothing.
    rename(QStringLiteral("Pals"), [](QDialog& d) {
        typeNewName(d, QStringLiteral("Family"));
        cancelRename(d);
    });
    EXPECT_EQ(entries(*recipients()),
              (QStringList{QStringLiteral("Pals"), QStringLiteral("Family")}));

    fakes_.ui.answers = {Answer::Yes};
    select(QStringLiteral("Family"));
    click(QStringLiteral("cmdList(2)"));
    EXPECT_EQ(entries(*recipients()), QStringList{QStringLiteral("Pals")});
    EXPECT_TRUE(sendEnabled());
    // Declined: the entry stays.
    fakes_.ui.answers = {Answer::No};
    select(QStringLiteral("Pals"));
    click(QStringLiteral("cmdList(2)"));
    EXPECT_EQ(entries(*recipients()), QStringList{QStringLiteral("Pals")});
    fakes_.ui.answers = {Answer::Yes};
    // No new select() is needed, as declining left Pals selected.
    click(QStringLiteral("cmdList(2)"));
    EXPECT_TRUE(entries(*recipients()).isEmpty());
    // The body still has its text, so it is the empty recipients box that turns sending off.
    EXPECT_FALSE(sendEnabled());
}

TEST_F(ListManagerTest, PropertiesDialog) {
    addList(QStringLiteral("Friends"));
    addList(QStringLiteral("Bare"));
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('a@b.com')"));
    // Set before the row is written, because the dialog is expected to show this date.
    fakes_.clock.date = QDate(2026, 12, 2);
    database::SetProperties(state_->dbs, fakes_.ui, fakes_.clock, QStringLiteral("Friends"));
    openOnPage();
    // The load gave Bare a row; a list can lose it while the program runs.
    state_->dbs.MainDb->execute(
        QStringLiteral("DELETE FROM ListProperties WHERE lp_name = 'Bare'"));

    QStringList shown;
    // Reads the five labels before the button closes the dialog. Clearing first keeps values of an
    // earlier dialog from passing as those of the next.
    auto capture = [&](QDialog& dialog) {
        shown.clear();
        for (int i = 0; i < 5; ++i) shown << Find<QLabel>(dialog, "lblProp", i)->text();
        Click(dialog, QStringLiteral("cmdProps"));
        return dialog.result();
    };
    fakes_.ui.modals.push_back(capture);
    select(QStringLiteral("Friends"));
    trigger("mnuTools(3)");
    // Stops here if the dialog never opened, as the indexing below needs five entries.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[0], QStringLiteral(" Friends"));
    EXPECT_EQ(shown[1], QStringLiteral(" 1 "));
    // Only the day and the year are compared, with the day in two digits; the name of the month is
    // left out.
    EXPECT_TRUE(shown[2].endsWith(QStringLiteral(" 02, 2026")));
    EXPECT_EQ(shown[4], QStringLiteral(" 0 "));
    // The flag must be down again once the dialog has closed, and the focus must be back in the
    // list box.
    EXPECT_FALSE(state_->PropertiesDialogOpen);
    EXPECT_EQ(QApplication::focusWidget(), lstAdmin());

    // A list without a properties row shows empty values.
    fakes_.ui.modals.push_back(capture);
    select(QStringLiteral("Bare"));
    click(toolButton(10));
    // Five empty strings: the labels are blank, not filled with zeros or with the values of
    // Friends shown before.
    EXPECT_EQ(shown, QStringList(5, QString()));
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

// Long names and the dialogs' texts are shown whole: each dialog is as
// large as its text needs.
TEST_F(ListManagerTest, DialogsSizeToTheirTexts) {
    // 40 letters is the longest name a list keeps, as the cut in NewMailList shows, and W is a
    // wide letter, so this is a demanding case for the width.
    const QString name = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    ASSERT_EQ(name.size(), 40);
    addList(name);
    database::SetProperties(state_->dbs, fakes_.ui, fakes_.clock, name);
    openOnPage();
    // The dialog is shown first so that its layout has been applied. The label must be at least as
    // wide as its text asks for and lie wholly inside the dialog.
    auto whole = [](QDialog& d, QLabel* label) {
        d.show();
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        EXPECT_TRUE(d.rect().contains(label->geometry())) << label->objectName().toStdString();
    };
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        QLabel* value = Find<QLabel>(dialog, "lblProp", 0);
        EXPECT_EQ(value->text(), u' ' + name);
        whole(dialog, value);
        // No button was pressed, so the callback supplies the result itself.
        return 1;
    });
    select(name);
    trigger("mnuTools(3)");

    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        QLabel* label = Find<QLabel>(dialog, QStringLiteral("lblNewList"));
        whole(dialog, label);
        // One line: the whole text, "OK" included, fits the label's width.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width());
        // Ends the dialog as rejected, so no list is created.
        return 0;
    });
    trigger("mnuFile(0)");
    rename(name, [&](QDialog& d) {
        whole(d, Find<QLabel>(d, QStringLiteral("lblRename")));
        cancelRename(d);
    });
}

// "&Import remove requests" opens its dialog, which opens the download; a
// download without an incoming server says so.
TEST_F(ListManagerTest, ImportRemoveRequestsOpensItsDialogAndTheDownload) {
    frmMain& w = openOnPage();
    QStringList shown;
    // The callbacks are used in the order they are queued. The click in this one opens the
    // download, so the second callback runs while this one is still waiting for the click to
    // return.
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        shown << dialog.objectName();
        Click(dialog, Indexed("cmdRemove", 0));
        return dialog.result();
    });
    fakes_.ui.modals.push_back([&](QDialog& download) {
        shown << download.objectName();
        // The message comes while events are processed after the window has opened, so the
        // callback waits for it before it lets the window close.
        EXPECT_TRUE(kestrom::test::WaitUntil([&] { return !fakes_.ui.boxes().empty(); }));
        return download.result();
    });
    click(QStringLiteral("cmdData(2)"));
    EXPECT_EQ(shown,
              QStringList({QStringLiteral("frmRemoveList"), QStringLiteral("frmPopImport")}));
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].text,
              QStringLiteral("You must enter a valid POP3 mail server name on the\nOptions Screen "
                             "before you can use this feature."));
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
}

// "Import bounces" opens the download window on the bounce mailbox; without
// one it says so.
TEST_F(ListManagerTest, ImportBouncesOpensTheDownload) {
    frmMain& w = openOnPage();
    QStringList shown;
    fakes_.ui.modals.push_back([&](QDialog& download) {
        shown << download.objectName();
        // As with the remove requests, the box has to arrive before the callback returns.
        EXPECT_TRUE(kestrom::test::WaitUntil([&] { return !fakes_.ui.boxes().empty(); }));
        return download.result();
    });
    click(QStringLiteral("cmdImportBounces"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmPopImport")});
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].text,
              QStringLiteral("You must enter a bounce mailbox on the Options\nScreen before you "
                             "can use this feature."));
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
}

TEST_F(ListManagerTest, AddressToolMessages) {
    addList(QStringLiteral("Friends"));
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('joe@example.com')"));
    frmMain& w = openOnPage();
    auto* address = find<QLineEdit>(QStringLiteral("txtAdTool"));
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
        erase(address);
        type(address, QString::fromLatin1(c.typed));
        click(find<QRadioButton>(QStringLiteral("optAdTool(%1)").arg(c.selectedList ? 1 : 0)));
        // An entry can be current without being selected, so both are checked. The deselecting
        // click toggles, and on an unselected entry it would do the opposite.
        if (lstAdmin()->currentItem() != nullptr && lstAdmin()->currentItem()->isSelected()) {
            deselect(QStringLiteral("Friends"));
        }
        if (c.select) select(QStringLiteral("Friends"));
        runAddressTool(c.button);
        ASSERT_EQ(fakes_.ui.boxes().size(), 1u) << c.what;
        EXPECT_EQ(fakes_.ui.boxes()[0].text, QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(fakes_.ui.boxes()[0].title, QString::fromLatin1(c.title)) << c.what;
        // Each outcome beeps once, a completed update as well as a refusal.
        EXPECT_EQ(fakes_.ui.beeps(), 1) << c.what;
        EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default) << c.what;
    }
    EXPECT_EQ(state_->dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Friends")).toInt(),
              1);
    EXPECT_EQ(state_->dbs.MainDb->scalar(QStringLiteral("SELECT Removes FROM Remove")).toString(),
              QStringLiteral("ann@example.com"));
}

// Closing the window while the Address Tool's run goes on ends the run
// first: nothing more is written, nothing is said.
TEST_F(ListManagerTest, ClosingTheWindowEndsAnAddressToolRun) {
    // Several lists give the run enough to do that it has not ended when the click returns.
    for (int i = 0; i < 5; ++i) addList(QStringLiteral("List%1").arg(i));
    openOnPage();
    type(find<QLineEdit>(QStringLiteral("txtAdTool")), QStringLiteral("ann@example.com"));
    click(QStringLiteral("cmdAdTool(0)"));
    // A disabled page shows that the run is still going on; without this the test could close the
    // window after the run and prove nothing.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("vsTabFace(2)"))->isEnabled());
    trigger("mnuFile(8)");
    EXPECT_FALSE(main_->isVisible());
    EXPECT_EQ(state_->dbs.ListDb, nullptr);
    // Events left over from the run are delivered now, with the databases already closed. None of
    // them may touch a database or show a box.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_FALSE(state_->dbs.workspace.inBatch());
    // Closing the window closed the databases, so they are opened again to count what was written.
    ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
    // Not one list has the address, so the part of the run that came before the close left nothing
    // behind either.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(state_->dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM List%1").arg(i))
                      .toInt(),
                  0)
            << i;
    }
}

// While the Address Tool updates the lists the page takes no input; it is
// enabled again afterwards, with the focus where it was.
TEST_F(ListManagerTest, TheListManagerPageIsDisabledWhileTheAddressToolRuns) {
    addList(QStringLiteral("Friends"));
    addList(QStringLiteral("Family"));
    openOnPage();
    auto* page = find<QWidget>(QStringLiteral("vsTabFace(2)"));
    // A properties row that cannot be written makes each list's update show
    // a box in the middle of the run.
    state_->dbs.MainDb->execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ListProperties "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::vector<bool> enabledAtBox;
    // Notes the state of the page at the moment a box appears, which could not be found out after
    // the run.
    fakes_.ui.onEvent = [&](const kestrom::test::UiEvent& e) {
        if (e.kind == kestrom::test::UiEvent::Kind::Box) enabledAtBox.push_back(page->isEnabled());
    };
    // Both buttons, adding and then removing, must keep the page disabled. In this loop the number
    // hides the fixture's button().
    for (int button : {0, 1}) {
        enabledAtBox.clear();
        auto* address = find<QLineEdit>(QStringLiteral("txtAdTool"));
        erase(address);
        type(address, QStringLiteral("ann@example.com"));
        runAddressTool(button);
        // Two lists' failures during the run, then the result after it.
        ASSERT_GE(enabledAtBox.size(), 3u) << button;
        EXPECT_FALSE(enabledAtBox[0]) << button;
        EXPECT_FALSE(enabledAtBox[1]) << button;
        // The last box reports the result, and by then the page must take input again.
        EXPECT_TRUE(enabledAtBox.back()) << button;
        EXPECT_TRUE(page->isEnabled());
    }
    // The callback refers to local variables of this test, so it is taken out before they go.
    fakes_.ui.onEvent = nullptr;
    EXPECT_EQ(fakes_.ui.boxes().back().text, QStringLiteral("List update completed successfully"));
    // The loop ended with button 1, so the focus belongs there: disabling the page took it away
    // and the end of the run gave it back.
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("cmdAdTool(1)")));
}

}  // namespace
}  // namespace kestrom::shell::test
