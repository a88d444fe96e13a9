#pragma once

// The groups chosen on the group page, in the order the harvest visits
// them, and the type-ahead search of the group list.

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrom::import {

// Positions (rows of the group list, from 0) in the order they were chosen.
class GroupOrder {
public:
    const std::vector<int>& positions() const { return positions_; }
    int count() const { return static_cast<int>(positions_.size()); }
    bool isEmpty() const { return positions_.empty(); }
    int at(int index) const { return positions_[static_cast<size_t>(index)]; }

    void Clear() { positions_.clear(); }
    // The order holds the one position (none for a negative one).
    void Restart(int position);
    // Takes the position out of the order and closes the gap.
    void KillGroupArrayNode(int position);

    // After a click in the list, `selected` holds the rows selected now.
    // Rows no longer selected leave the order, newly selected ones join its
    // end (the clicked row last); a plain click that leaves a single row
    // selected starts the order again with that row.
    void Follow(const std::vector<int>& selected, int clicked, bool plainClick);

private:
    std::vector<int> positions_;
};

// The first row whose group begins with the trimmed text, compared without
// regard to case; -1 when none does or the text is empty.
int FindGroupByPrefix(const QStringList& groups, const QString& text);

}  // namespace kestrom::import
