#include "database/recordset_target.h"

#include "database/address_store.h"

namespace kestrom::database {

bool RecordsetTarget::IsAbsent(const QString& address) {
    bool found = false;
    lookupError_ = FindRecord(rs_, address, kMailListRow, found);
    return lookupError_ == 0 && !found;
}

int RecordsetTarget::Add(const QString& address) {
    return AddRecord(workspace_, rs_, address, kMailListRow, clock_);
}

bool RecordsetTarget::AddIfAbsent(const QString& address) {
    bool added = false;
    if (AddRecordUnlessFound(rs_, address, kMailListRow, clock_, added) == 0) {
        lookupError_ = 0;
        return added;
    }
    // The failed statement wrote nothing; apart, the lookup and the add
    // tell which of them failed, as the importers expect.
    return IsAbsent(address) && Add(address) == 0;
}

long RecordsetTarget::RowCount() {
    rs_.moveLast();
    return rs_.recordCount();
}

}  // namespace kestrom::database
