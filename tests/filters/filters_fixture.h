/*
 * Sets up the Filters page over fresh database files and gives tests the clicks, typing and
 * queries they need around it. A test makes its lists, calls open, picks sources, conditions and a
 * target, and then calls go, which runs the progress window through a queued modal handler and
 * returns what it showed. The queries then read the result from the list and main databases. The
 * page helpers reach their controls through page_, so open has to come before them, while making
 * and querying lists needs just the databases.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "database/engine.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "filters/filter_condition.h"
#include "filters/filters_page.h"
#include "tests/filters/filter_window_driver.h"
#include "tests/support/controls.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/fakes.h"
#include "tests/support/mail_lists.h"

namespace kestrom::filters::test {

using kestrom::test::Find;
using kestrom::test::Indexed;

// What the progress window showed when its copy had run.
struct WindowSeen {
    // The defaults stand for a Go that showed no window; -1 cannot be mistaken for a bar still at
    // 0.
    bool shown = false;
    QString title;
    QString source, filtered, duplicates;
    int percent = -1;
};

// The Filters page over real database files in a temporary folder, with the
// fakes for the ports and a stand-in main window that refreshes the page's
// list boxes as the real one does.
class FiltersPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        dbs_ = std::make_unique<database::Databases>(folder_.path());
        // A fatal failure here keeps the test body from running on databases that did not open.
        ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
        link_ = std::make_unique<kestrom::test::FakeMainWindow>(*dbs_);
    }
    void TearDown() override {
        // The page was built on the link and the databases, and the link on the databases, so they
        // go in this order and the databases close last.
        page_.reset();
        link_.reset();
        database::CloseDatabases(*dbs_);
    }

    // A Mail List; the addresses in sent carry the broadcast's flag.
    void makeList(const QString& name, const QStringList& addresses, const QStringList& sent = {}) {
        kestrom::test::MakeMailList(*dbs_->ListDb, name, addresses, sent);
    }
    QStringList addresses(const QString& list) {
        return kestrom::test::ListAddresses(*dbs_->ListDb, list);
    }
    long sentCount(const QString& list) {
        // A table name cannot be bound as a parameter, so it is quoted into the text. The flag is
        // compared with 0 because a sent row can hold -1.
        return dbs_->ListDb
            ->scalar(QStringLiteral("SELECT count(*) FROM ") + database::QuoteIdentifier(list) +
                     QStringLiteral(" WHERE email_sent <> 0"))
            .toLongLong();
    }
    // lp_count of the list's properties row; -1 without one.
    long propertiesCount(const QString& list) {
        // This count is stored in the main database, apart from the list's own rows, so a test can
        // check that the two agree.
        const QVariant v = dbs_->MainDb->scalar(
            QStringLiteral("SELECT lp_count FROM ListProperties WHERE lp_name = ?1"), {list});
        return v.isNull() ? -1 : static_cast<long>(v.toLongLong());
    }
    QStringList tables() {
        QStringList out;
        for (const QString& t : dbs_->ListDb->tableNames()) {
            if (!database::IsSystemTable(t)) out << t;
        }
        return out;
    }

    FiltersPage& open() {
        page_ = std::make_unique<FiltersPage>(*dbs_, fakes_.ui, fakes_.clock, *link_);
        // Looks page_ up at each call, so after a second open it refreshes the new page.
        // References to the earlier page and its controls no longer hold then.
        link_->onResourceList = [this] { page_->RefreshFilterLists(); };
        page_->Prepare();
        page_->RefreshFilterLists();
        page_->show();
        page_->activateWindow();
        // Activation comes later than the request for it; waiting keeps steps that depend on focus
        // from starting early.
        EXPECT_TRUE(QTest::qWaitForWindowActive(page_.get()));
        return *page_;
    }

    template <class T>
    T* control(const QString& name) {
        return Find<T>(*page_, name);
    }
    // The clause the condition rows stand for, as their drop-downs read.
    QString where() {
        std::array<FilterRowText, kFilterRows> rows;
        for (int i = 0; i < kFilterRows; ++i) {
            FilterRowText& row = rows[static_cast<size_t>(i)];
            // Row 0 has no joining word before it, so its andOr stays empty.
            if (i > 0) row.andOr = control<QComboBox>(Indexed("cboAndOr", i))->currentText();
            row.op = control<QComboBox>(Indexed("cboOperator", i))->currentText();
            row.value = control<QComboBox>(Indexed("cboValue", i))->currentText();
        }
        FilterConditions conditions;
        // A true result ends the reading, and the caller gets an empty string in place of a
        // clause.
        if (ReadFilterRows(rows, conditions)) return {};
        return GetFilterWhere(conditions);
    }
    QListWidget* list(int i) { return control<QListWidget>(Indexed("lstFilter", i)); }
    // Clicked near its left end, where an option button has its circle.
    void clickButton(const QString& name) {
        QAbstractButton* button = control<QAbstractButton>(name);
        // At most 8 pixels in and half the height down: a button 200 wide is hit at x 8, one 10
        // wide at x 5.
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(std::min(8, button->width() / 2), button->height() / 2));
    }
    void clickEntry(QListWidget* box, const QString& text,
                    Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        const QList<QListWidgetItem*> items = box->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // An entry scrolled out of sight has its rectangle outside the viewport, where the click
        // would miss it.
        box->scrollToItem(items.front());
        QTest::mouseClick(box->viewport(), Qt::LeftButton, modifiers,
                          box->visualItemRect(items.front()).center());
    }
    void selectSources(const QStringList& names) {
        for (const QString& n : names) clickEntry(list(0), n);
    }
    void type(QComboBox* combo, const QString& text) {
        // The combo box must be editable, since lineEdit is null otherwise. Sending keys instead
        // of setting the text lets the box's own key handling run.
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), text);
    }
    // One condition row as typed; row 0 ignores andOr.
    void setRow(int row, const QString& andOr, const QString& op, const QString& value) {
        if (row > 0) type(control<QComboBox>(Indexed("cboAndOr", row)), andOr);
        type(control<QComboBox>(Indexed("cboOperator", row)), op);
        type(control<QComboBox>(Indexed("cboValue", row)), value);
    }
    void newTarget(const QString& name) {
        clickButton(QStringLiteral("optFilter(0)"));
        QLineEdit* box = control<QLineEdit>(QStringLiteral("txtFilter"));
        box->clear();
        QTest::keyClicks(box, name);
    }
    void currentTarget(const QString& name) {
        clickButton(QStringLiteral("optFilter(1)"));
        clickEntry(list(1), name, Qt::NoModifier);
    }

    // Clicks Go; the progress window, when one is shown, runs its copy as
    // its timer would.
    WindowSeen go() {
        WindowSeen seen;
        // Queued before the click that opens the window. The handler holds a reference to seen, so
        // it must not outlive this call.
        fakes_.ui.modals.push_back([&seen, this](QDialog& window) {
            seen.shown = true;
            seen.title = window.windowTitle();
            QTimer* timer = Find<QTimer>(window, QStringLiteral("tmrFilter"));
            // The timer must be armed at 500 ms, but RunFilterWindow fires its timeout at once
            // instead of waiting for it.
            EXPECT_TRUE(timer->isActive());
            EXPECT_EQ(timer->interval(), 500);
            EXPECT_EQ(fakes_.ui.lastPointer(&window), Pointer::Hourglass);
            const int result = RunFilterWindow(window);
            // Read after the run has ended and before the handler returns, while the window still
            // exists.
            seen.source = Find<QLabel>(window, "lblFilter", 2)->text();
            seen.filtered = Find<QLabel>(window, "lblFilter", 3)->text();
            seen.duplicates = Find<QLabel>(window, "lblFilter", 5)->text();
            seen.percent = Find<QProgressBar>(window, QStringLiteral("pbFilter"))->value();
            return result;
        });
        clickButton(QStringLiteral("cmdFilter(1)"));
        // With no window shown the handler is still queued; left there, it would meet the next
        // window and write to a seen that is gone.
        if (!seen.shown) fakes_.ui.modals.clear();
        return seen;
    }

    // Declared first and so destroyed last, after the databases whose files lie in it.
    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    kestrom::test::FakePorts fakes_;
    std::unique_ptr<kestrom::test::FakeMainWindow> link_;
    std::unique_ptr<FiltersPage> page_;
};

}  // namespace kestrom::filters::test
