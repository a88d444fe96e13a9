#include "platform/window_helpers.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrom::test {
namespace {

// A window centred over a smaller owner in the screen's top left corner (the
// main window before it is placed) keeps its title bar on the screen.
TEST(WindowHelpers, CentreOverKeepsTheWindowOnTheScreen) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QPoint owner;
        QSize window;
    } cases[] = {
        {room.topLeft(), {room.width() / 2, room.height() / 2}},
        {room.topLeft() + QPoint(0, 50), {room.width() / 2, room.height() / 2}},
        {room.center(), {120, 80}},
    };
    for (const auto& c : cases) {
        QWidget owner;
        owner.setGeometry(QRect(c.owner, QSize(100, 100)));
        QWidget window;
        window.resize(c.window);
        CentreOver(window, &owner);
        EXPECT_TRUE(room.contains(QRect(window.pos(), c.window)))
            << c.owner.x() << "," << c.owner.y();
    }
    // Where it fits, it is centred over its owner.
    QWidget owner;
    owner.setGeometry(QRect(room.center() - QPoint(200, 150), QSize(400, 300)));
    QWidget window;
    window.resize(100, 50);
    CentreOver(window, &owner);
    EXPECT_EQ(window.geometry().center(), owner.frameGeometry().center());
}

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
