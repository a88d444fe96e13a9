/*
 * Keeps two tables in the main database, one row per refused address and one per address and day
 * of a soft bounce, and applies refused addresses to the Mail Lists or the Remove table. The
 * recording and reading functions create the tables first and throw on failure; the three that act
 * on a list of addresses return a status number instead. Changes run in workspace transactions,
 * and because nested ones are savepoints, a soft bounce and the refusal it leads to are kept or
 * undone together.
 */
#include "database/refused_addresses.h"

#include <iterator>

#include "database/engine.h"
#include "database/list_database.h"
#include "database/mail_lists.h"
#include "database/remove_requests.h"
#include "platform/clock.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

namespace {

// The names RefusedTablesExist looks for. A table added to kSchema belongs here too, or a database
// that lacks only that table would pass as complete.
const char* const kTables[] = {"Refused", "SoftBounces"};

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS Refused (rf_address TEXT NOT NULL COLLATE NOCASE, "
    "rf_code INTEGER NOT NULL, rf_reply TEXT NOT NULL, rf_date TEXT NOT NULL, "
    "rf_list TEXT NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"Refused rf_address\" ON Refused (rf_address)",
    "CREATE TABLE IF NOT EXISTS SoftBounces (sb_address TEXT NOT NULL COLLATE NOCASE, "
    "sb_date TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS \"SoftBounces sb_address\" ON SoftBounces (sb_address, sb_date)",
};

}  // namespace

bool RefusedTablesExist(Database& main) {
    for (const char* table : kTables) {
        if (!main.tableExists(QString::fromLatin1(table))) return false;
    }
    return true;
}

void EnsureRefusedTables(Databases& dbs) {
    Database& main = Opened(dbs.MainDb);
    // Spares the usual call, even a plain read such as ListRefused, a transaction for the schema.
    if (RefusedTablesExist(main)) return;
    InTransaction(dbs.workspace, [&] {
        for (const char* sql : kSchema) main.execute(QString::fromLatin1(sql));
    });
}

bool RecordRefusal(Databases& dbs, const RefusedAddress& r) {
    EnsureRefusedTables(dbs);
    Database& main = Opened(dbs.MainDb);
    bool added = false;
    InTransaction(dbs.workspace, [&] {
        // Counted before the insert: afterwards the row exists either way, and a new refusal could
        // not be told from a renewed one.
        added = main.scalar(QStringLiteral("SELECT count(*) FROM Refused WHERE rf_address = ?1"),
                            {Trim(r.address)})
                    .toLongLong() == 0;
        // The update leaves rf_list alone, so the list of the first refusal stays. An address
        // refused in a broadcast to one list and later by a hard bounce, whose list is empty,
        // keeps the first list's name.
        main.execute(QStringLiteral("INSERT INTO Refused (rf_address, rf_code, rf_reply, rf_date, "
                                    "rf_list) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (rf_address) "
                                    "DO UPDATE SET rf_code = ?2, rf_reply = ?3, rf_date = ?4"),
                     {Trim(r.address), r.code, r.reply, StoredDate(r.date), r.list});
    });
    return added;
}

bool RecordSoftBounce(Databases& dbs, const RefusedAddress& bounce, int threshold, int days) {
    EnsureRefusedTables(dbs);
    Database& main = Opened(dbs.MainDb);
    const QString address = Trim(bounce.address);
    bool hard = false;
    InTransaction(dbs.workspace, [&] {
        // The index on SoftBounces is not unique; this NOT EXISTS is what holds the table to one
        // row per address and day.
        main.execute(
            QStringLiteral("INSERT INTO SoftBounces (sb_address, sb_date) SELECT ?1, ?2 WHERE NOT "
                           "EXISTS (SELECT 1 FROM SoftBounces WHERE sb_address = ?1 AND "
                           "sb_date = ?2)"),
            {address, StoredDate(bounce.date)});
        // The range leaves out its first day and includes its last: with days = 7, a bounce on the
        // 10th counts the 4th to the 10th. The dates are compared as text, so StoredDate has to
        // give a form that sorts by day, as the ISO form read back in ListRefused does.
        const qint64 count =
            main.scalar(QStringLiteral("SELECT count(*) FROM SoftBounces WHERE sb_address = ?1 "
                                       "AND sb_date > ?2 AND sb_date <= ?3"),
                        {address, StoredDate(bounce.date.addDays(-days)), StoredDate(bounce.date)})
                .toLongLong();
        // Below the threshold RecordRefusal is not called. With threshold 3, the third day in the
        // range records the address and gives true; a fourth renews the reply and gives false.
        hard = count >= threshold && RecordRefusal(dbs, bounce);
    });
    return hard;
}

std::vector<RefusedAddress> ListRefused(Databases& dbs) {
    EnsureRefusedTables(dbs);
    std::vector<RefusedAddress> out;
    auto rows = Opened(dbs.MainDb)
                    .openQuery(QStringLiteral("SELECT rf_address, rf_code, rf_reply, rf_date, "
                                              "rf_list FROM Refused ORDER BY rf_address"),
                               RecordsetType::Snapshot, RecordsetOption::ReadOnly);
    for (; !rows->isEOF(); rows->moveNext()) {
        RefusedAddress r;
        r.address = rows->field(QStringLiteral("rf_address")).toString();
        r.code = rows->field(QStringLiteral("rf_code")).toInt();
        r.reply = rows->field(QStringLiteral("rf_reply")).toString();
        r.date = QDate::fromString(rows->field(QStringLiteral("rf_date")).toString(), Qt::ISODate);
        r.list = rows->field(QStringLiteral("rf_list")).toString();
        out.push_back(std::move(r));
    }
    return out;
}

int ClearRefused(Databases& dbs, const QStringList& addresses) {
    try {
        EnsureRefusedTables(dbs);
        Database& main = Opened(dbs.MainDb);
        InTransaction(dbs.workspace, [&] {
            for (const QString& a : addresses) {
                main.execute(QStringLiteral("DELETE FROM Refused WHERE rf_address = ?1"),
                             {Trim(a)});
                // If the old bounces stayed, a single new one could reach the threshold and refuse
                // the address again at once.
                main.execute(QStringLiteral("DELETE FROM SoftBounces WHERE sb_address = ?1"),
                             {Trim(a)});
            }
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int RemoveRefusedFromLists(Databases& dbs, Ui& ui, const Clock& clock,
                           const QStringList& addresses) {
    // Asked before anything is changed, so a held list leaves every list as it was.
    if (AnyListHeld(dbs)) return kListsBusy;
    QStringList changed;
    try {
        Database& lists = Opened(dbs.ListDb);
        InTransaction(dbs.workspace, [&] {
            for (const QString& table : lists.tableNames()) {
                if (IsSystemTable(table)) continue;
                // A table name cannot be a bound parameter, so it is quoted into the text; the
                // address is bound.
                const QString remove = QStringLiteral("DELETE FROM ") + QuoteIdentifier(table) +
                                       QStringLiteral(" WHERE email_address = ?1");
                bool any = false;
                for (const QString& a : addresses) {
                    lists.execute(remove, {Trim(a)});
                    // changes() tells of the latest delete on this connection, so no other write
                    // may come between the two statements.
                    any = any || lists.scalar(QStringLiteral("SELECT changes()")).toInt() > 0;
                }
                if (any) changed << table;
            }
        });
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
    // Runs after the commit, and only for the lists that lost a row.
    for (const QString& table : changed) SetProperties(dbs, ui, clock, table);
    return 0;
}

int StoreRefusedAsRemoveRequests(Databases& dbs, Ui& ui, const Clock& clock,
                                 const QStringList& addresses) {
    try {
        InTransaction(dbs.workspace, [&] {
            for (const QString& a : addresses) {
                // PutRemoveRequest returns its error instead of throwing. Raising it here makes
                // InTransaction roll back: if the third of five fails, the first two are undone as
                // well.
                RaiseIfFailed(PutRemoveRequest(dbs, ui, clock, QStringLiteral("Remove"), a));
            }
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

}  // namespace kestrom::database
