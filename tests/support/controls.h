#pragma once

// Tests reach a window's controls and commands by their design names, as a
// user reaches them by sight: never through the window's members.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace kestrom::test {

// The name of an element of a control array: "cmdWiz(1)".
inline QString Indexed(const char* array, int index) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(array)).arg(index);
}

// The child of that name and type; a failure of the test when there is none.
template <class T>
T* Find(const QObject& root, const QString& name) {
    T* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}
template <class T>
T* Find(const QObject& root, const char* array, int index) {
    return Find<T>(root, Indexed(array, index));
}

// A left click near the button's left end, where an option button or a
// check box has its mark.
inline void Click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(8, button->width() / 2), button->height() / 2));
}
inline void Click(const QObject& root, const QString& name) {
    Click(Find<QAbstractButton>(root, name));
}

// Runs a command as its menu item or toolbar button would; false when the
// command is off.
inline bool Trigger(const QObject& root, const QString& name) {
    QAction* action = Find<QAction>(root, name);
    if (action == nullptr || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

// Fires the timer of that name once through its own timeout signal, as its
// interval ending would: tests drive timers, they do not wait for them.
inline void Fire(const QObject& root, const QString& name) {
    QTimer* timer = Find<QTimer>(root, name);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

}  // namespace kestrom::test
