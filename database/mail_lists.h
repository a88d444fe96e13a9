#pragma once

// Mail Lists as tables of the lists database, and their ListProperties rows.

#include <QDate>
#include <QString>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::database {

inline constexpr int kMaxListNameLength = 40;

// The list name a typed name gives: from its first letter on, letters,
// digits and underscores, with line breaks and spaces as underscores, at
// most 40 characters; empty when it has no letter.
QString MakeTableName(const QString& typed);

// Why a list name cannot be given to a new list or a renamed one.
enum class ListNameProblem {
    None,
    // The program would take the table for one of the engine's own ("msys"
    // or "sqlite_" at its start, in any case) and never show it.
    Hidden,
    // A table of the main database in any case, which the table routines
    // would open instead of the list.
    Reserved,
};
ListNameProblem CheckListName(const QString& name);

// True when no table of the lists database, the engine's own included, has
// the trimmed name in any case; false also when the lookup fails.
bool IsTableNameFree(Databases& dbs, const QString& name);

// 0; 999 when the new name is taken; or the engine's error number.
int RenameTable(Databases& dbs, const QString& oldName, const QString& newName);
int DeleteTable(Databases& dbs, const QString& name);

// The list's ListProperties row: its count and modification date brought up
// to date, or the row created. Failures are reported here.
void SetProperties(Databases& dbs, Ui& ui, const Clock& clock, const QString& name);
// Every Mail List without a properties row gets one, as SetProperties makes
// it: a run killed before its end can leave a list without one.
void RepairListProperties(Databases& dbs, Ui& ui, const Clock& clock);

struct ListProperties {
    QString name;
    long count = 0;
    QDate created;
    QDate modified;
    long sent = 0;
};
// The row of the list; false when it has none or a reported failure.
bool GetProperties(Databases& dbs, Ui& ui, const QString& name, ListProperties& properties);

// The row takes the new name and today's modification date; nothing when
// there is no row. Failures are reported here.
void RenameProperties(Databases& dbs, Ui& ui, const Clock& clock, const QString& oldName,
                      const QString& newName);
void KillProperties(Databases& dbs, Ui& ui, const QString& name);

// Dates are stored as ISO text.
QString StoredDate(const QDate& day);

}  // namespace kestrom::database
