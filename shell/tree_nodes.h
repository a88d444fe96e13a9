#pragma once

// The nodes of the resource tree: the two roots, each node's key and its
// position under its root, and the tree's pictures.

#include <QIcon>
#include <QString>
#include <array>

class QTreeWidget;
class QTreeWidgetItem;

namespace kestrom::shell {

inline const QString kListRoot = QStringLiteral("listRoot");
inline const QString kMessageRoot = QStringLiteral("msgRoot");

// The format of a resource tree node in a drag: the node's key.
inline constexpr char kNodeMimeType[] = "application/x-kestrom-node";

// A node not yet in a tree, to be added with its siblings at once.
QTreeWidgetItem* MakeNode(const QString& key, const QString& text, const QIcon& icon, int position);
QTreeWidgetItem* AddRoot(QTreeWidget& tree, const QString& key, const QString& text,
                         const QIcon& icon);
QString NodeKey(const QTreeWidgetItem* node);
// The node's position under its root, counted from 1.
int NodePosition(const QTreeWidgetItem* node);
// Whether the node is a child of the root with the given key.
bool IsChildOf(const QTreeWidgetItem* node, const QString& rootKey);
// The node of the tree with the given key, or nullptr.
QTreeWidgetItem* FindNode(QTreeWidget& tree, const QString& key);
QTreeWidgetItem* Root(QTreeWidget& tree, const QString& key);

// The tree's image list, 16 x 16, each picture made once: 1 closed folder,
// 2 open folder, 3 message, 4 Mail List; a null icon for any other index.
class TreeIcons {
public:
    TreeIcons();
    QIcon operator[](int index) const;

private:
    std::array<QIcon, 4> icons_;
};

}  // namespace kestrom::shell
