/*
 * Turns drags of tree nodes over a control into calls of a handler. Installing puts an event
 * filter on the widget that really receives the drags; the filter looks the dragged node up in the
 * tree by the text in the drag's data and checks which root it lies under. Enter and move events
 * just settle whether the node is accepted, and the drop itself runs the handler.
 */
#include "shell/drop_target.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>

#include "shell/tree_nodes.h"

namespace kestrom::shell {

DropTarget::DropTarget(QObject* parent, Kind kind, Handler onDrop, QTreeWidget* tree)
    : QObject(parent), kind_(kind), onDrop_(std::move(onDrop)), tree_(tree) {}

void DropTarget::install(QWidget* control, Kind kind, Handler onDrop, QTreeWidget* tree) {
    // Scroll areas get their drags on the viewport.
    QWidget* receiver = control;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) receiver = area->viewport();
    control->setAcceptDrops(true);
    receiver->setAcceptDrops(true);
    // The control owns the filter and deletes it with itself; the tree is just pointed to and must
    // outlive it.
    receiver->installEventFilter(new DropTarget(control, kind, std::move(onDrop), tree));
}

// The cast holds for enter and move events too, as Qt derives both from QDropEvent.
QTreeWidgetItem* DropTarget::nodeOf(const QEvent* event) const {
    const QMimeData* data = static_cast<const QDropEvent*>(event)->mimeData();
    if (data == nullptr || !data->hasFormat(QString::fromLatin1(kNodeMimeType))) return nullptr;
    return FindNode(*tree_, QString::fromUtf8(data->data(QString::fromLatin1(kNodeMimeType))));
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QObject::eventFilter(watched, event);
    }
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasFormat(QString::fromLatin1(kNodeMimeType))) {
        return QObject::eventFilter(watched, event);  // the control's own drops
    }
    QTreeWidgetItem* node = nodeOf(event);
    const bool taken = IsChildOf(node, kind_ == MailLists ? kListRoot : kMessageRoot);
    if (!taken) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(kind_ == MessagesNoDropLook ? Qt::LinkAction : Qt::CopyAction);
    // Plain accept() keeps the action set above; acceptProposedAction() would put the proposed one
    // back.
    drop->accept();
    if (type == QEvent::Drop) onDrop_(node);
    return true;
}

}  // namespace kestrom::shell
