#pragma once

// Rows of Mail Lists and of the Remove table: adding, looking up and
// deleting one address.

#include <QString>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::database {

// Kinds of row for AddRecord and IsRecordAbsent.
inline constexpr int kMailListRow = 0;  // email_address of a Mail List
inline constexpr int kGroupRow = 2;     // group_name of a newsgroup table; lookup only
inline constexpr int kRemoveRow = 3;    // Removes of the Remove table

// Adds one row in its own transaction (a savepoint inside a batch): 0, or
// the engine's error number with the record set as it was.
int AddRecord(Workspace& workspace, Recordset& rs, const QString& value, int kind,
              const Clock& clock);
// As AddRecord, unless a row holds the value already (compared as
// FindRecord does): added tells which. The lookup and the add are one
// statement; an error tells nothing of whether the value is there.
int AddRecordUnlessFound(Recordset& rs, const QString& value, int kind, const Clock& clock,
                         bool& added);
// Looks the value up (compared without regard to case): 0 with found set,
// or the number of the error that kept the lookup from an answer.
int FindRecord(Recordset& rs, const QString& value, int kind, bool& found);
// True when no row holds the value; false when one does or the lookup failed.
bool IsRecordAbsent(Recordset& rs, const QString& value, int kind);
// Deletes the trimmed address from the list: 0, or the engine's error number.
int DeleteAddress(Databases& dbs, const QString& address, const QString& list);

}  // namespace kestrom::database
