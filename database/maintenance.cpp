#include "database/maintenance.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "database/engine.h"
#include "database/sqlite_binding.h"
#include "platform/error_catalogue.h"

namespace kestrom::database {

namespace {

void SyncFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Flushing a read-only descriptor still writes the file's data out.
        ::fdatasync(file.handle());
    }
}

std::unique_ptr<SQLite::Database> OpenExclusive(const QString& path) {
    auto connection =
        std::make_unique<SQLite::Database>(Utf8(path), SQLite::OPEN_READWRITE, kBusyTimeoutMs);
    connection->exec("PRAGMA locking_mode=EXCLUSIVE");
    // The first read takes the lock; anyone else using the file makes it busy.
    connection->exec("SELECT count(*) FROM sqlite_master");
    connection->exec("BEGIN EXCLUSIVE");
    connection->exec("COMMIT");
    return connection;
}

}  // namespace

void CompactDatabase(const QString& source, const QString& target) {
    // A copy left by an earlier run is not ours to overwrite or remove.
    if (QFileInfo::exists(target)) {
        Throw(err::DatabaseExists,
              QStringLiteral("The file ") + target + QStringLiteral(" already exists."));
    }
    try {
        {
            std::unique_ptr<SQLite::Database> connection = OpenExclusive(source);
            SQLite::Statement vacuum(*connection, "VACUUM INTO ?1");
            vacuum.bind(1, Utf8(target));
            vacuum.exec();
        }
        SyncFile(target);
    } catch (const SQLite::Exception& e) {
        QFile::remove(target);
        ThrowEngineError(e);
    }
}

void RepairDatabase(const QString& path) {
    try {
        std::unique_ptr<SQLite::Database> connection = OpenExclusive(path);
        auto check = [&]() {
            SQLite::Statement q(*connection, "PRAGMA integrity_check");
            QString first;
            if (q.executeStep()) first = QString::fromUtf8(q.getColumn(0).getText());
            return first;
        };
        connection->exec("REINDEX");
        const QString result = check();
        if (result != u"ok") {
            Throw(err::DatabaseDamaged,
                  QStringLiteral("The database file is damaged and could not be repaired: ") +
                      result);
        }
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

}  // namespace kestrom::database
