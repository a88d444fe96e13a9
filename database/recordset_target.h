#pragma once

#include "addresses/address_rules.h"
#include "database/engine.h"

namespace kestrom {
class Clock;
}  // namespace kestrom

namespace kestrom::database {

// An open Mail List as the target of the address rules.
class RecordsetTarget final : public addresses::AddressTarget {
public:
    RecordsetTarget(Workspace& workspace, Recordset& rs, const Clock& clock)
        : workspace_(workspace), rs_(rs), clock_(clock) {}
    bool IsAbsent(const QString& address) override;
    int Add(const QString& address) override;
    // One statement looks up and adds; IsAbsent and Add apart when it fails.
    bool AddIfAbsent(const QString& address) override;
    // The error of the last lookup that failed, 0 when the last one answered:
    // a failed lookup is not an address already there.
    int lookupError() const { return lookupError_; }
    // The rows the list holds now; a failure throws.
    long RowCount();

private:
    Workspace& workspace_;
    Recordset& rs_;
    const Clock& clock_;
    int lookupError_ = 0;
};

}  // namespace kestrom::database
