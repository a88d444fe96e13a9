// The resource tree of Mail Lists and saved messages, the list boxes of
// Mail Lists, and the recipients box.

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "filters/filters_page.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "shell/list_manager_page.h"
#include "shell/main_window.h"
#include "shell/message_store.h"
#include "shell/send_page.h"
#include "shell/tree_nodes.h"

namespace kestrom::shell {

namespace {

// List boxes of Mail Lists sort their names without regard to case.
class NameItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

void ShowChild(QTreeWidget& tree, QTreeWidgetItem* child) {
    child->parent()->setExpanded(true);
    tree.scrollToItem(child);
}

}  // namespace

void frmMain::GetResourceList() {
    try {
        sendPage->tvResList->clear();
        GetMailListTree(*sendPage->tvResList);
        GetMesgTree(*sendPage->tvResList);
        RefreshFilterLists();
        GetMailListTree(*listManagerPage->lstAdmin);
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

void frmMain::RefreshFilterLists() { filtersPage->RefreshFilterLists(); }

// ---------------------------------------------------------------------------
// Gestures on the tree

void frmMain::tvResList_NodeClick(QTreeWidgetItem* Node) {
    if (IsChildOf(Node, kListRoot)) {
        state_.CurrentListName = Node->text(0);
        SetListPropertiesTarget(sendPage->tvResList);
    } else if (IsChildOf(Node, kMessageRoot)) {
        SetListPropertiesTarget(nullptr);
    }
}

void frmMain::tvResList_DblClick(QTreeWidgetItem* Node) {
    sendPage->DragNode = Node;
    if (IsChildOf(Node, kListRoot)) {
        lstMail_DragDrop(Node);
    } else if (IsChildOf(Node, kMessageRoot)) {
        txtSend_DragDrop(1, Node);
    }
}

void frmMain::tvResList_LostFocus() {
    if (state_.PropertiesDialogOpen) return;
    SetListPropertiesTarget(nullptr);
}

void frmMain::tvResList_KeyUp(int KeyCode) {
    if (KeyCode != Qt::Key_Delete) return;
    try {
        QTreeWidgetItem* node = sendPage->tvResList->currentItem();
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

// ---------------------------------------------------------------------------
// The recipients box and the message boxes as drop targets

void frmMain::lstMail_DragDrop(QTreeWidgetItem* Source) {
    if (!IsChildOf(Source, kListRoot)) return;
    const QString name = Source->text(0);
    QListWidget* recipients = sendPage->lstMail;
    for (int i = 0; i < recipients->count(); ++i) {
        if (recipients->item(i)->text() == name) return;
    }
    recipients->addItem(name);
    if (!sendPage->txtBody->toPlainText().isEmpty() && !sendWanted_) SetSendCommand(true);
}

void frmMain::txtSend_DragDrop(int, QTreeWidgetItem* Source) {
    if (IsChildOf(Source, kMessageRoot)) LoadMessage(Source);
}

void frmMain::lstMail_KeyUp(int KeyCode) {
    if (KeyCode != Qt::Key_Delete && KeyCode != Qt::Key_Backspace) return;
    qDeleteAll(sendPage->lstMail->selectedItems());
    if (sendPage->lstMail->count() == 0 && sendWanted_) SetSendCommand(false);
}

void frmMain::lstMail_DblClick() { lstMail_KeyUp(Qt::Key_Delete); }

void frmMain::MailListRenamed(const QString& oldName, const QString& newName) {
    QListWidget* recipients = sendPage->lstMail;
    for (int i = 0; i < recipients->count(); ++i) {
        QListWidgetItem* entry = recipients->item(i);
        if (entry->text().compare(oldName, Qt::CaseInsensitive) == 0) entry->setText(newName);
    }
}

void frmMain::MailListDeleted(const QString& name) {
    QListWidget* recipients = sendPage->lstMail;
    for (int i = recipients->count() - 1; i >= 0; --i) {
        if (recipients->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            delete recipients->takeItem(i);
        }
    }
    if (recipients->count() == 0 && sendWanted_) SetSendCommand(false);
}

}  // namespace kestrom::shell
