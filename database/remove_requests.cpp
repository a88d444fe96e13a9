/*
 * Carries out one remove request, either by adding the address to the Remove table or by deleting
 * it from the named Mail List. Failures inside are raised as exceptions and leave as a status
 * number, so a caller that needs a rollback must raise that number again.
 */
#include "database/remove_requests.h"

#include "database/address_store.h"
#include "database/mail_lists.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

int PutRemoveRequest(Databases& dbs, Ui& ui, const Clock& clock, const QString& target,
                     const QString& address) {
    const QString a = Trim(address);
    const QString list = Trim(target);
    try {
        std::unique_ptr<Recordset> rs;
        if (list == u"Remove") {
            RaiseIfFailed(OpenTable(dbs, rs, QStringLiteral("Remove"), false));
            if (IsRecordAbsent(*rs, a, kRemoveRow)) {
                RaiseIfFailed(AddRecord(dbs.workspace, *rs, a, kRemoveRow, clock));
            }
            CloseTable(rs);
            return 0;
        }
        RaiseIfFailed(OpenTable(dbs, rs, list, false));
        // The answer is kept so that the table can be closed before DeleteAddress works on the
        // same list.
        const bool absent = IsRecordAbsent(*rs, a, kMailListRow);
        CloseTable(rs);
        if (!absent) {
            RaiseIfFailed(DeleteAddress(dbs, a, list));
            SetProperties(dbs, ui, clock, list);
        }
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

}  // namespace kestrom::database
