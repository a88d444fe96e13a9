/*
 * Fills the resource tree with mail lists and saved messages and turns clicks, keys and drags on
 * it into actions. BuildTree() reads both branches through GetResNodes() and puts each message
 * into MessageCache at the position given to its node, which messageChosen later hands on. Mouse
 * events arrive through an event filter on the tree's viewport, key and focus events through
 * filters on the widgets themselves, and a double click takes the same path as a drop. DragNode
 * points at a tree item, so it is reset before the tree is cleared.
 */
#include "shell/resource_tree.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTreeWidget>

#include "pictures/pictures.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "shell/app_state.h"
#include "shell/control_helpers.h"
#include "shell/drop_target.h"
#include "shell/message_store.h"
#include "shell/tree_nodes.h"

namespace kestrom::shell {

namespace {

// List boxes of Mail Lists sort their names without regard to case.
class NameItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Capitals come before small letters in a plain comparison, so Beta would precede alpha; here
    // alpha comes first. Names that differ only in case count as equal.
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// The children go in at once and the root is expanded and scrolled to
// once: a node at a time, the tree measures all of itself each time.
void AddChildren(QTreeWidget& tree, QTreeWidgetItem& root,
                 const QList<QTreeWidgetItem*>& children) {
    // Without children there is no last item to scroll to, as back() needs a list that is not
    // empty, and the root stays closed.
    if (children.isEmpty()) return;
    root.addChildren(children);
    root.setExpanded(true);
    tree.scrollToItem(children.back());
}

}  // namespace

ResourceTree::ResourceTree(AppState& state, Ui& ui, MainWindowLink& main, QTreeWidget& tree,
                           QListWidget& recipients, const std::array<QWidget*, 3>& txtSend,
                           QObject* parent)
    : QObject(parent), state_(state), ui_(ui), main_(main), tvResList(tree), lstMail(recipients) {
    connect(&tvResList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { tvResList_NodeClick(node); });
    connect(&tvResList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* node) { tvResList_DblClick(node); });
    connect(&tvResList, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { item->setIcon(0, icons_[2]); });
    connect(&tvResList, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { item->setIcon(0, icons_[1]); });
    connect(&lstMail, &QListWidget::itemDoubleClicked, this, [this] { lstMail_DblClick(); });
    // Keys and focus changes arrive at the tree itself but mouse events at its viewport, so both
    // need the filter.
    tvResList.installEventFilter(this);
    tvResList.viewport()->installEventFilter(this);
    lstMail.installEventFilter(this);
    DropTarget::install(
        &lstMail, DropTarget::MailLists, [this](QTreeWidgetItem* node) { lstMail_DragDrop(node); },
        &tvResList);
    for (int i = 0; i < 3; ++i) {
        DropTarget::install(
            txtSend[i], i == 2 ? DropTarget::MessagesNoDropLook : DropTarget::Messages,
            [this, i](QTreeWidgetItem* node) { txtSend_DragDrop(i, node); }, &tvResList);
    }
}

// ---------------------------------------------------------------------------
// Building

void ResourceTree::BuildTree() {
    DragNode = nullptr;
    // The tree is not painted while it is half built; the guard turns painting on again however
    // the method ends.
    tvResList.setUpdatesEnabled(false);
    const auto updates = qScopeGuard([this] { tvResList.setUpdatesEnabled(true); });
    tvResList.clear();
    // Must come before GetMesgTree(), because it clears the whole tree and the other only appends
    // its root.
    GetMailListTree(tvResList);
    GetMesgTree(tvResList);
}

void ResourceTree::GetMailListTree(QListWidget& list) {
    const bool sorted = list.isSortingEnabled();
    list.setUpdatesEnabled(false);
    list.setSortingEnabled(false);
    // Sorted once, when the names are in.
    const auto restore = qScopeGuard([&] {
        // Turning sorting back on sorts the names at once. This also runs after a failure, so the
        // names read by then are shown, in order if the list was sorted before.
        list.setSortingEnabled(sorted);
        list.setUpdatesEnabled(true);
    });
    try {
        list.clear();
        if (GetResNum(state_.dbs, ui_, kMailLists) > 0) {
            RaiseIfFailed(GetResNodes(
                state_.dbs, ui_, kMailLists,
                [&list](int, const QString& name) { list.addItem(new NameItem(name)); }, {}));
        }
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("GetMailListTree()"));
    }
}

void ResourceTree::GetMailListTree(QTreeWidget& tree) {
    // clear() deletes the items, so a DragNode kept from before would point at freed memory.
    // Filling another tree leaves it alone.
    if (&tree == &tvResList) DragNode = nullptr;
    QList<QTreeWidgetItem*> children;
    QTreeWidgetItem* root = nullptr;
    // What was read before a failure is shown.
    const auto show = qScopeGuard([&] {
        if (root != nullptr) AddChildren(tree, *root, children);
    });
    try {
        tree.clear();
        root = AddRoot(tree, kListRoot, tr("MAIL LISTS"), icons_[1]);
        if (GetResNum(state_.dbs, ui_, kMailLists) > 0) {
            RaiseIfFailed(GetResNodes(state_.dbs, ui_, kMailLists,
                                      [&](int position, const QString& name) {
                                          // The first argument joins name and position, Friends2
                                          // for a table Friends at position 2; the visible text is
                                          // the trimmed name alone.
                                          children << MakeNode(name + QString::number(position),
                                                               Trim(name), icons_[4], position);
                                      },
                                      {}));
        }
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("GetMailListTree()"));
    }
}

// Appends the MESSAGES branch without clearing, so a second call on the same tree would add a
// second root.
void ResourceTree::GetMesgTree(QTreeWidget& tree) {
    QList<QTreeWidgetItem*> children;
    QTreeWidgetItem* root = nullptr;
    const auto show = qScopeGuard([&] {
        if (root != nullptr) AddChildren(tree, *root, children);
    });
    try {
        root = AddRoot(tree, kMessageRoot, tr("MESSAGES"), icons_[1]);
        if (GetResNum(state_.dbs, ui_, kMessages) > 0) {
            RaiseIfFailed(GetResNodes(
                state_.dbs, ui_, kMessages, {}, [&](int position, const MessageRecord& message) {
                    // Positions start at 1, so the first message grows an empty cache to size 2
                    // and entry 0 stays unused. Cache entry and node are made together with the
                    // same position, which is how a chosen node finds its message.
                    if (state_.MessageCache.size() <= static_cast<size_t>(position)) {
                        state_.MessageCache.resize(position + 1);
                    }
                    state_.MessageCache[position] = message;
                    children << MakeNode(QString::number(position) + message.name, message.name,
                                         icons_[3], position);
                }));
        }
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("GetMesgTree()"));
    }
}

// ---------------------------------------------------------------------------
// Gestures on the tree

bool ResourceTree::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == tvResList.viewport()) {
        if (type == QEvent::MouseButtonPress) {
            pressPosition_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            DragNode = tvResList.itemAt(pressPosition_);
            if (DragNode == nullptr) DragNode = tvResList.currentItem();
        } else if (type == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Roots have no parent and are not dragged. With a press at (10, 10) and the pointer
            // now at (16, 15) the distance is 6 + 5 = 11, which starts a drag if the threshold is
            // 10.
            if ((mouse->buttons() & Qt::LeftButton) && DragNode != nullptr &&
                DragNode->parent() != nullptr &&
                (mouse->position().toPoint() - pressPosition_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                startTreeDrag();
                // Swallowing the move keeps the tree from also treating it as a selection gesture.
                return true;
            }
        }
    } else if (watched == &tvResList) {
        if (type == QEvent::KeyRelease) {
            tvResList_KeyUp(static_cast<QKeyEvent*>(event)->key());
        } else if (type == QEvent::FocusOut &&
                   TakesSelectionAway(*static_cast<QFocusEvent*>(event))) {
            tvResList_LostFocus();
        }
    } else if (watched == &lstMail && type == QEvent::KeyRelease) {
        lstMail_KeyUp(static_cast<QKeyEvent*>(event)->key());
    }
    return QObject::eventFilter(watched, event);
}

void ResourceTree::startTreeDrag() {
    const bool message = IsChildOf(DragNode, kMessageRoot);
    if (!message && !IsChildOf(DragNode, kListRoot)) return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kNodeMimeType), NodeKey(DragNode).toUtf8());
    auto* drag = new QDrag(&tvResList);
    drag->setMimeData(mime);
    const QSize size(32, 32);
    const QPixmap picture = pictures::Pixmap(
        message ? QStringLiteral("drag-message") : QStringLiteral("drag-mail-list"), size);
    const QPixmap noDrop = pictures::Pixmap(QStringLiteral("no-drop"), size);
    drag->setDragCursor(picture, Qt::CopyAction);
    drag->setDragCursor(noDrop, Qt::LinkAction);
    drag->setDragCursor(noDrop, Qt::IgnoreAction);
    // Returns only when the drag is over. LinkAction is offered as well, so a target that answers
    // with it gets the no-drop picture.
    drag->exec(Qt::CopyAction | Qt::LinkAction);
}

// A list node becomes the current list and makes the tree the properties target; a message node
// withdraws that target by passing null. A node under neither root changes nothing.
void ResourceTree::tvResList_NodeClick(QTreeWidgetItem* Node) {
    if (IsChildOf(Node, kListRoot)) {
        state_.CurrentListName = Node->text(0);
        Q_EMIT listPropertiesTarget(&tvResList);
    } else if (IsChildOf(Node, kMessageRoot)) {
        Q_EMIT listPropertiesTarget(nullptr);
    }
}

void ResourceTree::tvResList_DblClick(QTreeWidgetItem* Node) {
    DragNode = Node;
    if (IsChildOf(Node, kListRoot)) {
        lstMail_DragDrop(Node);
    } else if (IsChildOf(Node, kMessageRoot)) {
        // The handler ignores the index, so the 1 for the body makes no difference to the result.
        txtSend_DragDrop(1, Node);
    }
}

void ResourceTree::tvResList_LostFocus() {
    // While the properties dialog is open its target stays set, although the focus has left the
    // tree.
    if (state_.PropertiesDialogOpen) return;
    Q_EMIT listPropertiesTarget(nullptr);
}

void ResourceTree::tvResList_KeyUp(int KeyCode) {
    if (KeyCode != Qt::Key_Delete) return;
    try {
        QTreeWidgetItem* node = tvResList.currentItem();
        const QString name = node == nullptr ? QString() : Trim(node->text(0));
        if (IsChildOf(node, kListRoot)) {
            ui_.beep();
            ui_.messageBox(tr("If you really wish to delete the mail list  \"") + name +
                               QStringLiteral(",\"\n") +
                               tr("you must use the List Manager to do so."),
                           tr("Invalid delete request"), Icon::Exclamation, Buttons::Ok);
        } else if (IsChildOf(node, kMessageRoot)) {
            ui_.beep();
            const Answer answer =
                ui_.messageBox(tr("Are you sure you wish to delete this message?"),
                               tr("Delete \"") + name.toUpper() + u'"', Icon::Question,
                               Buttons::YesNo, Answer::Yes);
            if (answer == Answer::Yes) {
                DeleteMessage(state_.dbs, name);
                // Runs also when the delete failed, because DeleteMessage() swallows the error.
                main_.GetResourceList();
            }
        }
    } catch (const KestromError&) {
        // A failed delete ends without a message; the tree shows what is stored.
    }
}

// ---------------------------------------------------------------------------
// The recipients box and the message boxes as drop targets

void ResourceTree::lstMail_DragDrop(QTreeWidgetItem* Source) {
    if (!IsChildOf(Source, kListRoot)) return;
    const QString name = Source->text(0);
    // A list goes in once, and a repeat emits no signal.
    if (recipientLists().contains(name)) return;
    lstMail.addItem(name);
    Q_EMIT recipientAdded();
}

void ResourceTree::txtSend_DragDrop(int, QTreeWidgetItem* Source) {
    if (IsChildOf(Source, kMessageRoot)) Q_EMIT messageChosen(NodePosition(Source));
}

void ResourceTree::lstMail_KeyUp(int KeyCode) {
    if (KeyCode != Qt::Key_Delete && KeyCode != Qt::Key_Backspace) return;
    // Deleting an item removes it from its list box, and selectedItems() returns a separate list,
    // so the loop is not disturbed. The signal follows even when nothing was selected.
    qDeleteAll(lstMail.selectedItems());
    Q_EMIT recipientsRemoved();
}

// The first click has selected the entry, so the path of the Delete key removes it.
void ResourceTree::lstMail_DblClick() { lstMail_KeyUp(Qt::Key_Delete); }

QStringList ResourceTree::recipientLists() const {
    QStringList names;
    for (int i = 0; i < lstMail.count(); ++i) names << lstMail.item(i)->text();
    return names;
}

bool ResourceTree::hasRecipients() const { return lstMail.count() > 0; }

void ResourceTree::MailListRenamed(const QString& oldName, const QString& newName) {
    for (int i = 0; i < lstMail.count(); ++i) {
        QListWidgetItem* entry = lstMail.item(i);
        if (entry->text().compare(oldName, Qt::CaseInsensitive) == 0) entry->setText(newName);
    }
}

void ResourceTree::MailListDeleted(const QString& name) {
    // Runs backwards because takeItem() moves later entries up: once entry 1 of 0 to 2 is gone,
    // entry 2 becomes 1, which a forward loop would skip. takeItem() also hands over ownership,
    // hence the delete.
    for (int i = lstMail.count() - 1; i >= 0; --i) {
        if (lstMail.item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            delete lstMail.takeItem(i);
        }
    }
    Q_EMIT recipientsRemoved();
}

void ResourceTree::repaint() {
    // The contents are painted by the viewports, and update() only schedules that for the event
    // loop.
    lstMail.viewport()->update();
    tvResList.viewport()->update();
}

}  // namespace kestrom::shell
