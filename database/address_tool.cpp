#include "database/address_tool.h"

#include "addresses/address_rules.h"
#include "database/address_store.h"
#include "database/mail_lists.h"
#include "database/recordset_target.h"
#include "database/remove_requests.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

namespace {

QStringList MailLists(Databases& dbs) {
    QStringList lists;
    for (const QString& table : Opened(dbs.ListDb).tableNames()) {
        if (!IsSystemTable(table)) lists << table;
    }
    return lists;
}

}  // namespace

bool AddToAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address) {
    const QString line = u' ' + address + u' ';
    if (!addresses::HasAddress(line)) return false;
    const QString a = Trim(line);
    try {
        for (const QString& table : MailLists(dbs)) {
            std::unique_ptr<Recordset> rs =
                Opened(dbs.ListDb)
                    .openTable(table, RecordsetType::Updatable, RecordsetOption::DenyWrite);
            if (IsRecordAbsent(*rs, a, kMailListRow) &&
                AddRecord(dbs.workspace, *rs, a, kMailListRow, clock) != 0) {
                return false;
            }
            rs.reset();
            SetProperties(dbs, ui, clock, Trim(table));
        }
        return true;
    } catch (const KestromError&) {
        return false;
    }
}

int DeleteFromAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address) {
    const QString a = Trim(address);
    try {
        for (const QString& table : MailLists(dbs)) {
            const int result = DeleteAddress(dbs, a, Trim(table));
            if (result != 0) return result;
            SetProperties(dbs, ui, clock, Trim(table));
        }
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int AddAddressToLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address, bool all,
                      const QString& selectedList) {
    if (all) return AddToAllLists(dbs, ui, clock, address) ? 0 : err::NotValid;
    const QString list = Trim(selectedList);
    std::unique_ptr<Recordset> target;
    const int opened = OpenTable(dbs, target, list, false);
    if (opened != 0) return opened;
    RecordsetTarget sink(dbs.workspace, *target, clock);
    const int r = addresses::AddAddressFromText(u' ' + address + u' ', sink);
    if (r == 1) SetProperties(dbs, ui, clock, list);
    CloseTable(target);
    if (r == 0) return err::AlreadyExists;
    if (r == -1) return err::NotValid;
    return 0;
}

int RemoveAddressFromLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address,
                           bool all, const QString& selectedList) {
    const QString line = u' ' + address + u' ';
    if (!addresses::HasAddress(line)) return err::NotValid;
    const QString a = Trim(line);
    if (!all) {
        const QString list = Trim(selectedList);
        const int result = DeleteAddress(dbs, a, list);
        if (result != 0) return result;
        SetProperties(dbs, ui, clock, list);
        return 0;
    }
    const int deleted = DeleteFromAllLists(dbs, ui, clock, a);
    if (deleted != 0) return deleted;
    return PutRemoveRequest(dbs, ui, clock, QStringLiteral("Remove"), a);
}

}  // namespace kestrom::database
