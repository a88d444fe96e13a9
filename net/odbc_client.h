#pragma once

// The ODBC client over unixODBC: the registered data sources, a connection
// that never prompts, its catalogue, and one SELECT read forward-only. Every
// text goes in and out as UTF-8. Failures are thrown as OdbcError.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/kestrom_error.h"

namespace kestrom::net {

// A driver or driver manager failure: the error number, the driver's own
// message as description, and the SQLSTATE of its first diagnostic.
class OdbcError : public KestromError {
public:
    OdbcError(int number, QString description, QString sqlState)
        : KestromError(number, std::move(description)), sqlState_(std::move(sqlState)) {}
    const QString& sqlState() const noexcept { return sqlState_; }

private:
    QString sqlState_;
};

// The machine-wide data sources (the system odbc.ini) or the user's own.
enum class DsnScope { System, User };

// The registrations of one scope, read in the manner of a registry key:
// open, the names one by one, values of one name. Results are 0 or the
// failing return value of the unixODBC call lastCall() names.
class OdbcRegistry {
public:
    virtual ~OdbcRegistry() = default;
    virtual int open(DsnScope scope) = 0;
    // 0 and the next name; err::NoMoreItems after the last one.
    virtual int next(QString& name) = 0;
    // A value of the name's section in the scope's file; nullopt when the
    // section or the value is missing.
    virtual std::optional<QString> value(const QString& name, const QString& key) = 0;
    virtual void close() = 0;
    // The call that gave the last failing result, such as "SQLDataSources()".
    virtual QString lastCall() const = 0;
};

// The registry over SQLDataSources and SQLGetPrivateProfileString. A missing
// configuration file holds no names.
class UnixOdbcRegistry final : public OdbcRegistry {
public:
    UnixOdbcRegistry();
    ~UnixOdbcRegistry() override;
    int open(DsnScope scope) override;
    int next(QString& name) override;
    std::optional<QString> value(const QString& name, const QString& key) override;
    void close() override;
    QString lastCall() const override { return lastCall_; }

private:
    void* env_ = nullptr;
    DsnScope scope_ = DsnScope::System;
    bool started_ = false;
    QString lastCall_;
};

// One attribute of a connection text; values are braced where they need it.
using ConnectAttribute = std::pair<QString, QString>;
QString ConnectionText(const std::vector<ConnectAttribute>& attributes);

// The connection text of a registered data source, and of a database file
// opened by a driver directly. Both ask the drivers known to read a whole
// result ahead (the SQLite and PostgreSQL ones) to read it as it is fetched
// instead, the PostgreSQL one to refuse anything but a SELECT, and the
// SQLite one not to create a database file that is missing; other drivers
// pass over these attributes.
QString DataSourceText(const QString& name);
QString FileText(const QString& driver, const QString& path);

// The name as an identifier of a driver's SQL: between the driver's quotes,
// a quote inside doubled. A driver without a quote takes plain names only
// (letters, digits, "_"); any other name throws 3146.
QString QuoteIdentifier(const QString& name, const QString& quote);

// A table of the catalogue, in its own spelling.
struct OdbcTable {
    QString schema;  // empty where the driver has no schemas
    QString name;
    bool operator==(const OdbcTable&) const = default;
};

// The table as the driver's SQL names it: "schema"."name", or "name".
QString QuoteTable(const OdbcTable& table, const QString& quote);

class OdbcQuery;

class OdbcConnection {
public:
    // Connects read-only where the driver allows, never prompting, by a
    // connection text or by a data source's name (with the attributes of
    // DataSourceText; a name that a driver's own parser would misread goes
    // to the driver as a name alone). A refused connection throws 3151
    // (3059 when the driver says the user cancelled).
    enum class By { Text, DataSourceName };
    explicit OdbcConnection(const QString& what, By by = By::Text);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Tables and views, without the engines' own (names beginning "msys"
    // or "sqlite_", the schemas pg_catalog and information_schema).
    std::vector<OdbcTable> tables();
    // The table's columns in catalogue order; none for a table that is not
    // there.
    QStringList fields(const OdbcTable& table);

    // The driver's identifier quote; empty when it has none.
    QString identifierQuote();
    QString quoteIdentifier(const QString& name) {
        return QuoteIdentifier(name, identifierQuote());
    }
    QString quoteTable(const OdbcTable& table) { return QuoteTable(table, identifierQuote()); }

    // Runs the statement with the values bound as text parameters; the
    // first column of the first row as a number.
    qint64 count(const QString& sql, const QStringList& values);
    // Runs the statement with the values bound, to be read row by row.
    std::unique_ptr<OdbcQuery> select(const QString& sql, const QStringList& values);

    // The statement handles below borrow the connection's handle.
    void* handle() const { return dbc_; }

private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
    std::optional<QString> quote_;
};

// A running SELECT, read forward-only one row at a time.
class OdbcQuery {
public:
    ~OdbcQuery();
    OdbcQuery(const OdbcQuery&) = delete;
    OdbcQuery& operator=(const OdbcQuery&) = delete;

    // Moves to the next row; false after the last one.
    bool next();
    // A column (from 1) of the current row as text; nullopt for NULL.
    std::optional<QString> text(int column = 1);

private:
    friend class OdbcConnection;
    OdbcQuery(OdbcConnection& connection, const QString& sql, const QStringList& values);

    void* stmt_ = nullptr;
    std::vector<QByteArray> values_;  // bound until the statement goes
    std::vector<long> lengths_;
    QByteArray buffer_;
};

}  // namespace kestrom::net
