#include "platform/window_helpers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace kestrom {

QString Indexed(QStringView name, int index) {
    return name.toString() + u'(' + QString::number(index) + u')';
}

QString SelectedText(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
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

void FitToContents(QWidget& window, int leastWidth, int leastHeight) {
    QLayout* layout = window.layout();
    if (layout == nullptr) {
        window.setFixedSize(leastWidth, leastHeight);
        return;
    }
    layout->activate();
    const int width = std::max(leastWidth, layout->sizeHint().width());
    const int height =
        std::max(leastHeight, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                          : layout->sizeHint().height());
    window.setFixedSize(width, height);
}

namespace {
const QScreen* ScreenOf(const QWidget& window) {
    return window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
}
}  // namespace

// The room the desktop leaves beside its panels; the window's frame counts.
void CentreOnScreen(QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QSize outer = window.frameGeometry().size();
    window.move(room.left() + std::max(0, (room.width() - outer.width()) / 2),
                room.top() + std::max(0, (room.height() - outer.height()) / 2));
}

void FitOnScreen(QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr) return;
    // The window system's frame is known only once the window shows: a
    // title bar and a border are kept free for it.
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize room = screen->availableGeometry().size() - QSize(2 * border, title + 2 * border);
    window.resize(window.size().expandedTo(window.minimumSizeHint()).boundedTo(room));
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

void SetInputLook(QWidget& control, bool enabled) { control.setEnabled(enabled); }

}  // namespace kestrom
