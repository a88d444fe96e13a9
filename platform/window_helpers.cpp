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

namespace {
// The window system's frame is known only once the window shows: room for
// a title bar and a border is kept for it until then.
QSize FrameAllowance(const QWidget& window) {
    if (window.isVisible()) return window.frameGeometry().size() - window.size();
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return {2 * border, title + 2 * border};
}
}  // namespace

void CentreOver(QWidget& window, const QWidget* owner) {
    if (owner == nullptr) {
        CentreOnScreen(window);
        return;
    }
    const QRect o = owner->frameGeometry();
    QPoint at(o.left() + (o.width() - window.width()) / 2,
              o.top() + (o.height() - window.height()) / 2);
    // Its title bar stays on the owner's screen, where it can be taken.
    const QScreen* screen = owner->screen();
    if (screen != nullptr) {
        const QRect room = screen->availableGeometry();
        at = {std::max(at.x(), room.left()), std::max(at.y(), room.top())};
    }
    window.move(at);
}

namespace {
// `width` wide, as tall as the layout needs there and never less than
// `leastHeight`; `plainHeight` when its height does not follow its width.
QSize WidthAndFit(const QLayout& layout, int width, int leastHeight, int plainHeight) {
    return {width,
            std::max(leastHeight,
                     layout.hasHeightForWidth() ? layout.totalHeightForWidth(width) : plainHeight)};
}

// The design's size, grown where the layout needs more.
QSize GrownSize(QWidget& window, int width, int height) {
    QLayout* layout = window.layout();
    if (layout == nullptr) return {width, height};
    layout->activate();
    const QSize least = layout->totalMinimumSize();
    return WidthAndFit(*layout, std::max(width, least.width()), height, least.height());
}
}  // namespace

void FitToContents(QWidget& window, int leastWidth, int leastHeight) {
    QLayout* layout = window.layout();
    if (layout == nullptr) {
        window.setFixedSize(leastWidth, leastHeight);
        return;
    }
    layout->activate();
    const QSize hint = layout->sizeHint();
    window.setFixedSize(
        WidthAndFit(*layout, std::max(leastWidth, hint.width()), leastHeight, hint.height()));
}

void FixSizeGrowing(QWidget& window, int width, int height) {
    window.setFixedSize(GrownSize(window, width, height));
}

void SizeGrowing(QWidget& window, int width, int height) {
    window.resize(GrownSize(window, width, height));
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
    const QSize outer = window.size() + FrameAllowance(window);
    window.move(room.left() + std::max(0, (room.width() - outer.width()) / 2),
                room.top() + std::max(0, (room.height() - outer.height()) / 2));
}

void FitOnScreen(QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    if (screen == nullptr) return;
    const QSize room = screen->availableGeometry().size() - FrameAllowance(window);
    // Only a window larger than the room changes: one that fits keeps its
    // size and grows later as its texts ask.
    if (window.width() <= room.width() && window.height() <= room.height()) return;
    window.resize(window.size().boundedTo(room));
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
