#include "database/address_tool.h"

#include "addresses/address_rules.h"
#include "database/address_store.h"
#include "database/mail_lists.h"
#include "database/recordset_target.h"
#include "database/remove_requests.h"
#include "platform/error_catalogue.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

namespace {

QStringList MailLists(Databases& dbs) {
    QStringList lists;
    for (const QString& table : Opened(dbs.ListDb).tableNames()) {
        if (!IsSystemTable(table)) lists << Trim(table);
    }
    return lists;
}

// Runs each on every Mail List, one list a step of a job inside one batch,
// so that the window keeps answering; the first non-zero result ends it.
int ForEachMailList(Databases& dbs, const std::function<int(const QString& list)>& each) {
    try {
        const QStringList lists = MailLists(dbs);
        qsizetype next = 0;
        int status = 0;
        Workspace::Batch batch(dbs.workspace);
        Job job([&] {
            if (next == lists.size()) return false;
            status = each(lists[next++]);
            return status == 0;
        });
        job.exec();
        if (status == 0) dbs.workspace.EndBatch();
        return status;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

}  // namespace

int AddToAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address) {
    const QString line = u' ' + address + u' ';
    if (!addresses::HasAddress(line)) return err::NotValid;
    const QString a = Trim(line);
    return ForEachMailList(dbs, [&](const QString& list) {
        std::unique_ptr<Recordset> rs = Opened(dbs.ListDb).openTable(list);
        bool found = false;
        RaiseIfFailed(FindRecord(*rs, a, kMailListRow, found));
        if (!found) RaiseIfFailed(AddRecord(dbs.workspace, *rs, a, kMailListRow, clock));
        rs.reset();
        SetProperties(dbs, ui, clock, list);
        return 0;
    });
}

int DeleteFromAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address) {
    const QString a = Trim(address);
    return ForEachMailList(dbs, [&](const QString& list) {
        const int result = DeleteAddress(dbs, a, list);
        if (result == 0) SetProperties(dbs, ui, clock, list);
        return result;
    });
}

int AddAddressToLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address, bool all,
                      const QString& selectedList) {
    if (all) return AddToAllLists(dbs, ui, clock, address);
    const QString list = Trim(selectedList);
    std::unique_ptr<Recordset> target;
    const int opened = OpenTable(dbs, target, list, false);
    if (opened != 0) return opened;
    RecordsetTarget sink(dbs.workspace, *target, clock);
    const int r = addresses::AddAddressFromText(u' ' + address + u' ', sink);
    if (r == 1) SetProperties(dbs, ui, clock, list);
    CloseTable(target);
    if (r == 0) return sink.lookupError() != 0 ? sink.lookupError() : err::AlreadyExists;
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
