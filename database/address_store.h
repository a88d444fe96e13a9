#pragma once

// Rows of Mail Lists and of the Remove table: adding, looking up and
// deleting one address, in one list or in all of them.

#include <QString>

#include "address_rules.h"
#include "list_database.h"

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
// True when no row holds the value (compared without regard to case);
// false when one does or the lookup failed.
bool IsRecordAbsent(Recordset& rs, const QString& value, int kind);
// Deletes the trimmed address from the list: 0, or the engine's error number.
int DeleteAddress(Databases& dbs, const QString& address, const QString& list);

// The address into every Mail List that lacks it; false on any failure.
bool AddToAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address);
int DeleteFromAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address);

// The Address Tool's operations on all lists or on the selected one: 0;
// 999 not added to the selected list; 1000 no acceptable address; or an
// error number.
int AddAddressToLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address, bool all,
                      const QString& selectedList);
int RemoveAddressFromLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address,
                           bool all, const QString& selectedList);

// An open Mail List as the target of the address rules.
class RecordsetTarget final : public import::AddressTarget {
public:
    RecordsetTarget(Workspace& workspace, Recordset& rs, const Clock& clock)
        : workspace_(workspace), rs_(rs), clock_(clock) {}
    bool IsAbsent(const QString& address) override;
    int Add(const QString& address) override;

private:
    Workspace& workspace_;
    Recordset& rs_;
    const Clock& clock_;
};

}  // namespace kestrom::database
