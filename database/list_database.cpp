/*
 * Opens, creates and closes the two database files, hands out record sets by table name, and
 * compacts or repairs both files. The functions that return a status turn a KestromError into its
 * number, while the helpers they call throw. Maintenance works on closed files by path, so it
 * closes both databases first and opens them again afterwards. Holds on Mail Lists are entries in
 * memory; closing and maintenance do not look at them, so a caller has to ask first.
 */
#include "database/list_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "database/mail_list_table.h"
#include "database/maintenance.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

namespace {

// The main database's tables and the columns the program reads.
struct MainTable {
    const char* name;
    // An initializer_list does not own its elements; these stay valid because the table below is a
    // namespace-scope array, which keeps them for the whole run.
    std::initializer_list<const char*> columns;
};
// Only tables present in a file are checked against this, so one without the broadcast tables
// still passes. A column added here makes every file whose existing table lacks it be refused,
// since the check runs before CreateMainTables.
const MainTable kMainTables[] = {
    {"Messages", {"msg_name", "msg_subj", "msg_body"}},
    {"ListProperties", {"lp_name", "lp_count", "lp_created", "lp_modified", "lp_sent"}},
    {"Remove", {"Removes", "DateEntered"}},
    {"DefaultNewsGroups", {"group_name"}},
    {"NewsGrpTmp", {"group_name"}},
    // Created by the broadcast journal when it is first used.
    {"Broadcasts", {"bc_id", "bc_version", "bc_count", "bc_message", "bc_digest"}},
    {"BroadcastRecipients", {"br_broadcast", "br_index", "br_address", "br_state"}},
    {"Refused", {"rf_address", "rf_reply", "rf_date"}},
    {"SendCounts", {"sc_server", "sc_at", "sc_recipients"}},
};

// A file of another program is refused before anything is written to it: an
// empty file becomes the main database, any other must hold at least one
// of its tables, and each of them with its columns.
void AcceptMainDatabase(Database& db) {
    const QStringList tables = db.tableNames();
    if (tables.isEmpty()) return;
    bool ours = false;
    for (const MainTable& table : kMainTables) {
        const QString name = QString::fromLatin1(table.name);
        if (!db.tableExists(name)) continue;
        ours = true;
        const QStringList fields = db.fieldNames(name);
        for (const char* column : table.columns) {
            if (!fields.contains(QString::fromLatin1(column), Qt::CaseInsensitive)) ours = false;
        }
        // Stops at the first incomplete table; otherwise a later complete one would set ours again
        // and the file would pass.
        if (!ours) break;
    }
    if (!ours) {
        throw KestromError(err::UnrecognizedFormat,
                           QStringLiteral("The file ") + db.path() +
                               QStringLiteral(" is not a Kestrom database."));
    }
}

// Old files may hold two properties rows for one list; the first one stays.
void MakeListPropertiesUnique(Database& db) {
    // No row, and so an invalid value, means the index is absent or exists without being unique;
    // both cases go on to the rebuild.
    const bool unique =
        db.scalar(QStringLiteral("SELECT 1 FROM pragma_index_list('ListProperties') "
                                 "WHERE name = 'ListProperties lp_name' AND \"unique\" = 1"))
            .isValid();
    if (unique) return;
    // Duplicates go first, because SQLite cannot build a unique index over them. Grouping follows
    // the column's collation: under NOCASE, "News" in row 3 and "NEWS" in row 7 are one group and
    // row 3 stays.
    db.execute(
        QStringLiteral("DELETE FROM ListProperties WHERE rowid NOT IN "
                       "(SELECT min(rowid) FROM ListProperties GROUP BY lp_name)"));
    db.execute(QStringLiteral("DROP INDEX IF EXISTS \"ListProperties lp_name\""));
    db.execute(QStringLiteral(
        "CREATE UNIQUE INDEX \"ListProperties lp_name\" ON ListProperties (lp_name)"));
}

// Runs at every opening, so each statement must tolerate what already exists. The ListProperties
// index is left out of the array because duplicates must be removed before it is built. One
// transaction keeps that removal and the new index together.
void CreateMainTables(Database& db) {
    static const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS Messages "
        "(msg_name TEXT COLLATE NOCASE, msg_subj TEXT, msg_body TEXT)",
        "CREATE INDEX IF NOT EXISTS \"Messages msg_name\" ON Messages (msg_name)",
        "CREATE TABLE IF NOT EXISTS ListProperties (lp_name TEXT COLLATE NOCASE, "
        "lp_count INTEGER, lp_created TEXT, lp_modified TEXT, lp_sent INTEGER)",
        "CREATE TABLE IF NOT EXISTS Remove (Removes TEXT COLLATE NOCASE, DateEntered TEXT)",
        "CREATE INDEX IF NOT EXISTS \"Remove Removes\" ON Remove (Removes)",
        "CREATE TABLE IF NOT EXISTS DefaultNewsGroups (group_name TEXT COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS \"DefaultNewsGroups group_name\" "
        "ON DefaultNewsGroups (group_name)",
        "CREATE TABLE IF NOT EXISTS NewsGrpTmp (group_name TEXT COLLATE NOCASE)",
        "CREATE INDEX IF NOT EXISTS \"NewsGrpTmp group_name\" ON NewsGrpTmp (group_name)",
    };
    db.execute(QStringLiteral("BEGIN"));
    try {
        for (const char* sql : statements) db.execute(QString::fromLatin1(sql));
        MakeListPropertiesUnique(db);
        db.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // ROLLBACK can fail when SQLite has already rolled back by itself, as it may on a full
        // disk.
        try {
            db.execute(QStringLiteral("ROLLBACK"));
        } catch (const KestromError&) {
            // The failure that got here is the one to report.
        }
        throw;
    }
}

}  // namespace

void HoldList(Databases& dbs, const QString& name, ListUse use) {
    // Stored trimmed, so the lookups need to trim only their own argument. A repeated hold adds a
    // second entry.
    dbs.heldLists.push_back({Trim(name), use});
}

void ReleaseList(Databases& dbs, const QString& name, ListUse use) {
    const QString list = Trim(name);
    const auto held = std::find_if(dbs.heldLists.begin(), dbs.heldLists.end(), [&](const auto& h) {
        return h.use == use && h.name.compare(list, Qt::CaseInsensitive) == 0;
    });
    // Removes one entry with the same use: a list held twice for an import needs two releases, and
    // releasing what is not held does nothing.
    if (held != dbs.heldLists.end()) dbs.heldLists.erase(held);
}

bool IsListHeld(const Databases& dbs, const QString& name) {
    return ListHeldFor(dbs, name).has_value();
}

std::optional<ListUse> ListHeldFor(const Databases& dbs, const QString& name) {
    const QString list = Trim(name);
    std::optional<ListUse> use;
    for (const HeldList& held : dbs.heldLists) {
        if (held.name.compare(list, Qt::CaseInsensitive) != 0) continue;
        // A broadcast ends the search at once, while an import is only remembered, so the order in
        // which holds were taken does not matter.
        if (held.use == ListUse::Broadcast) return held.use;
        use = held.use;
    }
    return use;
}

bool AnyListHeld(const Databases& dbs) { return !dbs.heldLists.empty(); }

bool AnyListHeld(const Databases& dbs, ListUse use) {
    return std::any_of(dbs.heldLists.begin(), dbs.heldLists.end(),
                       [use](const HeldList& held) { return held.use == use; });
}

Database& Opened(const std::unique_ptr<Database>& db) {
    // A handle can be empty, or still hold a Database whose connection was closed; both count as
    // not open.
    if (db == nullptr || !db->isOpen()) Raise(err::ObjectNotSet);
    return *db;
}

QString DefaultApplicationFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

int OpenDatabases(Databases& dbs) {
    try {
        if (!QDir().mkpath(dbs.dataFolder())) {
            throw KestromError(err::InvalidPath, QStringLiteral("The folder ") + dbs.dataFolder() +
                                                     QStringLiteral(" cannot be created."));
        }
        // The handles keep their closed objects until the assignments below, so if opening fails,
        // Opened still raises for them.
        if (dbs.MainDb) dbs.MainDb->close();
        if (dbs.ListDb) dbs.ListDb->close();
        dbs.MainDb = Database::open(dbs.mainPath(), &dbs.workspace, AcceptMainDatabase);
        CreateMainTables(*dbs.MainDb);
        dbs.ListDb = Database::open(dbs.listPath(), &dbs.workspace);
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int CloseDatabases(Databases& dbs) {
    try {
        // Each handle is emptied only after its close succeeds; an error here leaves both handles
        // set and the lists database untouched.
        if (dbs.MainDb) dbs.MainDb->close();
        dbs.MainDb.reset();
        if (dbs.ListDb) dbs.ListDb->close();
        dbs.ListDb.reset();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int OpenTable(Databases& dbs, std::unique_ptr<Recordset>& rs, const QString& name, bool create) {
    // A skipped step still ends in status 0 and leaves rs as it was, so a caller must test rs as
    // well. With create set, an existing table skips the creation and is then simply opened.
    auto step = [](auto&& action) {
        try {
            action();
        } catch (const KestromError& e) {
            if (e.number() != err::TableLocked && e.number() != err::TableExists) throw;
        }
    };
    try {
        if (name == u"NewsGrpTmp") {
            step([&] { rs = Opened(dbs.MainDb).openTable(name, RecordsetType::Updatable); });
        } else if (name == u"DefaultNewsGroups" || name == u"Remove") {
            step([&] {
                rs = Opened(dbs.MainDb)
                         .openTable(name, RecordsetType::Updatable, RecordsetOption::DenyWrite);
            });
        } else if (name == u"Messages") {
            // Messages are read and written by their own statements.
        } else {
            Database& lists = Opened(dbs.ListDb);
            // Reserved names never get here, so create has no effect on them; "remove" in lower
            // case does, and is taken as a Mail List.
            if (create) step([&] { CreateMailListTable(lists, name); });
            step([&] {
                rs = lists.openTable(name, RecordsetType::Updatable, RecordsetOption::DenyWrite);
            });
        }
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void CloseTable(std::unique_ptr<Recordset>& rs) {
    // If close throws, rs keeps its record set.
    if (rs) rs->close();
    rs.reset();
}

bool IsSystemTable(const QString& name) {
    const QString t = Trim(name);
    return t.startsWith(u"msys", Qt::CaseInsensitive) ||
           t.startsWith(u"sqlite_", Qt::CaseInsensitive);
}

int RunDbMaintenance(Databases& dbs, int operation, const std::function<void(int)>& progress) {
    try {
        RaiseIfFailed(CloseDatabases(dbs));
        // The callback must not be empty: calling an empty std::function throws bad_function_call,
        // which the handler below does not catch.
        progress(10);
        // Any value other than kCompact repairs. Progress reaches 100 before the files are
        // reopened, so only the returned status tells success.
        if (operation == kCompact) {
            CompactDatabase(dbs.mainPath(), dbs.mainCopyPath(), [&] { progress(25); });
            progress(25);
            CompactDatabase(dbs.listPath(), dbs.listCopyPath(), [&] { progress(75); });
            progress(100);
        } else {
            progress(33);
            RepairDatabase(dbs.mainPath());
            progress(66);
            RepairDatabase(dbs.listPath());
            progress(100);
        }
        RaiseIfFailed(OpenDatabases(dbs));
        return 0;
    } catch (const KestromError& e) {
        // Reopen what is there, so the program goes on working after the
        // failure; the result stays the failure's number.
        const KestromError failure = e;
        // After a successful close both handles are empty, so a failure in the work itself leads
        // to reopening here; the status of that attempt is dropped.
        if (!dbs.MainDb || !dbs.ListDb) OpenDatabases(dbs);
        return StatusOf(failure);
    }
}

}  // namespace kestrom::database
