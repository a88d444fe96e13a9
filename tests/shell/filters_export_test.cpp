// The Filters page and the export wizard from the main window: a filter run
// on the page ends with its target in every list of the window, the page's
// list boxes drive List Properties as the List Manager's does, and Tools 1
// and toolbar button 8 open the export wizard.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "export/export_wizard.h"
#include "shell/tree_nodes.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/event_loop.h"

namespace kestrom::shell::test {
namespace {

using FiltersExportTest = MainWindowTest;

void Choose(QComboBox* combo, const char* item) {
    combo->setCurrentIndex(combo->findText(QString::fromLatin1(item)));
}

TEST_F(FiltersExportTest, AFilterRunOnThePageShowsItsTargetEverywhere) {
    addList(QStringLiteral("Club"));
    addList(QStringLiteral("Friends"));
    state_->dbs.ListDb->execute(QStringLiteral(
        "INSERT INTO Club (email_address) VALUES ('ann@chess.org'), ('bob@mail.com')"));
    state_->dbs.ListDb->execute(
        QStringLiteral("INSERT INTO Friends (email_address) VALUES ('dee@home.org')"));
    open();
    showPage(1);
    auto* sources = find<QListWidget>(QStringLiteral("lstFilter(0)"));
    clickEntry(sources, QStringLiteral("Club"));
    clickEntry(sources, QStringLiteral("Friends"), Qt::ControlModifier);
    Choose(find<QComboBox>(QStringLiteral("cboOperator(0)")), "is");
    Choose(find<QComboBox>(QStringLiteral("cboValue(0)")), "Organization (.org)");
    type(find<QLineEdit>(QStringLiteral("txtFilter")), QStringLiteral("Members"));
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        Fire(dialog, QStringLiteral("tmrFilter"));
        EXPECT_TRUE(kestrom::test::WaitUntil([&] { return dialog.result() == QDialog::Accepted; }));
        return dialog.result();
    });
    click(QStringLiteral("cmdFilter(1)"));

    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].text,
              QStringLiteral("Copied 2 unique addresses into Mail List:  MEMBERS"));
    EXPECT_TRUE(children(kListRoot).contains(QStringLiteral("Members")));
    EXPECT_TRUE(entries(*lstAdmin()).contains(QStringLiteral("Members")));
    EXPECT_TRUE(entries(*find<QListWidget>(QStringLiteral("lstFilter(1)")))
                    .contains(QStringLiteral("Members")));
}

// A click on a Mail List of the page makes it the current list and List
// Properties available; leaving the box for another control takes that back.
TEST_F(FiltersExportTest, ThePagesListBoxesDriveListProperties) {
    addList(QStringLiteral("Club"));
    open();
    showPage(1);
    QAction* properties = action("mnuTools(3)");
    EXPECT_FALSE(properties->isEnabled());
    clickEntry(find<QListWidget>(QStringLiteral("lstFilter(0)")), QStringLiteral("Club"));
    EXPECT_TRUE(properties->isEnabled());
    EXPECT_TRUE(toolButton(10)->isEnabled());
    EXPECT_EQ(state_->CurrentListName, QStringLiteral("Club"));

    // A double click opens the properties of the list.
    int shown = 0;
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        ++shown;
        return dialog.result();
    });
    doubleClickEntry(find<QListWidget>(QStringLiteral("lstFilter(0)")), QStringLiteral("Club"));
    EXPECT_EQ(shown, 1);

    find<QLineEdit>(QStringLiteral("txtFilter"))->setFocus();
    EXPECT_FALSE(properties->isEnabled());
}

TEST_F(FiltersExportTest, ToolsOneAndToolbarButtonEightOpenTheExportWizard) {
    frmMain& w = open();
    ASSERT_TRUE(action("mnuTools(1)")->isEnabled());
    ASSERT_TRUE(toolButton(8)->isEnabled());
    int wizards = 0;
    for (int i = 0; i < 2; ++i) {
        fakes_.ui.modals.push_back([&](QDialog& dialog) {
            if (qobject_cast<exports::frmExport*>(&dialog) != nullptr) ++wizards;
            EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Hourglass);
            return dialog.result();
        });
    }
    trigger("mnuTools(1)");
    click(toolButton(8));
    EXPECT_EQ(wizards, 2);
    EXPECT_EQ(fakes_.ui.lastPointer(&w), Pointer::Default);
}

}  // namespace
}  // namespace kestrom::shell::test
