/*
 * Turns pointer events on a frame into signals that carry the button's index, so one receiver can
 * serve a whole row of buttons. It keeps no pressed or hovered state; the receiver has to track
 * that.
 */
#include "shell/toolbar_button.h"

#include <QMouseEvent>

namespace kestrom::shell {

ToolbarButton::ToolbarButton(int index, QWidget* parent) : QFrame(parent), index_(index) {
    setFocusPolicy(Qt::NoFocus);
}

void ToolbarButton::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    Q_EMIT hovered(index_);
}

void ToolbarButton::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    Q_EMIT left(index_);
}

void ToolbarButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT pressed(index_);
}

void ToolbarButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Qt keeps sending the mouse to the widget that was pressed, so the release arrives even
        // when the pointer has left it. The position is relative to the button, and inside is
        // false after such a drag.
        Q_EMIT released(index_, rect().contains(event->position().toPoint()));
    }
}

}  // namespace kestrom::shell
