#include "import/news_group_order.h"

#include <algorithm>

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
    const auto isSelected = [&](int row) {
        return std::find(selected.begin(), selected.end(), row) != selected.end();
    };
    for (const int row : std::vector<int>(positions_)) {
        if (!isSelected(row)) KillGroupArrayNode(row);
    }
    const auto isOrdered = [&](int row) {
        return std::find(positions_.begin(), positions_.end(), row) != positions_.end();
    };
    for (const int row : selected) {
        if (row != clicked && !isOrdered(row)) positions_.push_back(row);
    }
    if (isSelected(clicked) && !isOrdered(clicked)) positions_.push_back(clicked);
}

int FindGroupByPrefix(const QStringList& groups, const QString& text) {
    const QString prefix = Trim(text);
    if (prefix.isEmpty()) return -1;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].startsWith(prefix, Qt::CaseInsensitive)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kestrom::import
