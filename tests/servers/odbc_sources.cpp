/*
 * Gives the tests real data sources to connect to. ODBC settings are ini files in one folder,
 * which environment variables point unixODBC at, and SQLite fixtures are made through the SQLite
 * library itself. The PostgreSQL cluster is driven from outside with initdb, pg_ctl and psql, run
 * as the postgres user; psql() and stop() act only while running_ is set. The server log doubles
 * as the record of statements: mark() remembers a position and statementsSinceMark() parses what
 * follows it.
 */
#include "tests/servers/odbc_sources.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

namespace kestrom::test::servers {

namespace {

const QString kDriverFolder = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/");
const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

QByteArray IniText(const std::vector<std::pair<QString, IniEntries>>& sections) {
    QByteArray out;
    for (const auto& [name, entries] : sections) {
        out += '[' + name.toUtf8() + "]\n";
        for (const auto& [key, value] : entries) out += key.toUtf8() + '=' + value.toUtf8() + '\n';
        out += '\n';
    }
    return out;
}

// Runs a program as the postgres user; its exit code, output kept in out.
int AsPostgres(const QStringList& command, QString* out = nullptr, const QByteArray& input = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The postgres user may have no access to the directory the tests run in.
    p.setWorkingDirectory(QStringLiteral("/"));
    p.start(QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
                command);
    if (!p.waitForStarted(10000)) return -1;
    if (!input.isEmpty()) p.write(input);
    // psql reads its SQL from standard input until end of file; with the channel left open it
    // would go on waiting.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out != nullptr) *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

// ---- data source files

OdbcFiles& OdbcFiles::instance() {
    static OdbcFiles files;
    return files;
}

OdbcFiles::OdbcFiles() {
    // A driver list of our own: Debian's turns on psqlodbc's log files.
    WriteFile(
        folder_.file(QStringLiteral("odbcinst.ini")),
        IniText(
            {{kSqliteDriver,
              {{QStringLiteral("Driver"), kDriverFolder + QStringLiteral("libsqlite3odbc.so")}}},
             {kPostgresDriver,
              {{QStringLiteral("Driver"), kDriverFolder + QStringLiteral("psqlodbcw.so")}}}}));
    setSystem({});
    setUser({});
    // ODBCSYSINI names the folder in which unixODBC looks for odbcinst.ini and odbc.ini, while
    // ODBCINI names the user file itself. The file names used in this class must match these.
    qputenv("ODBCSYSINI", folder_.path().toUtf8());
    qputenv("ODBCINI", folder_.file(QStringLiteral("user-odbc.ini")).toUtf8());
}

void OdbcFiles::setSystem(const std::vector<std::pair<QString, IniEntries>>& sections) {
    WriteFile(folder_.file(QStringLiteral("odbc.ini")), IniText(sections));
}

void OdbcFiles::setUser(const std::vector<std::pair<QString, IniEntries>>& sections) {
    WriteFile(folder_.file(QStringLiteral("user-odbc.ini")), IniText(sections));
}

void OdbcFiles::removeUser() { QFile::remove(folder_.file(QStringLiteral("user-odbc.ini"))); }

void OdbcFiles::removeSystem() { QFile::remove(folder_.file(QStringLiteral("odbc.ini"))); }

bool SqliteExec(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed too;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    // Several statements may be given, separated by semicolons. The first failure ends the run,
    // and what earlier ones committed stays.
    const bool ok =
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

IniEntries SqliteSource(const QString& databasePath) {
    return {{QStringLiteral("Driver"), kSqliteDriver}, {QStringLiteral("Database"), databasePath}};
}

// ---- PostgreSQL

PostgresServer& PostgresServer::shared() {
    static PostgresServer server;
    return server;
}

PostgresServer::PostgresServer() { running_ = start(); }

// The members are destroyed after this body, so folder_ still exists while pg_ctl stops the server
// in it.
PostgresServer::~PostgresServer() { stop(); }

bool PostgresServer::start() {
    const QString data = folder_.file(QStringLiteral("data"));
    const QString sockets = folder_.file(QStringLiteral("sockets"));
    QDir().mkpath(sockets);
    QDir().mkpath(data);
    // initdb fills data, the server puts its socket in sockets, and pg_ctl creates server.log in
    // the folder itself, all as postgres, so the three must belong to that user.
    QProcess::execute(QStringLiteral("chown"),
                      {QStringLiteral("postgres:postgres"), sockets, data, folder_.path()});
    QFile::setPermissions(sockets, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther);
    const QString passwordFile = folder_.file(QStringLiteral("superuser-pw"));
    WriteFile(passwordFile, "unused\n");
    // This file stays with the user running the tests, so postgres reads it through the permission
    // for others.
    QFile::setPermissions(passwordFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QString out;
    // Socket connections need no password, which psql() relies on. TCP connections must prove one
    // with SCRAM, so the password given to source() matters.
    if (AsPostgres(
            {kPgBin + QStringLiteral("initdb"), QStringLiteral("-D"), data, QStringLiteral("-E"),
             QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
             QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
             QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("-U"),
             QStringLiteral("postgres")},
            &out) != 0) {
        why_ = QStringLiteral("initdb failed: ") + out;
        return false;
    }
    port_ = FreePort();
    // log_statement=all feeds statementsSinceMark(), and without a logging collector the server's
    // messages go to the file pg_ctl gets with -l.
    const QString options = QStringLiteral(
                                "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c log_statement=all "
                                "-c fsync=off -c logging_collector=off")
                                .arg(port_)
                                .arg(sockets);
    if (AsPostgres({kPgBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data,
                    QStringLiteral("-l"), folder_.file(QStringLiteral("server.log")),
                    QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")},
                   &out) != 0) {
        why_ = QStringLiteral("pg_ctl start failed: ") + out;
        return false;
    }
    // psql() refuses to run while this is false.
    running_ = true;
    // The first call goes to the postgres database, as kestrom does not exist yet. The default
    // privileges cover tables the superuser creates later in the public schema, so reader can read
    // them without further grants.
    if (!psql(QStringLiteral("CREATE ROLE reader LOGIN PASSWORD 'reader-pw';"
                             "CREATE DATABASE kestrom ENCODING 'UTF8' OWNER postgres;"),
              QStringLiteral("postgres")) ||
        !psql(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader;"
                             "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT ON TABLES "
                             "TO reader;"
                             "GRANT USAGE ON SCHEMA public TO reader;"))) {
        return false;
    }
    return true;
}

bool PostgresServer::psql(const QString& sql, const QString& database) {
    if (!running_) return false;
    QString out;
    // ON_ERROR_STOP makes a failed statement end psql with a nonzero code; otherwise it would
    // carry on and could return 0. The port is needed with a socket too, as it is part of the
    // socket's file name.
    const int code =
        AsPostgres({QStringLiteral("/usr/bin/psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                    QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                    folder_.file(QStringLiteral("sockets")), QStringLiteral("-p"),
                    QString::number(port_), QStringLiteral("-d"), database},
                   &out, sql.toUtf8());
    if (code != 0) why_ = out;
    return code == 0;
}

// Port 0 means the server's own port; another value, say 1, gives Port=1 and so a source that
// leads elsewhere.
IniEntries PostgresServer::source(const QString& password, quint16 port) const {
    return {{QStringLiteral("Driver"), kPostgresDriver},
            {QStringLiteral("Servername"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("Port"), QString::number(port == 0 ? port_ : port)},
            {QStringLiteral("Database"), QStringLiteral("kestrom")},
            {QStringLiteral("Username"), QStringLiteral("reader")},
            {QStringLiteral("Password"), password},
            {QStringLiteral("SSLmode"), QStringLiteral("disable")}};
}

void PostgresServer::mark() {
    QFile log(folder_.file(QStringLiteral("server.log")));
    logMark_ = log.size();
}

QStringList PostgresServer::statementsSinceMark() const {
    QFile log(folder_.file(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    log.seek(logMark_);
    const QString text = QString::fromUtf8(log.readAll());
    // "LOG:  statement: ..." and "LOG:  execute <name>: ..." lines, each
    // possibly running on over the following lines.
    static const QRegularExpression start(QStringLiteral("LOG:  (?:statement|execute [^:]*): "));
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        // A line ending in "LOG:  execute <unnamed>: SELECT 1" starts the entry "SELECT 1"; the
        // log prefix is cut off.
        const QRegularExpressionMatch m = start.match(line);
        if (m.hasMatch()) {
            out.push_back(line.mid(m.capturedEnd()));
        } else if (!out.isEmpty() && !line.contains(QStringLiteral(" LOG:  ")) &&
                   !line.contains(QStringLiteral(" DETAIL:  ")) &&
                   !line.contains(QStringLiteral(" ERROR:  ")) &&
                   !line.contains(QStringLiteral(" STATEMENT:  "))) {
            // A line without any of these log markers continues the statement before it; one that
            // comes before the first statement is skipped.
            out.back() += u'\n' + line;
        }
    }
    return out;
}

void PostgresServer::stop() {
    if (!running_) return;
    // Cleared first, so a second call, such as the destructor's after an explicit stop(), does
    // nothing. Fast mode disconnects clients instead of waiting for them to leave.
    running_ = false;
    AsPostgres({kPgBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                folder_.file(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("-w"), QStringLiteral("stop")});
}

}  // namespace kestrom::test::servers
