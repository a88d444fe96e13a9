#pragma once

// Mail Lists written and read straight through the lists database, for
// tests that need lists to start from or to look into.

#include <QString>
#include <QStringList>

#include "database/engine.h"
#include "database/mail_list_table.h"

namespace kestrom::test {

// A Mail List holding the addresses in their order; those also in `sent`
// carry the sent mark.
inline void MakeMailList(database::Database& lists, const QString& name,
                         const QStringList& addresses, const QStringList& sent = {}) {
    database::CreateMailListTable(lists, name);
    for (const QString& a : addresses) {
        lists.execute(QStringLiteral("INSERT INTO ") + database::QuoteIdentifier(name) +
                          QStringLiteral(" (email_address, email_sent) VALUES (?1, ?2)"),
                      {a, sent.contains(a) ? -1 : 0});
    }
}

// The addresses of a list in the order they went in.
inline QStringList ListAddresses(database::Database& lists, const QString& name) {
    QStringList out;
    auto rs =
        lists.openQuery(QStringLiteral("SELECT email_address FROM ") +
                            database::QuoteIdentifier(name) + QStringLiteral(" ORDER BY email_id"),
                        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    for (; !rs->isEOF(); rs->moveNext())
        out << rs->field(QStringLiteral("email_address")).toString();
    return out;
}

}  // namespace kestrom::test
