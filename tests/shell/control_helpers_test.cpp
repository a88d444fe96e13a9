/*
 * Checks how GetListFromList() carries entries between list boxes and text boxes, and what it
 * reports for a widget of another kind. The steps share their widgets, so each one starts from
 * what the step before left there.
 */
#include "shell/control_helpers.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "tests/support/fakes.h"

namespace kestrom::shell::test {
namespace {

QStringList Items(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
}

TEST(TextHelpers, GetListFromListBetweenListAndTextBoxes) {
    kestrom::test::FakeUi ui;
    QListWidget list;
    QListWidget otherList;
    QLineEdit line;
    QPlainTextEdit text;

    // Empty parts count as entries, also the one after the last comma, which makes four items.
    line.setText(QStringLiteral("a,,b,"));
    GetListFromList(ui, line, list);
    EXPECT_EQ(Items(list),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));

    list.clear();
    // Leading empty items leave no commas, and the separator is a bare comma: the blanks in "x, y
    // " belong to " y ".
    list.addItems({QString(), QString(), QStringLiteral("x"), QStringLiteral(" y ")});
    GetListFromList(ui, list, line);
    EXPECT_EQ(line.text(), QStringLiteral("x, y "));

    GetListFromList(ui, list, otherList);
    EXPECT_EQ(Items(otherList), Items(list));

    // An empty source must wipe the target, which still holds "x, y " here.
    list.clear();
    GetListFromList(ui, list, line);
    EXPECT_TRUE(line.text().isEmpty());
    line.clear();
    GetListFromList(ui, line, otherList);
    EXPECT_EQ(otherList.count(), 0);

    text.setPlainText(QStringLiteral("  /tmp/a b.txt  "));
    GetListFromList(ui, text, line);
    EXPECT_EQ(line.text(), QStringLiteral("/tmp/a b.txt"));
    // No box so far, so the one counted below comes from the plain QWidget.
    EXPECT_TRUE(ui.boxes().empty());

    QWidget notAControl;
    GetListFromList(ui, notAControl, line);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].title, QStringLiteral("GetListFromList()"));
}

}  // namespace
}  // namespace kestrom::shell::test
