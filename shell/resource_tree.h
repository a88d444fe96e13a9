#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <array>

#include "shell/tree_nodes.h"

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kestrom {
class MainWindowLink;
class Ui;
}  // namespace kestrom

namespace kestrom::shell {

struct AppState;

// The resource tree of Mail Lists and saved messages, every list box of
// Mail Lists, and the recipients box: how they are filled and what the
// user's gestures on them do. The main window owns it and answers its
// signals.
class ResourceTree : public QObject {
    Q_OBJECT

public:
    // txtSend are the message boxes a saved message is dropped on.
    ResourceTree(AppState& state, Ui& ui, MainWindowLink& main, QTreeWidget& tvResList,
                 QListWidget& lstMail, const std::array<QWidget*, 3>& txtSend,
                 QObject* parent = nullptr);

    // The tree's two branches and MessageCache built afresh; the main
    // window's GetResourceList refreshes the other list boxes after it.
    void BuildTree();
    void GetMailListTree(QTreeWidget& tree);
    void GetMailListTree(QListWidget& list);

    // The Mail Lists in the recipients box, in order.
    QStringList recipientLists() const;
    bool hasRecipients() const;
    // A Mail List renamed or deleted elsewhere follows in the recipients box.
    void MailListRenamed(const QString& oldName, const QString& newName);
    void MailListDeleted(const QString& name);
    // Shows the lists afresh after their properties changed.
    void repaint();

Q_SIGNALS:
    // The list control the List Properties command acts for, or nullptr.
    void listPropertiesTarget(QWidget* control);
    void recipientAdded();
    void recipientsRemoved();
    // A saved message dropped on a message box or double-clicked: its
    // position in MessageCache.
    void messageChosen(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GetMesgTree(QTreeWidget& tree);
    void tvResList_NodeClick(QTreeWidgetItem* Node);
    void tvResList_DblClick(QTreeWidgetItem* Node);
    void tvResList_KeyUp(int KeyCode);
    void tvResList_LostFocus();
    void lstMail_DragDrop(QTreeWidgetItem* Source);
    void txtSend_DragDrop(int Index, QTreeWidgetItem* Source);
    void lstMail_KeyUp(int KeyCode);
    void lstMail_DblClick();
    void startTreeDrag();

    AppState& state_;
    Ui& ui_;
    MainWindowLink& main_;
    QTreeWidget& tvResList;
    QListWidget& lstMail;
    // The node under the last press on the tree, or the one double-clicked.
    QTreeWidgetItem* DragNode = nullptr;
    QPoint pressPosition_;
    TreeIcons icons_;
};

}  // namespace kestrom::shell
