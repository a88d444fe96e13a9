/*
 * Stores a key and a position in each tree item and finds items again by that key. Both values sit
 * in data roles of column 0, beside the text and icon, so the rest of the code can go by the key
 * whatever text is shown. The readers accept a null node, so the result of a failed lookup can be
 * passed straight to them.
 */
#include "shell/tree_nodes.h"

#include <QTreeWidget>

#include "pictures/pictures.h"

namespace kestrom::shell {

namespace {
constexpr int kKeyRole = Qt::UserRole;
// An item without this role reads as 0, the same as a root or a null node.
constexpr int kPositionRole = Qt::UserRole + 1;
}  // namespace

QTreeWidgetItem* MakeNode(const QString& key, const QString& text, const QIcon& icon,
                          int position) {
    auto* node = new QTreeWidgetItem;
    node->setText(0, text);
    node->setIcon(0, icon);
    node->setData(0, kKeyRole, key);
    node->setData(0, kPositionRole, position);
    return node;
}

QTreeWidgetItem* AddRoot(QTreeWidget& tree, const QString& key, const QString& text,
                         const QIcon& icon) {
    // Roots get position 0, which sets them apart from children counted from 1.
    QTreeWidgetItem* node = MakeNode(key, text, icon, 0);
    tree.addTopLevelItem(node);
    return node;
}

QString NodeKey(const QTreeWidgetItem* node) {
    return node == nullptr ? QString() : node->data(0, kKeyRole).toString();
}

int NodePosition(const QTreeWidgetItem* node) {
    return node == nullptr ? 0 : node->data(0, kPositionRole).toInt();
}

bool IsChildOf(const QTreeWidgetItem* node, const QString& rootKey) {
    // Just the direct parent is compared, so a root itself gives false, and so does a node two
    // levels down.
    return node != nullptr && node->parent() != nullptr && NodeKey(node->parent()) == rootKey;
}

QTreeWidgetItem* FindNode(QTreeWidget& tree, const QString& key) {
    // Walks the whole tree, each parent before its children, and returns the first match. With
    // duplicate keys the later nodes are never found.
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        if (NodeKey(*it) == key) return *it;
    }
    return nullptr;
}

// Looks at the top level alone, so a child that happens to have the same key is not taken for a
// root.
QTreeWidgetItem* Root(QTreeWidget& tree, const QString& key) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (NodeKey(tree.topLevelItem(i)) == key) return tree.topLevelItem(i);
    }
    return nullptr;
}

TreeIcons::TreeIcons() {
    const QString names[] = {QStringLiteral("folder-closed"), QStringLiteral("folder-open"),
                             QStringLiteral("message"), QStringLiteral("mail-list")};
    // The order of names fixes the icon numbers: names[0] becomes icon 1 in operator[].
    for (size_t i = 0; i < icons_.size(); ++i) icons_[i] = pictures::Icon(names[i], QSize(16, 16));
}

QIcon TreeIcons::operator[](int index) const {
    // Indexes count from 1, the array from 0: index 4 reads icons_[3], while 0 and 5 give a null
    // icon.
    if (index < 1 || index > 4) return {};
    return icons_[static_cast<size_t>(index - 1)];
}

}  // namespace kestrom::shell
