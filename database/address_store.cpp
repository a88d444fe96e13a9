#include "database/address_store.h"

#include <QCoreApplication>
#include <QLocale>

#include "platform/clock.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

int AddRecord(Workspace&, Recordset& rs, const QString& value, int kind, const Clock& clock) {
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

int FindRecord(Recordset& rs, const QString& value, int kind, bool& found) {
    try {
        if (kind == kMailListRow) {
            found = rs.contains(QStringLiteral("email_address"), value);
        } else if (kind == kGroupRow) {
            found = rs.contains(QStringLiteral("group_name"), StripNull(Trim(value)));
        } else {
            found = rs.contains(QStringLiteral("Removes"), value);
        }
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
