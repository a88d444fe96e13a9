#include "database/maintenance.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "database/engine.h"
#include "database/sqlite_binding.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::database {

namespace {

void SyncFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Flushing a read-only descriptor still writes the file's data out.
        ::fdatasync(file.handle());
    }
}

void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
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

QString IntegrityCheck(SQLite::Database& connection) {
    SQLite::Statement q(connection, "PRAGMA integrity_check");
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QString();
}

}  // namespace

void CompactDatabase(const QString& path, const QString& copy,
                     const std::function<void()>& copied) {
    const bool leftover = QFileInfo::exists(copy);
    if (leftover && !QFileInfo::exists(path)) {
        // Then the copy may be all there is of the database: it stays.
        Throw(err::DatabaseExists,
              QCoreApplication::translate("kestrom::database::Messages", "The file ") + copy +
                  QCoreApplication::translate("kestrom::database::Messages", " already exists."));
    }
    bool copyIsOurs = false;
    try {
        // Held until the finished copy has replaced the file, so nobody
        // writes to the original in between.
        std::unique_ptr<SQLite::Database> connection = OpenExclusive(path);
        if (leftover) {
            // The original is only ever replaced by one rename, so a copy
            // beside a whole original is the remains of an interrupted run.
            if (IntegrityCheck(*connection) != u"ok") {
                Throw(err::DatabaseExists,
                      QCoreApplication::translate("kestrom::database::Messages", "The file ") +
                          copy +
                          QCoreApplication::translate("kestrom::database::Messages",
                                                      " already exists."));
            }
            QFile::remove(copy);
        }
        // Everything into the file itself, so no log of the old file is left
        // under the name beside the new one.
        connection->exec("PRAGMA wal_checkpoint(TRUNCATE)");
        connection->exec("PRAGMA journal_mode=DELETE");
        copyIsOurs = true;
        SQLite::Statement vacuum(*connection, "VACUUM INTO ?1");
        vacuum.bind(1, Utf8(copy));
        vacuum.exec();
        SyncFile(copy);
        if (copied) copied();
        if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) !=
            0) {
            throw KestromError(err::DiskError, QString::fromLocal8Bit(std::strerror(errno)));
        }
        copyIsOurs = false;
        SyncFolder(QFileInfo(path).absolutePath());
    } catch (const SQLite::Exception& e) {
        if (copyIsOurs) QFile::remove(copy);
        ThrowEngineError(e);
    } catch (...) {
        if (copyIsOurs) QFile::remove(copy);
        throw;
    }
}

void RepairDatabase(const QString& path) {
    try {
        std::unique_ptr<SQLite::Database> connection = OpenExclusive(path);
        connection->exec("REINDEX");
        const QString result = IntegrityCheck(*connection);
        if (result != u"ok") {
            Throw(err::DatabaseDamaged,
                  QCoreApplication::translate(
                      "kestrom::database::Messages",
                      "The database file is damaged and could not be repaired: ") +
                      result);
        }
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

}  // namespace kestrom::database
