#pragma once

// The main database's tables of the broadcast journal, the refused
// addresses and the send counts: created when first needed.

namespace kestrom::database {
class Database;
struct Databases;
}  // namespace kestrom::database

namespace kestrom::mail {

// Creates the tables that are missing. Throws.
void EnsureJournalTables(database::Databases& dbs);
// True when all of them are there.
bool JournalTablesExist(database::Database& main);

}  // namespace kestrom::mail
