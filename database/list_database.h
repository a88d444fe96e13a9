#pragma once

// The program's two database files, their schema, table access by name and
// maintenance.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "database/engine.h"

namespace kestrom::database {

// What holds a Mail List open: an import's target list, or a list a
// broadcast reads.
enum class ListUse { Import, Broadcast };

struct HeldList {
    QString name;
    ListUse use;
};

// Both files and the default workspace that spans them. The application
// folder is the per-user data folder; the files live in its "data" folder.
struct Databases {
    explicit Databases(QString folder) : applicationFolder(std::move(folder)) {}

    QString dataFolder() const { return applicationFolder + QStringLiteral("/data"); }
    QString mainPath() const { return dataFolder() + QStringLiteral("/libmain.db"); }
    QString listPath() const { return dataFolder() + QStringLiteral("/libmail.db"); }
    QString mainCopyPath() const { return dataFolder() + QStringLiteral("/system~1.db"); }
    QString listCopyPath() const { return dataFolder() + QStringLiteral("/mail~1.db"); }

    QString applicationFolder;
    Workspace workspace;  // declared first: the files detach from it when they close
    std::unique_ptr<Database> MainDb;
    std::unique_ptr<Database> ListDb;
    // Mail Lists a running operation keeps open, by name without regard to
    // case: they are not renamed, deleted or closed under it.
    std::vector<HeldList> heldLists;
};

// The list is held open until its release; holds of one list add up.
void HoldList(Databases& dbs, const QString& name, ListUse use);
void ReleaseList(Databases& dbs, const QString& name, ListUse use);
bool IsListHeld(const Databases& dbs, const QString& name);
// What holds the list, when something does: a broadcast before an import.
std::optional<ListUse> ListHeldFor(const Databases& dbs, const QString& name);
bool AnyListHeld(const Databases& dbs);
bool AnyListHeld(const Databases& dbs, ListUse use);

// The open file behind a handle; error 91 when it is not open.
Database& Opened(const std::unique_ptr<Database>& db);

// The per-user data folder (honours XDG_DATA_HOME).
QString DefaultApplicationFolder();

// Opens the main database, creating it with its five tables when missing,
// then the lists database. 0, or the number of the error that stopped it.
int OpenDatabases(Databases& dbs);
int CloseDatabases(Databases& dbs);

// Opens a table as a record set: the reserved names NewsGrpTmp,
// DefaultNewsGroups and Remove are tables of the main database (case
// matters), Messages opens nothing, any other name is a Mail List, created
// first when create is set. Errors 3008 and 3010 skip their step.
int OpenTable(Databases& dbs, std::unique_ptr<Recordset>& rs, const QString& name, bool create);
// An error reaches the caller.
void CloseTable(std::unique_ptr<Recordset>& rs);

// The engine's own tables: names beginning with "msys" or "sqlite_" in any
// case, after trimming blanks.
bool IsSystemTable(const QString& name);

inline constexpr int kCompact = 0;
inline constexpr int kRepair = 1;

// Compacts (0) or repairs (1) both files, main database first, reporting
// progress values to the callback. 0, or an error number.
int RunDbMaintenance(Databases& dbs, int operation, const std::function<void(int)>& progress);

}  // namespace kestrom::database
