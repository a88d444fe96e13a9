#pragma once

// What the two kinds of export share: the numbers of the results page, what
// the wizard shows while an export runs, and the walk over a list's rows.

#include <QString>
#include <QStringList>
#include <functional>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::exports {

// "Addresses to export" and "Total exported": they run on over every export
// of one wizard, and the total counts the text export's lines.
struct ExportCounters {
    long toExport = 0;
    long exported = 0;
};

// The results page while an export runs; any of them may be left empty.
struct ExportView {
    std::function<void(const QString& name)> listName;  // the list being written, quoted
    std::function<void(const ExportCounters& counters)> counters;
    std::function<void()> formattingGroup;  // the LDIF group is being copied
    std::function<void()> hideListName;
};

// One export: the Mail Lists chosen, in the order of the wizard's list, and
// where it reports.
struct ExportContext {
    database::Databases& dbs;
    Ui& ui;
    const Clock& clock;
    QStringList lists;
    ExportCounters& counters;
    ExportView view;
};

// A Mail List of the lists database open for an export: its addresses in
// the order they were added, and how many rows it has.
struct ExportList {
    std::unique_ptr<database::Recordset> rows;
    long count = 0;
};
ExportList OpenExportList(database::Databases& dbs, const QString& name);

// Adds the list's row count to the addresses to export, then calls each on
// every row's email_address as stored, rows a step of a job, so that the
// window keeps painting; the view's counters are repainted between slices.
// Errors of each or of the engine reach the caller.
void ForEachAddress(ExportList& list, const ExportContext& context,
                    const std::function<void(const QString& address)>& each);

}  // namespace kestrom::exports

namespace kestrom {
class KestromError;
}

namespace kestrom::exports {

// The error with a note that the file keeps what the export wrote before it.
KestromError StoppedPartWay(const KestromError& error, const QString& path);

}  // namespace kestrom::exports
