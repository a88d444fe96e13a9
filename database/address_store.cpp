#include "address_store.h"

#include <QLocale>

#include "clock.h"
#include "configuration.h"
#include "error_catalogue.h"
#include "kestrom_error.h"
#include "mail_lists.h"
#include "remove_requests.h"
#include "text.h"

namespace kestrom::database {

int AddRecord(Workspace&, Recordset& rs, const QString& value, int kind, const Clock& clock) {
    try {
        // The row goes in with one statement, atomic on its own and part of
        // whatever transaction or batch of the workspace is open: a failed
        // insert leaves the table as it was, without a savepoint per row.
        rs.addNew();
        if (kind == kMailListRow) {
            rs.setField(QStringLiteral("email_address"), value);
            rs.setField(QStringLiteral("email_sent"), 0);
        } else {
            rs.setField(QStringLiteral("Removes"), value);
            rs.setField(QStringLiteral("DateEntered"),
                        QLocale::system().toString(clock.today(), QLocale::ShortFormat));
        }
        rs.update();
        return 0;
    } catch (const KestromError& e) {
        rs.cancelUpdate();
        return StatusOf(e);
    }
}

bool IsRecordAbsent(Recordset& rs, const QString& value, int kind) {
    try {
        if (kind == kMailListRow) return !rs.findFirst(QStringLiteral("email_address"), value);
        if (kind == kGroupRow) {
            return !rs.findFirst(QStringLiteral("group_name"), config::StripNull(Trim(value)));
        }
        return !rs.findFirst(QStringLiteral("Removes"), value);
    } catch (const KestromError&) {
        return false;
    }
}

int DeleteAddress(Databases& dbs, const QString& address, const QString& list) {
    try {
        Database& lists = Opened(dbs.ListDb);
        InTransaction(dbs.workspace, [&] {
            lists.execute(QStringLiteral("DELETE FROM ") + QuoteIdentifier(Trim(list)) +
                              QStringLiteral(" WHERE email_address = ?1"),
                          {Trim(address)});
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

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
    if (!import::HasAddress(line)) return false;
    const QString a = Trim(line);
    try {
        for (const QString& table : MailLists(dbs)) {
            std::unique_ptr<Recordset> rs =
                Opened(dbs.ListDb)
                    .openRecordset(table, RecordsetType::Updatable, RecordsetOption::DenyWrite);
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
    const int r = import::AddAddressFromText(u' ' + address + u' ', sink);
    if (r == 1) SetProperties(dbs, ui, clock, list);
    CloseTable(target);
    if (r == 0) return err::AlreadyExists;
    if (r == -1) return err::NotValid;
    return 0;
}

int RemoveAddressFromLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address,
                           bool all, const QString& selectedList) {
    const QString line = u' ' + address + u' ';
    if (!import::HasAddress(line)) return err::NotValid;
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

bool RecordsetTarget::IsAbsent(const QString& address) {
    return IsRecordAbsent(rs_, address, kMailListRow);
}

int RecordsetTarget::Add(const QString& address) {
    return AddRecord(workspace_, rs_, address, kMailListRow, clock_);
}

}  // namespace kestrom::database
