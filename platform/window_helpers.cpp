#include "platform/window_helpers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace kestrom {

QString Indexed(const char* name, int index) {
    return QString::fromLatin1(name) + u'(' + QString::number(index) + u')';
}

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
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect s = screen->geometry();
    window.move(s.left() + (s.width() - window.width()) / 2,
                s.top() + (s.height() - window.height()) / 2);
}

namespace {
class SelectAllFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            QTimer::singleShot(0, static_cast<QLineEdit*>(watched), &QLineEdit::selectAll);
        }
        return false;
    }
};
}  // namespace

void SelectAllOnFocus(QLineEdit& box) { box.installEventFilter(new SelectAllFilter(&box)); }

void SetProgressValue(QProgressBar& bar, int value) {
    bar.setValue(std::clamp(value, bar.minimum(), bar.maximum()));
}

void SetInputLook(QWidget& control, bool enabled) {
    control.setEnabled(enabled);
    QPalette look = control.palette();
    look.setColor(QPalette::Base,
                  enabled ? QColor(Qt::white) : control.palette().color(QPalette::Button));
    control.setPalette(look);
}

}  // namespace kestrom
