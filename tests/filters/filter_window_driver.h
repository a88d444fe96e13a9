#pragma once

#include <QDialog>
#include <QTimer>

#include "tests/support/controls.h"
#include "tests/support/event_loop.h"

namespace kestrom::filters::test {

// Runs the filter's progress window as its timer does and lets its run go
// to the end; the window's result.
inline int RunFilterWindow(QDialog& window) {
    QTimer* timer = kestrom::test::Find<QTimer>(window, QStringLiteral("tmrFilter"));
    bool ended = false;
    QObject watcher;
    QObject::connect(&window, &QDialog::finished, &watcher, [&] { ended = true; });
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_TRUE(kestrom::test::WaitUntil([&] { return ended; }));
    return window.result();
}

}  // namespace kestrom::filters::test
