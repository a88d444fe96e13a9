#pragma once

// A filter run: the target list, and the copy of the sources' addresses that
// meet the conditions into it.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "database/list_database.h"
#include "filters/filter_condition.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::filters {

// The values of one run, kept by the Filters page.
struct FilterState {
    QString FilterTarget;                         // table name of the target list
    FilterConditions FilterWhere;                 // the conditions, none for every address
    long CopiedCount = 0;                         // addresses copied by the last run
    std::unique_ptr<database::Recordset> target;  // the open target list while the run lasts
};

// Where the page's target options point.
struct TargetChoice {
    bool newList = true;
    QString typedName;      // the new list's name as typed
    QString selectedEntry;  // the entry chosen among the current lists; empty when none
};

// Opens the target into state.target, creating a new list (a new name equal
// to an existing list's name in any case opens that list), and gives its
// table name; empty after a failure it has reported.
QString GetFilterTarget(database::Databases& dbs, Ui& ui, const TargetChoice& choice,
                        FilterState& state);

// What the progress window shows.
struct FilterProgress {
    QString source;       // the source being read
    long filtered = 0;    // its addresses that meet the conditions
    long duplicates = 0;  // over every source of the run
    int percent = 0;      // of the current source
};

// Copies every address of the sources (in the order given) that meets the
// conditions and is not in the target yet into the open target, with the
// sent flag 0, a row at a time in slices of a job inside one batch; show is
// called when a source starts and between slices. The target's properties
// are refreshed at the end, also after a failure part-way. 0, or the number
// of the error it has reported.
int DoFilter(database::Databases& dbs, Ui& ui, const Clock& clock, FilterState& state,
             const QStringList& sources, const std::function<void(const FilterProgress&)>& show);

}  // namespace kestrom::filters
