#include "database/recordset_target.h"

#include "database/address_store.h"

namespace kestrom::database {

bool RecordsetTarget::IsAbsent(const QString& address) {
    return IsRecordAbsent(rs_, address, kMailListRow);
}

int RecordsetTarget::Add(const QString& address) {
    return AddRecord(workspace_, rs_, address, kMailListRow, clock_);
}

}  // namespace kestrom::database
