#pragma once

// Real ODBC data sources for the tests: the process's own driver list,
// machine-wide and user data source files (unixODBC reads ODBCSYSINI and
// ODBCINI), the SQLite ODBC driver over fixture database files, and a
// private PostgreSQL 15 cluster reached through its ODBC driver.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "tests/servers/server_process.h"

namespace kestrom::test::servers {

inline const QString kSqliteDriver = QStringLiteral("SQLite3");
inline const QString kPostgresDriver = QStringLiteral("PostgreSQL Unicode");

using IniEntries = std::vector<std::pair<QString, QString>>;

// The data source files of this process. Made once, before the first ODBC
// call (the driver manager keeps the paths it read first); each test sets
// the sources it needs with setSystem/setUser, which rewrite the files.
// The driver manager keeps every value it read for 20 seconds whatever the
// file holds since: a test that gives a name other entries than an earlier
// test gave it must use a name of its own.
class OdbcFiles {
public:
    static OdbcFiles& instance();

    // Replaces every machine-wide (system) or user data source. Each entry
    // is a section name and its key=value lines; a section with no lines is
    // still written.
    void setSystem(const std::vector<std::pair<QString, IniEntries>>& sections);
    void setUser(const std::vector<std::pair<QString, IniEntries>>& sections);
    // Removes the user file, or the system one, altogether.
    void removeUser();
    void removeSystem();

    QString folder() const { return folder_.path(); }
    // A path for a fixture file (a database) below the folder.
    QString file(const QString& name) const { return folder_.file(name); }

private:
    OdbcFiles();
    ServerFolder folder_;
};

// Runs statements on a SQLite file (created when missing); false on failure.
bool SqliteExec(const QString& path, const QString& sql);

// The entries of a SQLite data source over the file.
IniEntries SqliteSource(const QString& databasePath);

// A PostgreSQL 15 server on 127.0.0.1 with a UTF-8 database "kestrom", a
// login role "reader" (password "reader-pw") and a superuser path through
// psql for setting up tables. Every statement the server runs is logged.
class PostgresServer {
public:
    // Started once per test executable, stopped when it ends; isValid() is
    // false (with why()) when it could not start.
    static PostgresServer& shared();
    ~PostgresServer();

    bool isValid() const { return running_; }
    QString why() const { return why_; }
    quint16 port() const { return port_; }

    // Runs SQL as the superuser in the database; false (and why()) on failure.
    bool psql(const QString& sql, const QString& database = QStringLiteral("kestrom"));
    // The entries of a data source over the database, as the role.
    IniEntries source(const QString& password = QStringLiteral("reader-pw"),
                      quint16 port = 0) const;
    // The statements logged from now on are those statementsSinceMark gives.
    void mark();
    QStringList statementsSinceMark() const;

    void stop();

private:
    PostgresServer();
    bool start();

    ServerFolder folder_;
    quint16 port_ = 0;
    bool running_ = false;
    QString why_;
    qint64 logMark_ = 0;
};

}  // namespace kestrom::test::servers
