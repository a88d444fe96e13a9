#pragma once

// The main database's tables of the broadcast journal and the send
// counts, with the refused addresses': created when first needed.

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
