#include "shell/tree_nodes.h"

#include <QTreeWidget>

#include "pictures/pictures.h"

namespace kestrom::shell {

namespace {
constexpr int kKeyRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;
}  // namespace

QTreeWidgetItem* AddNode(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& key,
                         const QString& text, int image, int position) {
    auto* node = parent == nullptr ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(parent);
    node->setText(0, text);
    node->setIcon(0, TreeIcon(image));
    node->setData(0, kKeyRole, key);
    node->setData(0, kPositionRole, position);
    return node;
}

QString NodeKey(const QTreeWidgetItem* node) {
    return node == nullptr ? QString() : node->data(0, kKeyRole).toString();
}

int NodePosition(const QTreeWidgetItem* node) {
    return node == nullptr ? 0 : node->data(0, kPositionRole).toInt();
}

bool IsChildOf(const QTreeWidgetItem* node, const QString& rootKey) {
    return node != nullptr && node->parent() != nullptr && NodeKey(node->parent()) == rootKey;
}

QTreeWidgetItem* FindNode(QTreeWidget& tree, const QString& key) {
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        if (NodeKey(*it) == key) return *it;
    }
    return nullptr;
}

QTreeWidgetItem* Root(QTreeWidget& tree, const QString& key) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        if (NodeKey(tree.topLevelItem(i)) == key) return tree.topLevelItem(i);
    }
    return nullptr;
}

QIcon TreeIcon(int index) {
    static const QString names[] = {QStringLiteral("folder-closed"), QStringLiteral("folder-open"),
                                    QStringLiteral("message"), QStringLiteral("mail-list")};
    if (index < 1 || index > 4) return {};
    return pictures::Icon(names[index - 1], QSize(16, 16));
}

}  // namespace kestrom::shell
