/*
 * Makes sure the main database can hold stored broadcasts, their recipients' states and the send
 * counts. The existence check also asks for the refused-address tables, so one true answer covers
 * both groups. Creation starts with that check and returns at once when it holds; otherwise the
 * refused tables are made first, then this group's own statements run in one transaction.
 */
#include "mail/journal_tables.h"

#include <iterator>

#include "database/engine.h"
#include "database/list_database.h"
#include "database/refused_addresses.h"

namespace kestrom::mail {

namespace {

const char* const kJournalTables[] = {"Broadcasts", "BroadcastRecipients", "SendCounts"};

// With IF NOT EXISTS on each statement, the whole set can run over a database that has some of the
// tables: existing ones keep their rows.
const char* const kJournalSchema[] = {
    "CREATE TABLE IF NOT EXISTS Broadcasts (bc_id INTEGER PRIMARY KEY, "
    "bc_version INTEGER NOT NULL, bc_started TEXT NOT NULL, bc_name TEXT NOT NULL, "
    "bc_subject TEXT NOT NULL, bc_lists TEXT NOT NULL, bc_server TEXT NOT NULL, "
    "bc_sender TEXT NOT NULL, bc_count INTEGER NOT NULL, bc_message BLOB NOT NULL, "
    "bc_digest TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS BroadcastRecipients (br_broadcast INTEGER NOT NULL, "
    "br_index INTEGER NOT NULL, br_address TEXT NOT NULL, br_lists TEXT NOT NULL, "
    "br_state INTEGER NOT NULL DEFAULT 0, br_reply TEXT, "
    "PRIMARY KEY (br_broadcast, br_index)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS SendCounts (sc_server TEXT NOT NULL, sc_at INTEGER NOT NULL, "
    "sc_recipients INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS \"SendCounts sc_server\" ON SendCounts (sc_server, sc_at)",
};

}  // namespace

bool JournalTablesExist(database::Database& main) {
    int found = 0;
    for (const char* table : kJournalTables)
        found += main.tableExists(QString::fromLatin1(table)) ? 1 : 0;
    return found == static_cast<int>(std::size(kJournalTables)) &&
           database::RefusedTablesExist(main);
}

void EnsureJournalTables(database::Databases& dbs) {
    database::Database& main = database::Opened(dbs.MainDb);
    if (JournalTablesExist(main)) return;
    // If this throws, none of the statements below has run.
    database::EnsureRefusedTables(dbs);
    database::InTransaction(dbs.workspace, [&] {
        for (const char* sql : kJournalSchema) main.execute(QString::fromLatin1(sql));
    });
}

}  // namespace kestrom::mail
