/*
 * Keeps the Refused table of the main database and applies the user's bulk actions on refused
 * addresses to the Mail Lists and the remove requests. Recording, listing and clearing call
 * EnsureJournalTables before their statement names the table. Recording and listing let failures
 * through as exceptions, while the bulk actions catch KestromError and hand back its number. The
 * writes run inside InTransaction on the shared workspace, so a bulk action succeeds or fails as a
 * whole. Deleting from the lists or storing remove requests leaves the rows in Refused; only
 * clearing takes them out.
 */
#include "mail/refused_addresses.h"

#include "database/engine.h"
#include "database/list_database.h"
#include "database/mail_lists.h"
#include "database/remove_requests.h"
#include "mail/journal_tables.h"
#include "mail/mail_errors.h"
#include "platform/clock.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::mail {

void RecordRefusal(database::Databases& dbs, const RefusedAddress& r) {
    EnsureJournalTables(dbs);
    database::Database& main = database::Opened(dbs.MainDb);
    database::InTransaction(dbs.workspace, [&] {
        // The upsert leaves rf_list alone: an address first refused with 550 from list A and later
        // with 554 from list B gets the new code, reply and date but still names A.
        main.execute(QStringLiteral("INSERT INTO Refused (rf_address, rf_code, rf_reply, rf_date, "
                                    "rf_list) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (rf_address) "
                                    "DO UPDATE SET rf_code = ?2, rf_reply = ?3, rf_date = ?4"),
                     {Trim(r.address), r.code, r.reply, database::StoredDate(r.date), r.list});
    });
}

std::vector<RefusedAddress> ListRefused(database::Databases& dbs) {
    EnsureJournalTables(dbs);
    std::vector<RefusedAddress> out;
    auto rows =
        database::Opened(dbs.MainDb)
            .openQuery(QStringLiteral("SELECT rf_address, rf_code, rf_reply, rf_date, "
                                      "rf_list FROM Refused ORDER BY rf_address"),
                       database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    for (; !rows->isEOF(); rows->moveNext()) {
        RefusedAddress r;
        r.address = rows->field(QStringLiteral("rf_address")).toString();
        r.code = rows->field(QStringLiteral("rf_code")).toInt();
        r.reply = rows->field(QStringLiteral("rf_reply")).toString();
        // A stored text that is not an ISO date gives an invalid QDate, not an error.
        r.date = QDate::fromString(rows->field(QStringLiteral("rf_date")).toString(), Qt::ISODate);
        r.list = rows->field(QStringLiteral("rf_list")).toString();
        out.push_back(std::move(r));
    }
    return out;
}

int ClearRefused(database::Databases& dbs, const QStringList& addresses) {
    try {
        EnsureJournalTables(dbs);
        database::Database& main = database::Opened(dbs.MainDb);
        database::InTransaction(dbs.workspace, [&] {
            for (const QString& a : addresses) {
                // Trimmed as RecordRefusal trims it on storing, so spaces around the address do
                // not prevent the match. An address that is not in the table deletes nothing and
                // is no error.
                main.execute(QStringLiteral("DELETE FROM Refused WHERE rf_address = ?1"),
                             {Trim(a)});
            }
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int RemoveRefusedFromLists(database::Databases& dbs, Ui& ui, const Clock& clock,
                           const QStringList& addresses) {
    if (database::AnyListHeld(dbs)) return kListsBusy;
    QStringList changed;
    try {
        database::Database& lists = database::Opened(dbs.ListDb);
        database::InTransaction(dbs.workspace, [&] {
            for (const QString& table : lists.tableNames()) {
                if (database::IsSystemTable(table)) continue;
                // A table name cannot be bound as a parameter, so it is quoted into the text; the
                // address is bound.
                const QString remove = QStringLiteral("DELETE FROM ") +
                                       database::QuoteIdentifier(table) +
                                       QStringLiteral(" WHERE email_address = ?1");
                bool any = false;
                for (const QString& a : addresses) {
                    lists.execute(remove, {Trim(a)});
                    // changes() counts the rows of the latest DELETE, so it has to be read before
                    // the next one runs. Once a list is known to have changed the count is
                    // skipped, but the deletes go on.
                    any = any || lists.scalar(QStringLiteral("SELECT changes()")).toInt() > 0;
                }
                if (any) changed << table;
            }
        });
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
    // Waits for the commit, so a rollback cannot leave properties refreshed for deletions that
    // were undone.
    for (const QString& table : changed) database::SetProperties(dbs, ui, clock, table);
    return 0;
}

int StoreRefusedAsRemoveRequests(database::Databases& dbs, Ui& ui, const Clock& clock,
                                 const QStringList& addresses) {
    try {
        database::InTransaction(dbs.workspace, [&] {
            for (const QString& a : addresses) {
                // PutRemoveRequest reports failure by its return value; raising it is what makes
                // InTransaction undo the requests stored before it.
                RaiseIfFailed(
                    database::PutRemoveRequest(dbs, ui, clock, QStringLiteral("Remove"), a));
            }
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

}  // namespace kestrom::mail
