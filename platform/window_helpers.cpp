#include "window_helpers.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kestrom {

void CentreOver(QWidget& window, const QWidget* owner) {
    if (owner == nullptr) {
        CentreOnScreen(window);
        return;
    }
    const QRect o = owner->frameGeometry();
    window.move(o.left() + (o.width() - window.width()) / 2,
                o.top() + (o.height() - window.height()) / 2);
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() != nullptr ? window.screen()
                                                       : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect s = screen->geometry();
    window.move(s.left() + (s.width() - window.width()) / 2,
                s.top() + (s.height() - window.height()) / 2);
}

void SetProgressValue(QProgressBar& bar, int value) {
    bar.setValue(std::clamp(value, bar.minimum(), bar.maximum()));
}

}  // namespace kestrom
