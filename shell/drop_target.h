#pragma once

#include <QObject>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kestrom::shell {

// Lets a control take resource tree nodes dropped on it: Mail Lists or
// saved messages. MessagesNoDropLook takes messages while the pointer shows
// the no-drop picture.
class DropTarget : public QObject {
    Q_OBJECT

public:
    enum Kind { MailLists, Messages, MessagesNoDropLook };
    using Handler = std::function<void(QTreeWidgetItem* node)>;

    static void install(QWidget* control, Kind kind, Handler onDrop, QTreeWidget* tree);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DropTarget(QObject* parent, Kind kind, Handler onDrop, QTreeWidget* tree);
    QTreeWidgetItem* nodeOf(const QEvent* event) const;

    Kind kind_;
    Handler onDrop_;
    QTreeWidget* tree_;
};

}  // namespace kestrom::shell
