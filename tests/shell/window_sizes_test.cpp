// Every window opens whole on the screen's available room at the scale
// factor the suite runs this at (1 and 2, on a 1920x1080 screen).
#include <QApplication>
#include <QScreen>

#include "tests/shell/desktop_windows.h"

namespace kestrom::shell::test {
namespace {

using WindowSizesTest = DesktopTest;

std::string Shown(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

void ExpectWhollyOnScreen(const QWidget& window) {
    const QRect room = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(room.contains(frame))
        << window.objectName().toStdString() << ": frame " << Shown(frame) << " on " << Shown(room)
        << " at a scale of " << window.devicePixelRatio();
}

TEST_F(WindowSizesTest, EveryWindowOpensWithinTheScreensAvailableRoom) {
    // The suite's screen, as the suite's runs set it up.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size() * screen->devicePixelRatio(), QSize(1920, 1080));
    open();
    ExpectWhollyOnScreen(*main_);
    for (const DesktopWindow& row : DesktopWindows()) {
        std::unique_ptr<QWidget> window = row.open(parts());
        ShowActive(*window);
        ExpectWhollyOnScreen(*window);
    }
}

}  // namespace
}  // namespace kestrom::shell::test
