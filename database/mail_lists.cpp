/*
 * Keeps each Mail List as a table in ListDb with a matching ListProperties row in MainDb. The two
 * are changed by separate calls: RenameTable and DeleteTable touch only the table,
 * RenameProperties and KillProperties only the row, so a caller has to pair them. RenameTable and
 * DeleteTable return a status, 0 for success, while the properties functions report failures
 * through Ui. RepairListProperties closes the gap when a table has no row.
 */
#include "database/mail_lists.h"

#include <QSet>

#include "database/mail_list_table.h"
#include "platform/clock.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

namespace {

// Only the plain letters A to Z count, so accented ones are dropped from list names: "Café 1"
// becomes "Caf_1".
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

const QString kSelectRow = QStringLiteral(
    "SELECT lp_name,lp_count,lp_created,lp_modified,lp_sent FROM ListProperties "
    "WHERE lp_name = ?1");

}  // namespace

// GetProperties parses the dates with the same Qt::ISODate format, so the two must change
// together.
QString StoredDate(const QDate& day) { return day.toString(Qt::ISODate); }

QString MakeTableName(const QString& typed) {
    QString name;
    for (const QChar ch : typed) {
        const char16_t c = ch.unicode();
        // Until the first letter is found, digits, blanks and underscores are skipped as well. "
        // 2nd List-A" therefore gives "nd_ListA": the blank and the 2 are skipped, the inner space
        // becomes an underscore and the hyphen is dropped.
        if (name.isEmpty()) {
            if (IsLetter(c)) name += ch;
        } else if (IsLetter(c) || IsDigit(c) || c == u'_') {
            name += ch;
        } else if (c == u'\n' || c == u'\r' || c == u' ') {
            name += u'_';
        }
    }
    // The cut comes after the cleaning, so dropped characters do not count towards the 40.
    return Trim(name.left(kMaxListNameLength));
}

ListNameProblem CheckListName(const QString& name) {
    if (IsSystemTable(name)) return ListNameProblem::Hidden;
    // A table added to the main database must be entered here too, or a list could take its name.
    // Whole names are compared without regard to case: "REMOVE" is refused, "Removed" is not.
    static const QString mainTables[] = {
        QStringLiteral("Messages"), QStringLiteral("ListProperties"), QStringLiteral("Remove"),
        QStringLiteral("DefaultNewsGroups"), QStringLiteral("NewsGrpTmp"),
        // The broadcast journal's, the refused addresses' and the send counts'.
        QStringLiteral("Broadcasts"), QStringLiteral("BroadcastRecipients"),
        QStringLiteral("Refused"), QStringLiteral("SendCounts")};
    for (const QString& table : mainTables) {
        if (Trim(name).compare(table, Qt::CaseInsensitive) == 0) return ListNameProblem::Reserved;
    }
    return ListNameProblem::None;
}

bool IsTableNameFree(Databases& dbs, const QString& name) {
    try {
        return !Opened(dbs.ListDb).tableExists(Trim(name));
    } catch (const KestromError&) {
        // A failed lookup counts as taken, so that no caller goes ahead with a name that could not
        // be checked.
        return false;
    }
}

int RenameTable(Databases& dbs, const QString& oldName, const QString& newName) {
    // A new name that differs from the old one only in case is refused as well, because the lookup
    // finds the list's own table.
    if (!IsTableNameFree(dbs, newName)) return err::AlreadyExists;
    try {
        Database& lists = Opened(dbs.ListDb);
        const QString from = Trim(oldName);
        const QString to = Trim(newName);
        // The address index carries the table's name, so it follows the table.
        const bool hasIndex = lists.indexExists(AddressIndexName(from));
        InTransaction(dbs.workspace, [&] {
            // The index is dropped under its old name and made again under the new one, so
            // "Friends eaddress" becomes "Pals eaddress". A list that had no index does not gain
            // one.
            if (hasIndex) {
                lists.execute(QStringLiteral("DROP INDEX ") +
                              QuoteIdentifier(AddressIndexName(from)));
            }
            lists.renameTable(from, to);
            if (hasIndex) lists.execute(CreateAddressIndex(to));
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int DeleteTable(Databases& dbs, const QString& name) {
    try {
        InTransaction(dbs.workspace, [&] { Opened(dbs.ListDb).deleteTable(Trim(name)); });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void SetProperties(Databases& dbs, Ui& ui, const Clock& clock, const QString& name) {
    try {
        const QString list = Trim(name);
        const qlonglong count =
            Opened(dbs.ListDb)
                .scalar(QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(list))
                .toLongLong();
        // One statement and no read held open across it, so a file that is
        // busy for a moment is waited for; one row per list whatever the case.
        InTransaction(dbs.workspace, [&] {
            // A new row gets today as both dates and 0 as its number sent. On a conflict only the
            // count and modification date change: a row created on 2024-01-02 with 7 sent keeps
            // both values when its count goes from 10 to 12. The conflict clause needs a unique
            // key on lp_name; without one SQLite rejects the statement.
            Opened(dbs.MainDb)
                .execute(QStringLiteral(
                             "INSERT INTO ListProperties "
                             "(lp_name, lp_count, lp_created, lp_modified, lp_sent) "
                             "VALUES (?1, ?2, ?3, ?3, 0) ON CONFLICT (lp_name) DO UPDATE SET "
                             "lp_count = excluded.lp_count, lp_modified = excluded.lp_modified"),
                         {list, count, StoredDate(clock.today())});
        });
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("SetProperties()"));
    }
}

void RepairListProperties(Databases& dbs, Ui& ui, const Clock& clock) {
    // The names are gathered first and written after the try block, where rs has gone out of
    // scope, so no read of ListProperties is open while SetProperties writes to it.
    QStringList missing;
    try {
        QSet<QString> known;
        std::unique_ptr<Recordset> rs =
            Opened(dbs.MainDb)
                .openQuery(QStringLiteral("SELECT lp_name FROM ListProperties"),
                           RecordsetType::Snapshot, RecordsetOption::ReadOnly);
        for (; !rs->isEOF(); rs->moveNext()) {
            // Both sides are put in lower case, so a row "friends" counts for a table "Friends".
            known.insert(rs->field(QStringLiteral("lp_name")).toString().toLower());
        }
        for (const QString& table : Opened(dbs.ListDb).tableNames()) {
            if (!IsSystemTable(table) && !known.contains(Trim(table).toLower())) missing << table;
        }
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("SetProperties()"));
        // With an incomplete set of known names, lists that have a row could look as if they had
        // none, so nothing is written.
        return;
    }
    for (const QString& list : missing) SetProperties(dbs, ui, clock, list);
}

bool GetProperties(Databases& dbs, Ui& ui, const QString& name, ListProperties& properties) {
    try {
        std::unique_ptr<Recordset> rs =
            Opened(dbs.MainDb)
                .openQuery(kSelectRow, RecordsetType::Snapshot, RecordsetOption::ReadOnly, {name});
        // A missing row is not reported as an error, and properties stays as the caller passed it.
        // After a failure partway through it may be partly filled, so use it only when the result
        // is true.
        if (rs->isEOF()) return false;
        properties.name = rs->field(QStringLiteral("lp_name")).toString();
        properties.count = static_cast<long>(rs->field(QStringLiteral("lp_count")).toLongLong());
        properties.created =
            QDate::fromString(rs->field(QStringLiteral("lp_created")).toString(), Qt::ISODate);
        properties.modified =
            QDate::fromString(rs->field(QStringLiteral("lp_modified")).toString(), Qt::ISODate);
        properties.sent = static_cast<long>(rs->field(QStringLiteral("lp_sent")).toLongLong());
        return true;
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("GetProperties()"));
        return false;
    }
}

// Both names are used as given, without the trimming that RenameTable does, so the caller should
// pass them already trimmed.
void RenameProperties(Databases& dbs, Ui& ui, const Clock& clock, const QString& oldName,
                      const QString& newName) {
    try {
        std::unique_ptr<Recordset> rs =
            Opened(dbs.MainDb)
                .openQuery(QStringLiteral(
                               "SELECT lp_name,lp_modified FROM ListProperties WHERE lp_name = ?1"),
                           RecordsetType::Updatable, RecordsetOption::DenyWrite, {oldName});
        if (rs->isEOF()) return;
        InTransaction(dbs.workspace, [&] {
            rs->edit();
            rs->setField(QStringLiteral("lp_name"), newName);
            rs->setField(QStringLiteral("lp_modified"), StoredDate(clock.today()));
            rs->update();
        });
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("RenameProperties()"));
    }
}

void KillProperties(Databases& dbs, Ui& ui, const QString& name) {
    try {
        InTransaction(dbs.workspace, [&] {
            // Deleting a name that has no row matches nothing and is no error.
            Opened(dbs.MainDb)
                .execute(QStringLiteral("DELETE FROM ListProperties WHERE lp_name = ?1"), {name});
        });
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("KillProperties()"));
    }
}

}  // namespace kestrom::database
