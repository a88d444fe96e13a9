// The Mail List Import Wizard from the main window: Tools 0 and toolbar
// button 7 open one wizard, an import ends in the main window's lists, and
// a list the wizard holds open is kept from being renamed, deleted or
// closed under it.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include "import/import_wizard.h"
#include "shell/tree_nodes.h"
#include "tests/shell/commands_fixture.h"
#include "tests/support/controls.h"
#include "tests/support/event_loop.h"

namespace kestrom::shell::test {
namespace {

using kestrom::test::Find;
using kestrom::test::WaitUntil;

class WizardCommandsTest : public CommandsTest {
protected:
    import::frmImport& wizard() { import::frmImport* open = launcher_->wizard();
    EXPECT_NE(open, nullptr);
    return *open;
} void next() {
    Click(wizard(), Indexed("cmdWiz", 1));
}
int page() { return Find<QStackedWidget>(wizard(), QStringLiteral("vstImport"))->currentIndex(); }
// Clicks an option button on its round mark.
static void choose(QRadioButton* option) {
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}
// From the welcome page to the results page of a text import into the
// new list, or into the existing one when newList is empty.
void walkToResults(const QString& file, const QString& newList, const QString& existing) {
    next();
    choose(Find<QRadioButton>(wizard(), "optImportType", import::kTextFile));
    next();
    ASSERT_EQ(page(), import::kTextFilePage);
    type(Find<QLineEdit>(wizard(), QStringLiteral("txtImpFile")), file);
    next();
    ASSERT_EQ(page(), import::kTargetPage);
    if (newList.isEmpty()) {
        choose(Find<QRadioButton>(wizard(), "optTarget", 1));
        clickEntry(Find<QListWidget>(wizard(), "lstImport", 1), existing);
    } else {
        type(Find<QLineEdit>(wizard(), QStringLiteral("txtTarget")), newList);
    }
    next();
    ASSERT_EQ(page(), import::kResultsPage);
}
void closeWizard() {
    Click(wizard(), Indexed("cmdWiz", 2));
    ASSERT_TRUE(WaitUntil([this] { return launcher_->wizard() == nullptr; }));
}
};  // namespace

TEST_F(WizardCommandsTest, ToolsAndTheToolbarOpenOneWizardAndItsImportEndsInTheLists) {
    const QString file = writeFile(
        QStringLiteral("Members.txt"),
        "Ann Example <ann@example.net>\nbob@example.net\nno address here\ncy@example.net\n");
    frmMain& w = openWired();
    trigger("mnuTools(0)");
    ASSERT_NE(launcher_->wizard(), nullptr);
    import::frmImport* first = launcher_->wizard();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);

    // The main window comes to the front; the toolbar button brings the
    // same wizard forward instead of opening a second.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    click(toolButton(7));
    EXPECT_EQ(launcher_->wizard(), first);
    EXPECT_EQ(w.findChildren<import::frmImport*>().size(), 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(first));

    walkToResults(file, QStringLiteral("Members"), {});
    next();  // runs the import
    ASSERT_TRUE(WaitUntil([&] {
        return Find<QPushButton>(wizard(), "cmdWiz", 1)->text() == QStringLiteral("&Done");
    }));
    EXPECT_EQ(Find<QLabel>(wizard(), "lblResults", 7)->text(), QStringLiteral("3"));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();

    EXPECT_TRUE(children(kListRoot).contains(QStringLiteral("Members")));
    EXPECT_TRUE(entries(*lstAdmin()).contains(QStringLiteral("Members")));
    EXPECT_EQ(addresses(QStringLiteral("Members")),
              QStringList({QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net"),
                           QStringLiteral("cy@example.net")}));
    EXPECT_EQ(property(QStringLiteral("Members"), "lp_count").toInt(), 3);
    EXPECT_FALSE(database::AnyListHeld(state_->dbs));

    next();  // "&Done"
    ASSERT_TRUE(WaitUntil([this] { return launcher_->wizard() == nullptr; }));
    // A fresh wizard opens after that one.
    trigger("mnuTools(0)");
    EXPECT_NE(launcher_->wizard(), nullptr);
    EXPECT_NE(launcher_->wizard(), first);
}

// While the wizard holds a list open for its import, that list is neither
// renamed nor deleted and the Database Tool does not run; other lists are
// handled as ever, and everything works again once the wizard lets go.
TEST_F(WizardCommandsTest, AListHeldByTheWizardIsKeptFromRenameDeleteAndTheDatabaseTool) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
    makeList(QStringLiteral("Clients"), {QStringLiteral("bob@example.net")});
    const QString file = writeFile(QStringLiteral("Members.txt"), "cy@example.net\n");
    openWired();
    trigger("mnuTools(0)");
    walkToResults(file, {}, QStringLiteral("Friends"));
    ASSERT_TRUE(database::IsListHeld(state_->dbs, QStringLiteral("Friends")));
    main_->activateWindow();
    showPage(2);

    const QString heldText = QStringLiteral(
        "The Mail List  \"Friends\"  is open in the Mail List Import Wizard.\n"
        "Finish the import or close the wizard, then try again.");
    const QString toolText = QStringLiteral(
        "A Mail List is open in the Mail List Import Wizard.\n"
        "Finish the import or close the wizard, then try again.");
    const struct {
        const char* button;
        const char* list;  // selected in lstAdmin first, unless empty
        QString box;       // "title|text" of the refusal, or of the question asked
        const char* modal;
    } cases[] = {
        {"cmdList(1)", "Friends", QStringLiteral("Rename List|") + heldText, nullptr},
        {"cmdList(2)", "Friends", QStringLiteral("Delete List|") + heldText, nullptr},
        {"cmdData(0)", "", QStringLiteral("Database Tool|") + toolText, nullptr},
        {"cmdData(1)", "", QStringLiteral("Database Tool|") + toolText, nullptr},
        {"cmdData(3)", "", QStringLiteral("Process Remove Requests|") + toolText, nullptr},
        // Another list is not held.
        {"cmdList(1)", "Clients", {}, "frmRename"},
        {"cmdList(2)", "Clients",
         QStringLiteral("Delete List|All Email addresses in  \"Clients\"  will be lost if you "
                        "continue.\nAre you sure you want to delete this Mail List?"),
         nullptr},
    };
    for (const auto& c : cases) {
        fakes_.ui.clear();
        modalsShown_.clear();
        fakes_.ui.answers = {Answer::No};
        if (*c.list != '\0') clickEntry(lstAdmin(), QString::fromLatin1(c.list));
        click(QString::fromLatin1(c.button));
        const std::string what = std::string(c.button) + " " + c.list;
        EXPECT_EQ(boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box}) << what;
        EXPECT_EQ(modalsShown_, c.modal ? QStringList{QString::fromLatin1(c.modal)} : QStringList())
            << what;
        EXPECT_EQ(fakes_.ui.lastPointer(main_.get()), Pointer::Default) << what;
    }
    EXPECT_EQ(entries(*lstAdmin()),
              QStringList({QStringLiteral("Clients"), QStringLiteral("Friends")}));
    EXPECT_EQ(addresses(QStringLiteral("Friends")), QStringList{QStringLiteral("ann@example.net")});

    closeWizard();
    EXPECT_FALSE(database::AnyListHeld(state_->dbs));
    fakes_.ui.clear();
    modalsShown_.clear();
    click(QStringLiteral("cmdData(0)"));
    clickEntry(lstAdmin(), QStringLiteral("Friends"));
    click(QStringLiteral("cmdList(1)"));
    EXPECT_EQ(modalsShown_,
              QStringList({QStringLiteral("frmDBTool"), QStringLiteral("frmRename")}));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

// Closing the main window with the wizard open closes the wizard first:
// the list it made gets its properties while the databases are open.
TEST_F(WizardCommandsTest, ClosingTheMainWindowClosesTheWizardFirst) {
    const QString file = writeFile(QStringLiteral("Members.txt"), "cy@example.net\n");
    openWired();
    trigger("mnuTools(0)");
    walkToResults(file, QStringLiteral("Fresh"), {});
    ASSERT_TRUE(database::IsListHeld(state_->dbs, QStringLiteral("Fresh")));
    // Quitting asks first; No keeps the window and the wizard.
    const QString question = QStringLiteral(
        "Kestrom|A Mail List is open in the Mail List Import Wizard. If you quit now, the import "
        "ends; the addresses imported so far stay in the list.\nDo you want to quit Kestrom?");
    fakes_.ui.answers = {Answer::No};
    trigger("mnuFile(8)");
    EXPECT_EQ(boxes(), QStringList{question});
    EXPECT_TRUE(main_->isVisible());
    EXPECT_TRUE(database::IsListHeld(state_->dbs, QStringLiteral("Fresh")));
    fakes_.ui.clear();
    fakes_.ui.answers = {Answer::Yes};
    trigger("mnuFile(8)");
    EXPECT_FALSE(main_->isVisible());
    ASSERT_TRUE(WaitUntil([this] { return launcher_->wizard() == nullptr; }));
    EXPECT_FALSE(database::AnyListHeld(state_->dbs));
    EXPECT_EQ(state_->dbs.ListDb, nullptr);
    EXPECT_EQ(boxes(), QStringList{question});
    ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
    EXPECT_EQ(property(QStringLiteral("Fresh"), "lp_count").toInt(), 0);
    EXPECT_EQ(property(QStringLiteral("Fresh"), "lp_name").toString(), QStringLiteral("Fresh"));
}

}  // namespace kestrom::shell::test
}  // namespace kestrom::shell::test
