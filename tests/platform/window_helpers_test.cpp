#include "platform/window_helpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrom::test {
namespace {

TEST(WindowHelpers, IndexedNamesAControlOfAnArray) {
    EXPECT_EQ(Indexed(u"cmdWiz", 1), QStringLiteral("cmdWiz(1)"));
    EXPECT_EQ(Indexed(u"txtSend", 12), QStringLiteral("txtSend(12)"));
}

// A window fitted to its contents is never smaller than asked for, and
// grows to show a long text whole.
TEST(WindowHelpers, FitToContents) {
    struct Case {
        QString text;
        bool wraps;
        int leastWidth;
    };
    const Case cases[] = {
        {QStringLiteral("short"), false, 300},
        {QString(120, u'W'), false, 300},
        {QStringLiteral("many words ").repeated(40), true, 300},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* label = new QLabel(c.text);
        label->setWordWrap(c.wraps);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(label);
        FitToContents(window, c.leastWidth, 100);
        window.show();
        EXPECT_GE(window.width(), c.leastWidth);
        EXPECT_GE(window.height(), 100);
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        if (!c.wraps) {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.text));
        }
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
}

}  // namespace
}  // namespace kestrom::test
