#include "database/address_store.h"

#include <QCoreApplication>
#include <QLocale>

#include "platform/clock.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

namespace {

// The field a kind of row is looked up and added by.
QString KeyField(int kind) {
    if (kind == kMailListRow) return QStringLiteral("email_address");
    if (kind == kGroupRow) return QStringLiteral("group_name");
    return QStringLiteral("Removes");
}

// Rows are added to Mail Lists and the Remove table only.
QString AddedField(int kind) { return KeyField(kind == kMailListRow ? kMailListRow : kRemoveRow); }

// Sets the new row's fields, then writes it with the given statement.
template <class Write>
int AddWith(Recordset& rs, const QString& value, int kind, const Clock& clock, Write write) {
    try {
        // The row goes in with one statement, atomic on its own and part of
        // whatever transaction or batch of the workspace is open: a failed
        // insert leaves the table as it was, without a savepoint per row.
        if (kind == kMailListRow && value.contains(QChar(u'\0'))) {
            // Tables of earlier versions count an address only up to a NUL.
            throw KestromError(err::FieldTooSmall, QCoreApplication::translate(
                                                       "kestrom::database::Messages",
                                                       "An address cannot hold a NUL character."));
        }
        rs.addNew();
        rs.setField(AddedField(kind), value);
        if (kind == kMailListRow) {
            rs.setField(QStringLiteral("email_sent"), 0);
        } else {
            rs.setField(QStringLiteral("DateEntered"),
                        QLocale::system().toString(clock.today(), QLocale::ShortFormat));
        }
        write();
        return 0;
    } catch (const KestromError& e) {
        rs.cancelUpdate();
        return StatusOf(e);
    }
}

}  // namespace

int AddRecord(Workspace&, Recordset& rs, const QString& value, int kind, const Clock& clock) {
    return AddWith(rs, value, kind, clock, [&] { rs.update(); });
}

int AddRecordUnlessFound(Recordset& rs, const QString& value, int kind, const Clock& clock,
                         bool& added) {
    added = false;
    return AddWith(rs, value, kind, clock,
                   [&] { added = rs.updateUnlessContains(AddedField(kind)); });
}

int FindRecord(Recordset& rs, const QString& value, int kind, bool& found) {
    try {
        found = rs.contains(KeyField(kind), kind == kGroupRow ? StripNull(Trim(value)) : value);
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

bool IsRecordAbsent(Recordset& rs, const QString& value, int kind) {
    bool found = false;
    return FindRecord(rs, value, kind, found) == 0 && !found;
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

}  // namespace kestrom::database
