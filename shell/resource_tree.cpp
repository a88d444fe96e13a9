// The resource tree of Mail Lists and saved messages, the list boxes of
// Mail Lists, and the recipients box.

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "shell/artwork.h"
#include "shell/drop_target.h"
#include "shell/main_window.h"
#include "shell/message_store.h"

namespace kestrom::shell {

namespace {

const QString kListRoot = QStringLiteral("listRoot");
const QString kMessageRoot = QStringLiteral("msgRoot");
constexpr int kKeyRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;

// List boxes of Mail Lists sort their names without regard to case.
class NameItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

QTreeWidgetItem* AddNode(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& key,
                         const QString& text, int image, int position) {
    auto* node = parent == nullptr ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(parent);
    node->setText(0, text);
    node->setIcon(0, TreeIcon(image));
    node->setData(0, kKeyRole, key);
    node->setData(0, kPositionRole, position);
    return node;
}

QTreeWidgetItem* Root(QTreeWidget& tree, const QString& key) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (frmMain::NodeKey(tree.topLevelItem(i)) == key) return tree.topLevelItem(i);
    }
    return nullptr;
}

// Menus and other windows do not take a list's selection away; another
// control of the window does.
bool TakesSelectionAway(const QEvent* event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
           reason != Qt::ActiveWindowFocusReason;
}

void ShowChild(QTreeWidget& tree, QTreeWidgetItem* child) {
    child->parent()->setExpanded(true);
    tree.scrollToItem(child);
}

}  // namespace

QString frmMain::NodeKey(const QTreeWidgetItem* node) {
    return node == nullptr ? QString() : node->data(0, kKeyRole).toString();
}

bool frmMain::IsChildOf(const QTreeWidgetItem* node, const QString& rootKey) {
    return node != nullptr && node->parent() != nullptr && NodeKey(node->parent()) == rootKey;
}

void frmMain::GetResourceList() {
    try {
        tvResList->clear();
        GetMailListTree(*tvResList);
        GetMesgTree(*tvResList);
        RefreshFilterLists();
        GetMailListTree(*lstAdmin);
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("GetResourceList()"));
    }
}

void frmMain::GetMailListTree(QListWidget& list) {
    try {
        list.clear();
        if (GetResNum(state_.dbs, ports_.ui, kMailLists) > 0) {
            RaiseIfFailed(GetResNodes(
                state_.dbs, ports_.ui, kMailLists,
                [&list](int, const QString& name) { list.addItem(new NameItem(name)); }, {}));
        }
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("GetMailListTree()"));
    }
}

void frmMain::GetMailListTree(QTreeWidget& tree) {
    try {
        tree.clear();
        AddNode(tree, nullptr, kListRoot, QStringLiteral("MAIL LISTS"), 1, 0);
        if (GetResNum(state_.dbs, ports_.ui, kMailLists) > 0) {
            QTreeWidgetItem* root = Root(tree, kListRoot);
            RaiseIfFailed(GetResNodes(state_.dbs, ports_.ui, kMailLists,
                                      [&](int position, const QString& name) {
                                          ShowChild(tree, AddNode(tree, root,
                                                                  name + QString::number(position),
                                                                  Trim(name), 4, position));
                                      },
                                      {}));
        }
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("GetMailListTree()"));
    }
}

void frmMain::GetMesgTree(QTreeWidget& tree) {
    try {
        QTreeWidgetItem* root =
            AddNode(tree, nullptr, kMessageRoot, QStringLiteral("MESSAGES"), 1, 0);
        if (GetResNum(state_.dbs, ports_.ui, kMessages) > 0) {
            QTreeWidgetItem* last = nullptr;
            const int result =
                GetResNodes(state_.dbs, ports_.ui, kMessages, {},
                            [&](int position, const MessageRecord& message) {
                                if (state_.MessageCache.size() <= static_cast<size_t>(position)) {
                                    state_.MessageCache.resize(position + 1);
                                }
                                state_.MessageCache[position] = message;
                                last = AddNode(tree, root, QString::number(position) + message.name,
                                               message.name, 3, position);
                            });
            if (last != nullptr) ShowChild(tree, last);
            RaiseIfFailed(result);
        }
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("GetMesgTree()"));
    }
}

void frmMain::RefreshFilterLists() {
    GetMailListTree(*lstFilter[0]);
    GetMailListTree(*lstFilter[1]);
}

// ---------------------------------------------------------------------------
// Gestures on the tree

void frmMain::tvResList_NodeClick(QTreeWidgetItem* Node) {
    if (IsChildOf(Node, kListRoot)) {
        state_.CurrentListName = Node->text(0);
        RefocusControl = tvResList;
        SetListPropertiesCommand(true);
    } else if (IsChildOf(Node, kMessageRoot)) {
        SetListPropertiesCommand(false);
        RefocusControl = nullptr;
    }
}

void frmMain::tvResList_DblClick(QTreeWidgetItem* Node) {
    DragNode = Node;
    if (IsChildOf(Node, kListRoot)) {
        lstMail_DragDrop(Node);
    } else if (IsChildOf(Node, kMessageRoot)) {
        txtSend_DragDrop(1, Node);
    }
}

void frmMain::tvResList_LostFocus() {
    if (state_.PropertiesDialogOpen) return;
    SetListPropertiesCommand(false);
    RefocusControl = nullptr;
}

void frmMain::tvResList_KeyUp(int KeyCode) {
    if (KeyCode != Qt::Key_Delete) return;
    try {
        QTreeWidgetItem* node = tvResList->currentItem();
        const QString name = node == nullptr ? QString() : Trim(node->text(0));
        if (IsChildOf(node, kListRoot)) {
            ports_.ui.beep();
            ports_.ui.messageBox(QStringLiteral("If you really wish to delete the mail list  \"") +
                                     name + QStringLiteral(",\"\n") +
                                     QStringLiteral("you must use the List Manager to do so."),
                                 QStringLiteral("Invalid delete request"), Icon::Exclamation,
                                 Buttons::Ok);
        } else if (IsChildOf(node, kMessageRoot)) {
            ports_.ui.beep();
            const Answer answer = ports_.ui.messageBox(
                QStringLiteral("Are you sure you wish to delete this message?"),
                QStringLiteral("Delete \"") + name.toUpper() + u'"', Icon::Question, Buttons::YesNo,
                Answer::Yes);
            if (answer == Answer::Yes) {
                DeleteMessage(state_.dbs, name);
                GetResourceList();
            }
        }
    } catch (const KestromError&) {
        // A failed delete ends without a message; the tree shows what is stored.
    }
}

void frmMain::startTreeDrag() {
    const bool message = IsChildOf(DragNode, kMessageRoot);
    if (!message && !IsChildOf(DragNode, kListRoot)) return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kNodeMimeType), NodeKey(DragNode).toUtf8());
    auto* drag = new QDrag(tvResList);
    drag->setMimeData(mime);
    const QPixmap picture = DragPicture(message ? DragKind::Message : DragKind::MailList);
    drag->setDragCursor(picture, Qt::CopyAction);
    drag->setDragCursor(NoDropPicture(), Qt::LinkAction);
    drag->setDragCursor(NoDropPicture(), Qt::IgnoreAction);
    drag->exec(Qt::CopyAction | Qt::LinkAction);
}

// ---------------------------------------------------------------------------
// The recipients box and the message boxes as drop targets

void frmMain::lstMail_DragDrop(QTreeWidgetItem* Source) {
    if (!IsChildOf(Source, kListRoot)) return;
    const QString name = Source->text(0);
    for (int i = 0; i < lstMail->count(); ++i) {
        if (lstMail->item(i)->text() == name) return;
    }
    lstMail->addItem(name);
    if (!txtBody->toPlainText().isEmpty() && !sendWanted_) SetSendCommand(true);
}

void frmMain::txtSend_DragDrop(int, QTreeWidgetItem* Source) {
    if (IsChildOf(Source, kMessageRoot)) LoadMessage(Source);
}

void frmMain::lstMail_KeyUp(int KeyCode) {
    if (KeyCode != Qt::Key_Delete && KeyCode != Qt::Key_Backspace) return;
    qDeleteAll(lstMail->selectedItems());
    if (lstMail->count() == 0 && sendWanted_) SetSendCommand(false);
}

void frmMain::lstMail_DblClick() { lstMail_KeyUp(Qt::Key_Delete); }

bool frmMain::handleListEvents(QObject* watched, QEvent* event) {
    if (watched == tvResList->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pressPosition_ = mouse->position().toPoint();
            DragNode = tvResList->itemAt(pressPosition_);
            if (DragNode == nullptr) DragNode = tvResList->currentItem();
        } else if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton) && DragNode != nullptr &&
                DragNode->parent() != nullptr &&
                (mouse->position().toPoint() - pressPosition_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                startTreeDrag();
                return true;
            }
        }
    } else if (watched == tvResList) {
        if (event->type() == QEvent::KeyRelease) {
            tvResList_KeyUp(static_cast<QKeyEvent*>(event)->key());
        } else if (event->type() == QEvent::FocusOut && TakesSelectionAway(event)) {
            tvResList_LostFocus();
        }
    } else if (watched == lstMail && event->type() == QEvent::KeyRelease) {
        lstMail_KeyUp(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == lstAdmin) {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete) cmdList_Click(2);
        } else if (event->type() == QEvent::FocusOut && TakesSelectionAway(event)) {
            lstAdmin_LostFocus();
        }
    }
    return false;
}

}  // namespace kestrom::shell
