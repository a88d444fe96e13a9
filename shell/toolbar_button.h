#pragma once

#include <QFrame>

namespace kestrom::shell {

// One button of the main window's toolbar strip: a frame that carries the
// button's three pictures and reports the pointer's moves and presses.
class ToolbarButton : public QFrame {
    Q_OBJECT

public:
    ToolbarButton(int index, QWidget* parent);
    int index() const { return index_; }

Q_SIGNALS:
    void hovered(int index);
    void left(int index);
    void pressed(int index);
    void released(int index, bool inside);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int index_;
};

}  // namespace kestrom::shell
