/*
 * Drives the filter dialog of the data source import through its own controls and checks what it
 * shows, the clause it builds and the rows it keeps. Each test constructs the dialog with a field
 * list, the address field, remembered rows and a FakeUi, then calls Form_Load before touching a
 * box. The helpers look controls up by object name and send key and mouse events, so input takes
 * the same path as a user's. Results are read back from result(), clause() and rows(), while
 * FakeUi records the message boxes, beeps and pointer changes.
 */
#include "import/odbc_options_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/support/fakes.h"

namespace kestrom::import {
namespace {

using test::FakeUi;

const QStringList kFields = {QStringLiteral("email"), QStringLiteral("name"),
                             QStringLiteral("city")};

template <typename Widget>
Widget* Find(QWidget& dialog, const QString& name) {
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void. A missing control is therefore reported by name and null still goes back to
    // the caller.
    auto* w = dialog.findChild<Widget*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Builds the object name from a control name and a row, so "cboFields" with 2 looks for
// "cboFields(2)".
QComboBox* Box(QWidget& dialog, const char* name, int index) {
    return Find<QComboBox>(dialog, QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index));
}

QLineEdit* Value(QWidget& dialog, int index) {
    return Find<QLineEdit>(dialog, QStringLiteral("txtValue(%1)").arg(index));
}

// Types into an editable box as the user would: its text replaced.
void Type(QComboBox* box, const QString& text) {
    // Key clicks insert at the cursor, so without selecting and deleting first the new text would
    // mix with what the box already held. The delete also makes typing an empty string clear the
    // box.
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), text);
}

void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

void Click(QWidget& dialog, int button) {
    // Button 0 is Done and button 1 is Clear.
    QTest::mouseClick(Find<QPushButton>(dialog, QStringLiteral("cmdOpts(%1)").arg(button)),
                      Qt::LeftButton);
}

// Gives the drop-down entries in their order, so comparing the result checks the order too. Text
// typed into the box does not count as an entry.
QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i));
    return out;
}

TEST(frmOdbcOpts, LoadsTheListsAndTheRememberedRows) {
    FilterRows remembered;
    remembered[0] = {QStringLiteral("Or"), QStringLiteral("name"), QStringLiteral("Contains"),
                     QStringLiteral("abc")};
    // Neither the field nor the operator of this row is in the lists; both must still appear, as
    // free text in the editable boxes.
    remembered[1] = {QStringLiteral("And"), QStringLiteral("typed"), QStringLiteral("own text"),
                     QStringLiteral("v")};
    // Row 2 is left out on purpose, to show what a row with nothing remembered loads as.
    remembered[3] = {QStringLiteral("Or"), QStringLiteral("city"), QStringLiteral("Equals"),
                     QStringLiteral("Oslo")};
    FakeUi ui;
    frmOdbcOpts dialog(kFields, QStringLiteral("email"), remembered, ui);
    dialog.Form_Load();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Advanced options..."));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(Find<QGroupBox>(dialog, QStringLiteral("fraFilters"))->title(),
              QStringLiteral("Address Import Filters"));
    EXPECT_EQ(Find<QPushButton>(dialog, QStringLiteral("cmdOpts(0)"))->text(),
              QStringLiteral("&Done"));
    EXPECT_EQ(Find<QPushButton>(dialog, QStringLiteral("cmdOpts(1)"))->text(),
              QStringLiteral("&Clear"));
    // A connector box n joins row n to row n + 1, so four rows need only boxes 0 to 2.
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cboAndOr(3)")), nullptr);

    for (int r = 0; r < kFilterRows; ++r) {
        EXPECT_TRUE(Box(dialog, "cboFields", r)->isEditable());
        EXPECT_EQ(Items(Box(dialog, "cboFields", r)), kFields);
        EXPECT_EQ(Items(Box(dialog, "cboOps", r)), GetOperatorList());
        if (r < kFilterRows - 1) {
            EXPECT_EQ(Items(Box(dialog, "cboAndOr", r)),
                      (QStringList{QStringLiteral("And"), QStringLiteral("Or")}));
        }
    }
    // Columns are connector, field, operator and value. Row 2 shows the defaults, And and Equals
    // with empty texts. The first cell of row 3 is a filler that is not compared, as that row has
    // no connector box.
    const QString expected[4][4] = {
        {QStringLiteral("Or"), QStringLiteral("name"), QStringLiteral("Contains"),
         QStringLiteral("abc")},
        {QStringLiteral("And"), QStringLiteral("typed"), QStringLiteral("own text"),
         QStringLiteral("v")},
        {QStringLiteral("And"), QString(), QStringLiteral("Equals"), QString()},
        {QString(), QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("Oslo")},
    };
    for (int r = 0; r < kFilterRows; ++r) {
        if (r < kFilterRows - 1) {
            EXPECT_EQ(Box(dialog, "cboAndOr", r)->currentText(), expected[r][0]) << r;
        }
        EXPECT_EQ(Box(dialog, "cboFields", r)->currentText(), expected[r][1]) << r;
        EXPECT_EQ(Box(dialog, "cboOps", r)->currentText(), expected[r][2]) << r;
        EXPECT_EQ(Value(dialog, r)->text(), expected[r][3]) << r;
    }
    // Stops the test before front() is called on an empty list. Loading must set the hourglass
    // first and end with the default pointer.
    ASSERT_GE(ui.events.size(), 2u);
    EXPECT_EQ(ui.events.front().pointer, Pointer::Hourglass);
    EXPECT_EQ(ui.lastPointer(&dialog), Pointer::Default);
}

TEST(frmOdbcOpts, DoneBuildsTheClauseAndRemembersTheBoxes) {
    FakeUi ui;
    frmOdbcOpts dialog(kFields, QStringLiteral("email"), FilterRows{}, ui);
    dialog.Form_Load();
    // The blanks around the name must be gone from both the clause and the remembered row.
    Type(Box(dialog, "cboFields", 0), QStringLiteral(" name "));
    Type(Box(dialog, "cboOps", 0), QStringLiteral("Contains"));
    Type(Value(dialog, 0), QStringLiteral("O'Neil; --"));
    // Typed in lower case: the clause carries OR, while the remembered row keeps "or" as typed.
    Type(Box(dialog, "cboAndOr", 0), QStringLiteral("or"));
    Type(Box(dialog, "cboFields", 1), QStringLiteral("city"));
    Type(Box(dialog, "cboOps", 1), QStringLiteral("Not Equal"));
    Type(Value(dialog, 1), QStringLiteral("Oslo"));
    // Past the first empty row nothing counts, not even a connector no
    // statement could take; it is remembered cut to four characters.
    Type(Box(dialog, "cboAndOr", 2), QStringLiteral("Whatever"));
    Type(Box(dialog, "cboFields", 3), QStringLiteral("1=1"));
    Click(dialog, 0);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.boxes().empty());
    // Contains puts % on both ends of the value and Not Equal becomes <>. The quote in O'Neil is
    // doubled inside the SQL literal, and the semicolon and dashes stay part of it.
    EXPECT_EQ(dialog.clause().text,
              QStringLiteral("WHERE email IS NOT NULL AND name LIKE '%O''Neil; --%' OR city <> "
                             "'Oslo'"));
    // Rows 0 and 1 give a term each; the NOT NULL test on the address field is not one of them. A
    // term's value has the % signs but not the doubled quote, which belongs to the literal in the
    // text only.
    ASSERT_EQ(dialog.clause().terms.size(), 2u);
    EXPECT_EQ(dialog.clause().terms[0].value, QStringLiteral("%O'Neil; --%"));
    const FilterRows& rows = dialog.rows();
    EXPECT_TRUE(rows[0] == (FilterRow{QStringLiteral("or"), QStringLiteral("name"),
                                      QStringLiteral("Contains"), QStringLiteral("O'Neil; --")}));
    EXPECT_EQ(rows[1].field, QStringLiteral("city"));
    EXPECT_EQ(rows[2].connector, QStringLiteral("What"));
    EXPECT_EQ(rows[3].field, QStringLiteral("1=1"));
}

// Reading stops at the first row without a field, so a filled row 1 behind an empty row 0 adds
// nothing. Done still accepts and remembers what row 1 held.
TEST(frmOdbcOpts, AnEmptyFirstRowGivesNoClause) {
    FakeUi ui;
    frmOdbcOpts dialog(kFields, QStringLiteral("email"), FilterRows{}, ui);
    dialog.Form_Load();
    Type(Box(dialog, "cboFields", 1), QStringLiteral("city"));
    Type(Value(dialog, 1), QStringLiteral("Oslo"));
    Click(dialog, 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.clause().isEmpty());
    EXPECT_EQ(dialog.rows()[1].value, QStringLiteral("Oslo"));
}

TEST(frmOdbcOpts, RefusesWhatNoStatementCanTakeAndStaysOpen) {
    struct Case {
        const char* what;
        QString field0, connector0, field1;
    };
    // The connector case fills the fields of both rows, since a connector counts only when a row
    // follows it. The other two use a field name that is not in kFields, once in each row.
    const Case cases[] = {
        {"connector", QStringLiteral("name"), QStringLiteral("And 1=1 Or"), QStringLiteral("city")},
        {"field of row 0", QStringLiteral("name\"; DROP TABLE t; --"), QStringLiteral("And"), {}},
        {"field of row 1", QStringLiteral("name"), QStringLiteral("And"),
         QStringLiteral("nowhere")},
    };
    for (const Case& k : cases) {
        // A new FakeUi for each case keeps the counts of boxes and beeps below at one.
        FakeUi ui;
        FilterRows remembered;
        remembered[0].value = QStringLiteral("kept");
        frmOdbcOpts dialog(kFields, QStringLiteral("email"), remembered, ui);
        dialog.Form_Load();
        // A dialog that was never shown is not visible, so the checks that it stays open would
        // fail without this.
        dialog.show();
        Type(Box(dialog, "cboFields", 0), k.field0);
        Type(Box(dialog, "cboAndOr", 0), k.connector0);
        Type(Box(dialog, "cboFields", 1), k.field1);
        Click(dialog, 0);
        EXPECT_TRUE(dialog.isVisible()) << k.what;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << k.what;
        const auto boxes = ui.boxes();
        ASSERT_EQ(boxes.size(), 1u) << k.what;
        EXPECT_EQ(boxes[0].title, QStringLiteral("Advanced options..."));
        EXPECT_EQ(ui.beeps(), 1);
        EXPECT_EQ(dialog.rows()[0].value, QStringLiteral("kept")) << k.what;
        // Escape does not leave the dialog either: only Done does.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible()) << k.what;
    }
}

TEST(frmOdbcOpts, ClearEmptiesTheBoxesButNotWhatWasRemembered) {
    FilterRows remembered;
    // Every remembered cell differs from what Clear leaves behind, so a box or row it missed would
    // show.
    for (FilterRow& row : remembered) {
        row = {QStringLiteral("Or"), QStringLiteral("name"), QStringLiteral("Ends With"),
               QStringLiteral("x")};
    }
    FakeUi ui;
    frmOdbcOpts dialog(kFields, QStringLiteral("email"), remembered, ui);
    dialog.Form_Load();
    Click(dialog, 1);
    for (int r = 0; r < kFilterRows; ++r) {
        if (r < kFilterRows - 1) {
            EXPECT_EQ(Box(dialog, "cboAndOr", r)->currentText(), QStringLiteral("And"));
        }
        EXPECT_EQ(Box(dialog, "cboFields", r)->currentText(), QString());
        EXPECT_EQ(Box(dialog, "cboOps", r)->currentText(), QStringLiteral("Equals"));
        EXPECT_EQ(Value(dialog, r)->text(), QString());
    }
    // Clear touches the boxes only; rows() changes when Done is clicked, as the second click
    // shows.
    EXPECT_TRUE(dialog.rows() == remembered);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    Click(dialog, 0);
    // Row 3 has no connector box; its remembered connector stays.
    FilterRows cleared;
    cleared[3].connector = QStringLiteral("Or");
    EXPECT_TRUE(dialog.rows() == cleared);
    EXPECT_TRUE(dialog.clause().isEmpty());
}

}  // namespace
}  // namespace kestrom::import
