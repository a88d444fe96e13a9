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

long RecordsetTarget::RowCount() {
    rs_.moveLast();
    return rs_.recordCount();
}

}  // namespace kestrom::database
