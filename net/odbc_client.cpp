/*
 * Lists the ODBC data sources of a user or the system and reads tables through ODBC as text. The
 * text builders turn attributes into a connection string, a connection opens its own environment
 * from it, and the catalogue calls then supply the names that the quoting helpers make fit for
 * SQL. A select prepares, binds and executes at once, and its rows are then fetched forward, with
 * catalogue and query columns alike going through one piecewise reader. The registry reports
 * failures as return codes and the name of the failed call, while connections and queries throw
 * OdbcError with the driver's messages and SQLSTATE. A query works on its connection's handle, so
 * it has to be destroyed before the connection.
 */
#include "net/odbc_client.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <QCoreApplication>
#include <type_traits>

#include "platform/error_catalogue.h"

namespace kestrom::net {

// Bound parameters pass the address of a stored length as SQLLEN*, so a platform where the two
// types differ must stop the build here.
static_assert(std::is_same_v<SQLLEN, long>, "bound lengths are kept as long");

namespace {

// A length of -1 reads up to the terminating NUL, so such buffers have to be terminated; the
// callers here zero theirs first.
QString FromOdbc(const SQLCHAR* text, qsizetype length = -1) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text), length);
}

// ODBC takes even its input text through non-const pointers. The pointer stays good while the
// array lives and is not changed.
SQLCHAR* ToOdbc(QByteArray& bytes) { return reinterpret_cast<SQLCHAR*>(bytes.data()); }

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Every diagnostic record of the handle, one per line, and the first SQLSTATE.
std::pair<QString, QString> Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QStringList messages;
    QString firstState;
    // Records count from 1, and the loop ends at the first number the handle has no record for. A
    // null handle gives empty texts.
    for (SQLSMALLINT record = 1; handle != nullptr; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length);
        if (!Ok(rc)) break;
        // The first error's state; warnings (class 01) only when nothing else.
        const QString st = FromOdbc(state);
        // With records 01000, 08001, 42000 the state goes from 01000 to 08001 and stays there,
        // because a state outside class 01 is not replaced.
        if (firstState.isEmpty() || (firstState.startsWith(u"01") && !st.startsWith(u"01"))) {
            firstState = st;
        }
        const QString text = FromOdbc(message).trimmed();
        if (!text.isEmpty() && !messages.contains(text)) messages.push_back(text);
    }
    return {messages.join(u'\n'), firstState};
}

// A lost connection is told apart from a refused call by its SQLSTATE class:
// 08 for the link, 57 for a server that ended the session.
[[noreturn]] void ThrowDiagnostics(SQLSMALLINT type, SQLHANDLE handle, int number) {
    auto [text, state] = Diagnostics(type, handle);
    if (state.startsWith(u"08") || state.startsWith(u"57")) number = err::OdbcConnectFailed;
    // Looked up after the number may have changed, so a lost link without driver text gets the
    // description of a failed connection.
    if (text.isEmpty()) text = ErrorDescription(number);
    throw OdbcError(number, text, state);
}

// The handle must be the one the failed call reports on, since the diagnostics are read from it.
// They have to be read before another call on that handle replaces them.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, int number = err::OdbcCallFailed) {
    if (!Ok(rc)) ThrowDiagnostics(type, handle, number);
}

SQLHENV NewEnvironment() {
    SQLHENV env = SQL_NULL_HENV;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        throw OdbcError(
            err::OdbcCallFailed,
            QCoreApplication::translate("kestrom::net::Messages",
                                        "The ODBC driver manager could not be started."),
            {});
    }
    // The version has to be declared before a connection handle can be allocated from the
    // environment.
    const SQLRETURN rc =
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Ok(rc)) {
        // No object owns the handle yet, so it is freed here before the throw.
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        throw OdbcError(err::OdbcCallFailed,
                        QCoreApplication::translate("kestrom::net::Messages",
                                                    "The ODBC driver manager refused version 3."),
                        {});
    }
    return env;
}

// A statement handle freed with its owner.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) {
        // A failed allocation leaves no statement to ask, so its diagnostics come from the
        // connection.
        Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_), SQL_HANDLE_DBC, dbc);
    }
    ~Statement() {
        if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHSTMT get() const { return stmt_; }
    // Hands the handle to the caller and leaves null behind, so the destructor does not free it a
    // second time.
    SQLHSTMT release() { return std::exchange(stmt_, nullptr); }
    void check(SQLRETURN rc) const { Check(rc, SQL_HANDLE_STMT, stmt_); }

private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// The whole value of a column of the current row, read in pieces;
// nullopt for NULL.
std::optional<QString> ReadText(SQLHSTMT stmt, SQLUSMALLINT column, QByteArray& buffer) {
    // The buffer belongs to the caller and keeps its size between calls, so later values often fit
    // in the first read.
    if (buffer.size() < 512) buffer.resize(512);
    qsizetype used = 0;
    for (;;) {
        SQLLEN indicator = 0;
        // The driver writes a terminating NUL within this room, so a value of exactly 512 bytes
        // does not fit in 512: 511 arrive and another round fetches the last.
        const SQLLEN room = buffer.size() - used;
        const SQLRETURN rc =
            SQLGetData(stmt, column, SQL_C_CHAR, buffer.data() + used, room, &indicator);
        if (rc == SQL_NO_DATA) break;
        Check(rc, SQL_HANDLE_STMT, stmt);
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        // A success with a warning may be about something other than truncation. A known length
        // below the room shows that the value ended here.
        if (rc == SQL_SUCCESS || (indicator != SQL_NO_TOTAL && indicator < room)) {
            used += indicator;
            break;
        }
        // Truncated: the piece filled the room less its terminating NUL.
        used += room - 1;
        // The indicator counts what was left before this call. For 2000 bytes and a room of 512,
        // used becomes 511 and the buffer 511 + 2001 = 2512, enough for the remaining 1489 and the
        // NUL. With no total given, the buffer grows by its own size instead.
        const qsizetype more = indicator == SQL_NO_TOTAL ? buffer.size() : indicator + 1;
        buffer.resize(used + std::max<qsizetype>(more, 512));
    }
    // Decoded once all pieces are joined, so a UTF-8 character split between two pieces stays
    // whole.
    return QString::fromUtf8(buffer.constData(), used);
}

bool StartsWithNoCase(const QString& text, QStringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// A catalogue argument matched literally: the search pattern's own
// characters escaped.
QByteArray LiteralPattern(const QString& name, const QString& escape) {
    if (escape.isEmpty()) return name.toUtf8();
    QString out;
    for (QChar c : name) {
        // With a backslash as escape, my_table becomes my\_table; unescaped, the underscore would
        // match any one character, as in myXtable.
        if (c == u'%' || c == u'_' || QString(c) == escape) out += escape;
        out += c;
    }
    return out.toUtf8();
}

}  // namespace

// ---- registry

UnixOdbcRegistry::UnixOdbcRegistry() = default;

UnixOdbcRegistry::~UnixOdbcRegistry() { close(); }

int UnixOdbcRegistry::open(DsnScope scope) {
    // Opening again starts the listing over. If a step below fails, the environment stays null and
    // next() answers ObjectNotSet.
    close();
    scope_ = scope;
    started_ = false;
    SQLHENV env = SQL_NULL_HENV;
    // Set before each call, so that after a failure it names the call whose code is returned;
    // success clears it.
    lastCall_ = QStringLiteral("SQLAllocHandle()");
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    if (!Ok(rc)) return rc;
    lastCall_ = QStringLiteral("SQLSetEnvAttr()");
    rc = SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Ok(rc)) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return rc;
    }
    env_ = env;
    lastCall_.clear();
    return 0;
}

int UnixOdbcRegistry::next(QString& name) {
    if (env_ == nullptr) return err::ObjectNotSet;
    SQLUSMALLINT direction = SQL_FETCH_NEXT;
    if (!started_) {
        // The first call picks the scope, and later calls with SQL_FETCH_NEXT go on within it.
        direction = scope_ == DsnScope::System ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST_USER;
        started_ = true;
    }
    // Leaves four bytes for each character of the longest name, the most UTF-8 needs, and one for
    // the NUL.
    SQLCHAR server[SQL_MAX_DSN_LENGTH * 4 + 1] = {};
    SQLCHAR description[1024] = {};
    SQLSMALLINT serverLength = 0, descriptionLength = 0;
    const SQLRETURN rc = SQLDataSources(env_, direction, server, sizeof server, &serverLength,
                                        description, sizeof description, &descriptionLength);
    if (rc == SQL_NO_DATA) return err::NoMoreItems;
    if (!Ok(rc)) {
        lastCall_ = QStringLiteral("SQLDataSources()");
        return rc;
    }
    name = FromOdbc(server);
    return 0;
}

std::optional<QString> UnixOdbcRegistry::value(const QString& name, const QString& key) {
    // A default no file holds tells a missing value from an empty one.
    static const char kMissing[] = "\x01";
    QByteArray section = name.toUtf8();
    QByteArray entry = key.toUtf8();
    QByteArray buffer(4096, '\0');
    // The mode outlasts this call and steers later lookups too, so it is set back to both scopes
    // before any return. Only the scope from open() matters here, not its environment.
    SQLSetConfigMode(scope_ == DsnScope::System ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
    const int length =
        SQLGetPrivateProfileString(section.constData(), entry.constData(), kMissing, buffer.data(),
                                   static_cast<int>(buffer.size()), "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    if (length < 0) return std::nullopt;
    // Cut at the NUL, since the buffer is longer than the text and the comparison below covers its
    // whole size.
    buffer.truncate(qstrnlen(buffer.constData(), buffer.size()));
    if (buffer == kMissing) return std::nullopt;
    return QString::fromUtf8(buffer);
}

void UnixOdbcRegistry::close() {
    if (env_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = nullptr;
}

// ---- connection text

namespace {
// These characters would end or split the value when the text is parsed, and spaces at the ends
// could be trimmed away.
bool NeedsBraces(const QString& value) {
    return value.contains(u';') || value.contains(u'{') || value.contains(u'}') ||
           value.contains(u'=') || value.startsWith(u' ') || value.endsWith(u' ');
}
}  // namespace

// Keys go in as they are, and only values are braced: DSN with a;b gives DSN={a;b}; and a closing
// brace is doubled, so a}b becomes {a}}b}.
QString ConnectionText(const std::vector<ConnectAttribute>& attributes) {
    QString text;
    for (const auto& [key, value] : attributes) {
        text += key + u'=';
        if (NeedsBraces(value)) {
            text += u'{' + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
        } else {
            text += value;
        }
        text += u';';
    }
    return text;
}

namespace {
// Added whatever the driver is, so the list mixes keywords of different drivers. UseDeclareFetch
// with Fetch makes the PostgreSQL driver bring rows in batches of 1000 instead of the whole
// result.
const std::vector<ConnectAttribute> kReadOptions = {
    {QStringLiteral("ReadOnly"), QStringLiteral("1")},
    {QStringLiteral("StepAPI"), QStringLiteral("1")},
    {QStringLiteral("NoCreat"), QStringLiteral("1")},
    {QStringLiteral("UseDeclareFetch"), QStringLiteral("1")},
    {QStringLiteral("Fetch"), QStringLiteral("1000")},
};
}  // namespace

QString DataSourceText(const QString& name) {
    std::vector<ConnectAttribute> attributes{{QStringLiteral("DSN"), name}};
    attributes.insert(attributes.end(), kReadOptions.begin(), kReadOptions.end());
    return ConnectionText(attributes);
}

QString FileText(const QString& driver, const QString& path) {
    // File drivers name their file DBQ or Database.
    std::vector<ConnectAttribute> attributes{{QStringLiteral("DRIVER"), driver},
                                             {QStringLiteral("DBQ"), path},
                                             {QStringLiteral("Database"), path}};
    attributes.insert(attributes.end(), kReadOptions.begin(), kReadOptions.end());
    return ConnectionText(attributes);
}

QString QuoteIdentifier(const QString& name, const QString& quote) {
    // Doubling the quote inside the name keeps it from ending the identifier early: with a double
    // quote, a"b becomes "a""b".
    if (!quote.isEmpty()) return quote + QString(name).replace(quote, quote + quote) + quote;
    // Without a quote character the name enters the SQL bare, so it may hold only letters, digits
    // and underscores and must not start with a digit; anything else, the empty name included,
    // throws.
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar c : name) plain = plain && (c.isLetterOrNumber() || c == u'_');
    if (!plain) {
        throw OdbcError(err::OdbcCallFailed,
                        QCoreApplication::translate("kestrom::net::Messages",
                                                    "The data source cannot quote the name \"%1\".")
                            .arg(name),
                        {});
    }
    return name;
}

QString QuoteTable(const OdbcTable& table, const QString& quote) {
    const QString name = QuoteIdentifier(table.name, quote);
    // Schema and name are quoted apart, with the dot outside, or the pair would read as one
    // identifier containing a dot.
    return table.schema.isEmpty() ? name : QuoteIdentifier(table.schema, quote) + u'.' + name;
}

// ---- connection

OdbcConnection::OdbcConnection(const QString& what, By by) {
    env_ = NewEnvironment();
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc))) {
        auto [text, state] = Diagnostics(SQL_HANDLE_ENV, env_);
        // A constructor that throws gets no destructor call, so each failure path here frees the
        // handles itself, after reading their diagnostics.
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        throw OdbcError(err::OdbcConnectFailed, text, state);
    }
    dbc_ = dbc;
    // Refused by drivers that cannot; the connection is then read-write.
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                      0);
    // In seconds, and set before connecting because it governs the login itself. A driver that
    // refuses it is used without it.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    SQLRETURN rc = SQL_ERROR;
    if (by == By::DataSourceName && NeedsBraces(what)) {
        // Drivers parse the connection text again, and not every one knows
        // braces: such a name goes on its own.
        QByteArray name = what.toUtf8();
        // This path sends the name alone, so the read options that DataSourceText() adds do not
        // reach the driver.
        rc = SQLConnect(dbc, ToOdbc(name), static_cast<SQLSMALLINT>(name.size()), nullptr, 0,
                        nullptr, 0);
    } else {
        // Anything other than a data source name is taken as complete connection text and sent
        // unchanged.
        QByteArray in = (by == By::DataSourceName ? DataSourceText(what) : what).toUtf8();
        SQLCHAR out[4096] = {};
        SQLSMALLINT outLength = 0;
        rc = SQLDriverConnect(dbc, nullptr, ToOdbc(in), static_cast<SQLSMALLINT>(in.size()), out,
                              sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    }
    if (!Ok(rc)) {
        auto [text, state] = Diagnostics(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        dbc_ = env_ = nullptr;
        if (rc == SQL_NO_DATA)
            throw OdbcError(err::Cancelled, ErrorDescription(err::Cancelled), {});
        if (text.isEmpty()) text = ErrorDescription(err::OdbcConnectFailed);
        throw OdbcError(err::OdbcConnectFailed, text, state);
    }
}

OdbcConnection::~OdbcConnection() {
    if (dbc_ != nullptr) {
        // ODBC wants this order: disconnect, free the connection, then its environment.
        // Disconnecting also drops statements still open on it, which is why queries must be gone
        // by then.
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    if (env_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::vector<OdbcTable> OdbcConnection::tables() {
    Statement stmt(dbc_);
    QByteArray types = "TABLE,VIEW";
    stmt.check(SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, ToOdbc(types),
                         static_cast<SQLSMALLINT>(types.size())));
    std::vector<OdbcTable> out;
    QByteArray buffer;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt.get());
        if (rc == SQL_NO_DATA) break;
        stmt.check(rc);
        // Columns 2 and 3 of the result are schema and name. Braces evaluate from left to right,
        // which keeps the reads in the rising column order that many drivers demand.
        OdbcTable table{ReadText(stmt.get(), 2, buffer).value_or(QString()),
                        ReadText(stmt.get(), 3, buffer).value_or(QString())};
        if (table.name.isEmpty()) continue;
        // Leaves out the system tables of Access and SQLite by prefix; the schemas below are those
        // of the server's own catalogue.
        if (StartsWithNoCase(table.name, u"msys") || StartsWithNoCase(table.name, u"sqlite_")) {
            continue;
        }
        if (table.schema == u"pg_catalog" || table.schema == u"information_schema") continue;
        out.push_back(std::move(table));
    }
    return out;
}

QStringList OdbcConnection::fields(const OdbcTable& table) {
    SQLCHAR escape[8] = {};
    SQLSMALLINT escapeLength = 0;
    // The result is not checked: a failure leaves the zeroed buffer, hence an empty escape and
    // unescaped names, and the comparison of rows below sorts out the extra matches.
    SQLGetInfo(dbc_, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &escapeLength);
    const QString esc = FromOdbc(escape);

    Statement stmt(dbc_);
    QByteArray schema = LiteralPattern(table.schema, esc);
    QByteArray name = LiteralPattern(table.name, esc);
    // A null schema sets no restriction, whereas an empty string would ask for tables that have no
    // schema.
    stmt.check(SQLColumns(stmt.get(), nullptr, 0, table.schema.isEmpty() ? nullptr : ToOdbc(schema),
                          static_cast<SQLSMALLINT>(schema.size()), ToOdbc(name),
                          static_cast<SQLSMALLINT>(name.size()), nullptr, 0));
    QStringList out;
    QByteArray buffer;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt.get());
        if (rc == SQL_NO_DATA) break;
        stmt.check(rc);
        // Drivers that ignore the escape match more than the one table.
        const QString rowSchema = ReadText(stmt.get(), 2, buffer).value_or(QString());
        const QString rowTable = ReadText(stmt.get(), 3, buffer).value_or(QString());
        if (rowTable != table.name || (!table.schema.isEmpty() && rowSchema != table.schema)) {
            continue;
        }
        out.push_back(ReadText(stmt.get(), 4, buffer).value_or(QString()));
    }
    return out;
}

QString OdbcConnection::identifierQuote() {
    // Asked once per connection. An empty text is a valid cached answer, which the optional tells
    // apart from not having asked yet.
    if (!quote_) {
        SQLCHAR quote[8] = {};
        SQLSMALLINT length = 0;
        Check(SQLGetInfo(dbc_, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length),
              SQL_HANDLE_DBC, dbc_);
        // A blank means the driver quotes no identifiers.
        quote_ = FromOdbc(quote).trimmed();
    }
    return *quote_;
}

qint64 OdbcConnection::count(const QString& sql, const QStringList& values) {
    const auto query = select(sql, values);
    // No row, NULL and text that is not a whole number all count as 0, while a failed call throws.
    if (!query->next()) return 0;
    bool ok = false;
    const qint64 n = query->text(1).value_or(QString()).toLongLong(&ok);
    return ok ? n : 0;
}

std::unique_ptr<OdbcQuery> OdbcConnection::select(const QString& sql, const QStringList& values) {
    // The statement has already run when this returns, so errors in the SQL are thrown here. The
    // cursor stands before the first row, and next() must succeed before text() is called.
    return std::unique_ptr<OdbcQuery>(new OdbcQuery(*this, sql, values));
}

// ---- query

OdbcQuery::OdbcQuery(OdbcConnection& connection, const QString& sql, const QStringList& values) {
    // Holds the handle until the end of the constructor, so a throw from any step in between frees
    // it.
    Statement stmt(static_cast<SQLHDBC>(connection.handle()));
    SQLSetStmtAttr(stmt.get(), SQL_ATTR_CURSOR_TYPE,
                   reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(stmt.get(), SQL_ATTR_CONCURRENCY,
                   reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    QByteArray text = sql.toUtf8();
    stmt.check(SQLPrepare(stmt.get(), ToOdbc(text), static_cast<SQLINTEGER>(text.size())));
    // Binding stores addresses that SQLExecute reads later, so both lists are filled completely
    // before the first bind and must not grow or change until then.
    values_.reserve(values.size());
    lengths_.reserve(values.size());
    for (const QString& value : values) {
        values_.push_back(value.toUtf8());
        lengths_.push_back(values_.back().size());
    }
    for (size_t i = 0; i < values_.size(); ++i) {
        QByteArray& v = values_[i];
        // A column size of 0 is refused for SQL_VARCHAR, so an empty value declares 1 while its
        // bound length stays 0.
        const SQLULEN size = std::max<SQLULEN>(1, static_cast<SQLULEN>(v.size()));
        stmt.check(SQLBindParameter(stmt.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                    SQL_C_CHAR, SQL_VARCHAR, size, 0, v.data(), v.size(),
                                    &lengths_[i]));
    }
    stmt.check(SQLExecute(stmt.get()));
    stmt_ = stmt.release();
}

OdbcQuery::~OdbcQuery() {
    if (stmt_ != nullptr) {
        SQLCloseCursor(stmt_);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
}

bool OdbcQuery::next() {
    const SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) return false;
    Check(rc, SQL_HANDLE_STMT, stmt_);
    return true;
}

// Columns count from 1. Read each one once per row and from left to right, because SQLGetData uses
// up a column's data as it hands it out.
std::optional<QString> OdbcQuery::text(int column) {
    return ReadText(stmt_, static_cast<SQLUSMALLINT>(column), buffer_);
}

}  // namespace kestrom::net
