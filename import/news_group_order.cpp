/*
 * Keeps the chosen rows in the order of choosing by reconciling it with each new selection, and
 * finds a group by the start of its name.
 */
#include "import/news_group_order.h"

#include <algorithm>
#include <unordered_set>

#include "platform/text.h"

namespace kestrom::import {

void GroupOrder::Restart(int position) {
    positions_.clear();
    if (position >= 0) positions_.push_back(position);
}

void GroupOrder::KillGroupArrayNode(int position) {
    positions_.erase(std::remove(positions_.begin(), positions_.end(), position), positions_.end());
}

void GroupOrder::Follow(const std::vector<int>& selected, int clicked, bool plainClick) {
    if (plainClick && selected.size() == 1) return Restart(selected.front());
    // Sets, so that selecting every row of a long list stays linear.
    const std::unordered_set<int> isSelected(selected.begin(), selected.end());
    // With the order 4, 1 and rows 1, 2, 7 now selected, 2 clicked: row 4 leaves, 7 joins, then 2,
    // giving 1, 7, 2.
    positions_.erase(std::remove_if(positions_.begin(), positions_.end(),
                                    [&](int row) { return !isSelected.count(row); }),
                     positions_.end());
    std::unordered_set<int> ordered(positions_.begin(), positions_.end());
    for (const int row : selected) {
        // insert() tells whether the row is new, so no row enters the order twice.
        if (row != clicked && ordered.insert(row).second) positions_.push_back(row);
    }
    if (isSelected.count(clicked) && ordered.insert(clicked).second) positions_.push_back(clicked);
}

int FindGroupByPrefix(const QStringList& groups, const QString& text) {
    const QString prefix = Trim(text);
    // Every name starts with an empty prefix, so without this an empty text would find the first
    // row.
    if (prefix.isEmpty()) return -1;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].startsWith(prefix, Qt::CaseInsensitive)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kestrom::import
