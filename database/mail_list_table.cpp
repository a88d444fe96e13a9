#include "database/mail_list_table.h"

#include <QCoreApplication>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::database {

// Index names share one name space with tables; a blank keeps them apart
// from every list name.
QString AddressIndexName(const QString& table) { return table + QStringLiteral(" eaddress"); }

QString CreateAddressIndex(const QString& table) {
    return QStringLiteral("CREATE UNIQUE INDEX ") + QuoteIdentifier(AddressIndexName(table)) +
           QStringLiteral(" ON ") + QuoteIdentifier(table) + QStringLiteral(" (email_address)");
}

void CreateMailListTable(Database& lists, const QString& name) {
    Database::CheckTableName(name);
    if (lists.tableExists(name)) {
        throw KestromError(
            err::TableExists,
            QCoreApplication::translate("kestrom::database::Messages", "Table '") + name +
                QCoreApplication::translate("kestrom::database::Messages", "' already exists."));
    }
    // The size check counts the whole value: length() stops at a NUL, which
    // no address holds.
    lists.inSavepoint([&] {
        lists.execute(QStringLiteral("CREATE TABLE ") + QuoteIdentifier(name) +
                      QStringLiteral(" (email_id INTEGER PRIMARY KEY, "
                                     "email_address TEXT(64) NOT NULL COLLATE NOCASE "
                                     "CHECK (length(email_address) <= 64 AND "
                                     "instr(CAST(email_address AS BLOB), x'00') = 0), "
                                     "email_sent INTEGER NOT NULL DEFAULT 0)"));
        lists.execute(CreateAddressIndex(name));
    });
}

}  // namespace kestrom::database
