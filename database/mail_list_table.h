#pragma once

// The table that holds one Mail List.

#include <QString>

#include "database/engine.h"

namespace kestrom::database {

// A Mail List table: email_id, email_address (64 characters, unique
// without regard to case, no NUL), email_sent; 3010 when the name exists.
void CreateMailListTable(Database& lists, const QString& name);

// The unique index on the addresses of a list carries the list's name.
QString AddressIndexName(const QString& table);
QString CreateAddressIndex(const QString& table);

}  // namespace kestrom::database
