/*
 * Wraps a SQLite connection in a Database and hands out its rows through Recordset cursors that
 * move, search, add and edit. A Recordset either pages through a whole table by rowid or steps a
 * SELECT, and it holds the current row as a copy. New values gather in changes_ after addNew or
 * edit and reach the table with update, once the database has joined its workspace. A Database
 * keeps track of its open record sets, so that closing it invalidates them before the connection
 * goes. SQLite exceptions are handed to ThrowEngineError, so callers deal with the program's own
 * error numbers.
 */
#include "database/engine.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <algorithm>

#include "database/sqlite_binding.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::database {

namespace {

// Rows read from a table at a time: a table of 300 arrives as pages of 128, 128 and 44.
constexpr int kPageRows = 128;
constexpr int kStatementCacheLimit = 64;

// Folds only A to Z, as SQLite's NOCASE collation does, so comparisons made here agree with those
// made in SQL: "Bob" equals "BOB", while "É" and "é" differ.
bool AsciiEqualNoCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Two nulls match, and a null matches nothing else. If either side is text, both are compared as
// text without case, so a stored 5 matches a wanted "5".
bool ValuesMatch(const QVariant& stored, const QVariant& wanted) {
    if (stored.isNull() || wanted.isNull()) return stored.isNull() && wanted.isNull();
    if (stored.typeId() == QMetaType::QString || wanted.typeId() == QMetaType::QString) {
        return AsciiEqualNoCase(stored.toString(), wanted.toString());
    }
    return stored == wanted;
}

// The table a single-table SELECT reads, so that its rows can be written.
QString SelectedTable(const QString& sql) {
    // Takes the name after the first FROM, whether quoted, bracketed or plain. Doubled quotes
    // inside a quoted name are undone, so "My ""List""" gives My "List". An empty result means
    // that no table was recognised and the rows cannot be written.
    static const QRegularExpression from(
        QStringLiteral(R"(\bFROM\s+("(?:[^"]|"")+"|\[[^\]]+\]|[A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = from.match(sql);
    if (!m.hasMatch()) return {};
    QString name = m.captured(1);
    if (name.startsWith(u'"'))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (name.startsWith(u'[')) return name.mid(1, name.size() - 2);
    return name;
}

// Stepping a record set's statement must never change anything.
bool IsReadOnlyStatement(SQLite::Database& connection, const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(connection.getHandle(), text.constData(), static_cast<int>(text.size()),
                           &statement, nullptr) != SQLITE_OK) {
        return true;  // the real statement reports the failure
    }
    // SQLite answers this from the compiled statement without running it, so a DELETE is
    // recognised before it has removed a row.
    const bool readOnly = sqlite3_stmt_readonly(statement) != 0;
    sqlite3_finalize(statement);
    return readOnly;
}

// "SELECT a, b FROM t" becomes "SELECT rowid, a, b FROM t".
QString WithRowid(const QString& sql) {
    static const QRegularExpression select(QStringLiteral(R"(^\s*SELECT\s+(?!DISTINCT\b|ALL\b))"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(sql);
    // The empty text tells the Recordset constructor that there is no rowid to work with, which
    // leaves the rows read-only.
    if (!m.hasMatch()) return {};
    return sql.left(m.capturedEnd()) + QStringLiteral("rowid, ") + sql.mid(m.capturedEnd());
}

}  // namespace

// ---------------------------------------------------------------------------
// Database

Database::Database(QString path, std::unique_ptr<SQLite::Database> connection, Workspace* workspace)
    : path_(std::move(path)), connection_(std::move(connection)), workspace_(workspace) {
    // The workspace is handed a plain pointer, so close must detach it before this object is gone.
    if (workspace_ != nullptr) workspace_->attach(this);
}

Database::~Database() { close(); }

// Opens or creates the file, reads its catalogue, lets accept refuse it by throwing, and only then
// changes settings. SQLite opens lazily, so a file that is no database shows itself at the first
// read. WAL mode is recorded in the file, hence accept comes before it: a refused file keeps its
// journal mode.
std::unique_ptr<Database> Database::open(const QString& path, Workspace* workspace,
                                         const Acceptance& accept) {
    std::unique_ptr<Database> db;
    try {
        auto connection = std::make_unique<SQLite::Database>(
            Utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
        // Reading the catalogue proves a database without writing anything.
        connection->exec("SELECT count(*) FROM sqlite_master");
        db.reset(new Database(path, std::move(connection), workspace));
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
    if (accept) accept(*db);
    try {
        db->connection_->exec("PRAGMA journal_mode=WAL");
        // Under WAL, NORMAL does without a sync at each commit. A power cut can cost the latest
        // commits but leaves the file consistent.
        db->connection_->exec("PRAGMA synchronous=NORMAL");
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
    return db;
}

// Every statement has to be finalised before the connection is released, because SQLite will not
// close a connection that still has some. The record sets stay as objects but are cut off, and
// their later calls throw ObjectInvalid. A second call does nothing, which lets the destructor
// call this freely.
void Database::close() {
    if (connection_ == nullptr) return;
    for (Recordset* rs : std::set<Recordset*>(recordsets_)) rs->invalidate();
    recordsets_.clear();
    statements_.clear();
    commands_.clear();
    if (workspace_ != nullptr) workspace_->detach(this);
    connection_.reset();
}

void Database::checkOpen() const {
    if (connection_ == nullptr) Throw(err::ObjectInvalid);
}

SQLite::Database& Database::connection() {
    checkOpen();
    return *connection_;
}

// Keeps compiled statements by their text. When 64 are held, the next new text empties the whole
// cache, so a reference returned here must not be used after another call that may come through
// this method.
SQLite::Statement& Database::cached(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        if (statements_.size() >= kStatementCacheLimit) statements_.clear();
        it = statements_.emplace(sql, std::make_unique<SQLite::Statement>(*connection_, Utf8(sql)))
                 .first;
    }
    return *it->second;
}

// Runs a fixed command from a store of its own. Nothing here touches statements_, so a command run
// in the middle of execute cannot finalise the statement that execute is holding.
void Database::command(const std::string& sql) {
    checkOpen();
    auto it = commands_.find(sql);
    if (it == commands_.end()) {
        try {
            it = commands_.emplace(sql, std::make_unique<SQLite::Statement>(*connection_, sql))
                     .first;
        } catch (const SQLite::Exception& e) {
            ThrowEngineError(e);
        }
    }
    SQLite::Statement& statement = *it->second;
    try {
        statement.exec();
        statement.reset();
    } catch (const SQLite::Exception& e) {
        // After a failed step, reset would report the same failure again by throwing; tryReset
        // does not throw, and the first error is the one passed on.
        statement.tryReset();
        ThrowEngineError(e);
    }
}

void Database::tryCommand(const std::string& sql) {
    // The result code is dropped and a closed database is passed over, so a failure here goes
    // unreported.
    if (connection_) connection_->tryExec(sql);
}

bool Database::autocommit() const {
    // SQLite's flag is 0 while a transaction is open. A closed database answers true, as it can
    // have none under way.
    return connection_ == nullptr || sqlite3_get_autocommit(connection_->getHandle()) != 0;
}

namespace {

// Statements that neither read data for a change nor write: queries and the
// transaction commands themselves.
bool Writes(const QString& sql) {
    // A first word that is not listed counts as a write, so a query beginning with WITH joins the
    // workspace as well. SAVEPOINT is listed, which is why inSavepoint joins by itself.
    static const QRegularExpression reading(
        QStringLiteral(R"(^\s*(SELECT|PRAGMA|BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return !reading.match(sql).hasMatch();
}

}  // namespace

// Called before a change is made. Without a workspace nothing happens, and SQLite commits each
// statement on its own unless a transaction is already open.
void Database::joinWorkspace() {
    if (workspace_ != nullptr) workspace_->join(*this);
}

// Runs a statement to its end and discards any rows. Bindings survive a reset in SQLite, so they
// are cleared first; otherwise a value left out now would be taken from the previous call with the
// same text.
void Database::execute(const QString& sql, const QVariantList& values) {
    checkOpen();
    try {
        SQLite::Statement& statement = cached(sql);
        statement.reset();
        statement.clearBindings();
        if (Writes(sql)) joinWorkspace();
        Texts texts;
        Bind(statement, values, texts);
        try {
            while (statement.executeStep()) {
            }
        } catch (...) {
            statement.tryReset();
            throw;
        }
        statement.reset();
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

// Gives the first column of the first row, or an invalid QVariant when no row comes back;
// tableExists and indexExists rest on that.
QVariant Database::scalar(const QString& sql, const QVariantList& values) {
    checkOpen();
    try {
        SQLite::Statement& statement = cached(sql);
        statement.reset();
        statement.clearBindings();
        Texts texts;
        Bind(statement, values, texts);
        QVariant value;
        try {
            if (statement.executeStep()) value = ReadColumn(statement, 0);
        } catch (...) {
            statement.tryReset();
            throw;
        }
        // Only the first row is wanted, so the statement is still part-way through. Without the
        // reset it would go on holding its read lock.
        statement.reset();
        return value;
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

std::unique_ptr<Recordset> Database::openTable(const QString& name, RecordsetType type,
                                               RecordsetOption option) {
    checkOpen();
    if (!tableExists(name)) {
        Throw(err::TableNotFound,
              QStringLiteral("The table ") + name + QStringLiteral(" does not exist."));
    }
    return start(std::unique_ptr<Recordset>(
        new Recordset(*this, Recordset::Source::Table, name, effectiveType(type, option), {})));
}

std::unique_ptr<Recordset> Database::openQuery(const QString& sql, RecordsetType type,
                                               RecordsetOption option, const QVariantList& values) {
    checkOpen();
    return start(std::unique_ptr<Recordset>(
        new Recordset(*this, Recordset::Source::Select, sql, effectiveType(type, option), values)));
}

// ReadOnly wins over the requested type: the result is a Snapshot, which checkUpdatable refuses to
// write.
RecordsetType Database::effectiveType(RecordsetType type, RecordsetOption option) {
    return option == RecordsetOption::ReadOnly ? RecordsetType::Snapshot : type;
}

// Registers the record set, so that close can reach it, and puts it on its first row. count_
// starts at 1 for a set that has rows, however many, and grows as the cursor goes on; moveLast
// gives the full number. If moveFirst throws, the destructor takes the entry out again.
std::unique_ptr<Recordset> Database::start(std::unique_ptr<Recordset> rs) {
    recordsets_.insert(rs.get());
    rs->moveFirst();
    rs->count_ = rs->eof_ ? 0 : 1;
    return rs;
}

// SQLite's own tables, such as sqlite_sequence, are in the result too; callers that want only user
// tables must filter it.
QStringList Database::tableNames() {
    checkOpen();
    QStringList names;
    try {
        SQLite::Statement q(*connection_,
                            "SELECT name FROM sqlite_master WHERE type = 'table' "
                            "ORDER BY name COLLATE NOCASE");
        while (q.executeStep()) names << QString::fromUtf8(q.getColumn(0).getText());
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
    return names;
}

int Database::tableCount() { return static_cast<int>(tableNames().size()); }

bool Database::tableExists(const QString& name) {
    checkOpen();
    return !scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                  "name = ?1 COLLATE NOCASE"),
                   {name})
                .isNull();
}

// Gives the columns in the order of the table, which is also the order of SELECT *. Record sets on
// tables depend on this when they pair names with values.
QStringList Database::fieldNames(const QString& table) {
    checkOpen();
    if (!tableExists(table)) Throw(err::TableNotFound);
    QStringList names;
    try {
        SQLite::Statement q(*connection_, Utf8(QStringLiteral("PRAGMA table_info(") +
                                               QuoteIdentifier(table) + QStringLiteral(")")));
        while (q.executeStep()) names << QString::fromUtf8(q.getColumn(1).getText());
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
    return names;
}

// Throws unless the name has 1 to 64 characters, does not start with a space and holds neither a
// control character nor one of the forbidden marks. "Old Friends" passes; " Friends" and "a.b" do
// not.
void Database::CheckTableName(const QString& name) {
    static const QString forbidden = QStringLiteral(".!`[]\"");
    bool valid = !name.isEmpty() && name.size() <= 64 && !name.startsWith(u' ');
    for (QChar c : name) {
        if (c.unicode() < 32 || forbidden.contains(c)) valid = false;
    }
    if (!valid) {
        Throw(err::InvalidName,
              QStringLiteral("'") + name + QStringLiteral("' is not a valid name."));
    }
}

bool Database::indexExists(const QString& name) {
    checkOpen();
    return !scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND "
                                  "name = ?1 COLLATE NOCASE"),
                   {name})
                .isNull();
}

void Database::renameTable(const QString& from, const QString& to) {
    checkOpen();
    CheckTableName(to);
    if (!tableExists(from)) Throw(err::TableNotFound);
    // tableExists ignores case, so for "friends" to "Friends" it would find the table itself and
    // report the new name as taken.
    const bool caseOnly = from.compare(to, Qt::CaseInsensitive) == 0;
    if (!caseOnly && tableExists(to)) {
        Throw(err::TableExists,
              QStringLiteral("Table '") + to + QStringLiteral("' already exists."));
    }
    auto alter = [&](const QString& a, const QString& b) {
        execute(QStringLiteral("ALTER TABLE ") + QuoteIdentifier(a) +
                QStringLiteral(" RENAME TO ") + QuoteIdentifier(b));
    };
    if (!caseOnly) {
        alter(from, to);
        return;
    }
    // The engine sees the new name as taken; go by way of a name no table of
    // ours can have.
    inSavepoint([&] {
        // For "friends" to "Friends" the table is called "Friends renaming" in between. The
        // savepoint makes sure that a failure of the second rename does not leave it under that
        // name.
        const QString step = to + QStringLiteral(" renaming");
        alter(from, step);
        alter(step, to);
    });
}

void Database::deleteTable(const QString& name) {
    checkOpen();
    if (!tableExists(name)) Throw(err::TableNotFound);
    // SQLite refuses to drop a table while a statement on the connection is still reading, so the
    // cached ones are finalised first.
    statements_.clear();
    execute(QStringLiteral("DROP TABLE ") + QuoteIdentifier(name));
}

// Runs a change made of several statements so that it happens wholly or not at all. The workspace
// is joined before the savepoint opens, since execute does not do so for a SAVEPOINT.
void Database::inSavepoint(const std::function<void()>& change) {
    joinWorkspace();
    execute(QStringLiteral("SAVEPOINT catalogue_change"));
    try {
        change();
        execute(QStringLiteral("RELEASE catalogue_change"));
    } catch (...) {
        // ROLLBACK TO undoes the change but leaves the savepoint in being, so it must be released
        // as well. tryExec does not throw, and the original exception goes on to the caller.
        connection_->tryExec("ROLLBACK TO catalogue_change");
        connection_->tryExec("RELEASE catalogue_change");
        throw;
    }
}

// ---------------------------------------------------------------------------
// Recordset

Recordset::Recordset(Database& db, Source source, QString text, RecordsetType type,
                     QVariantList values)
    : db_(&db), source_(source), text_(std::move(text)), type_(type), values_(std::move(values)) {
    // A table needs no statement yet: moveFirst fetches its rows in pages.
    if (source_ == Source::Table) {
        table_ = text_;
        columns_ = db.fieldNames(table_);
        hasRowid_ = true;
        return;
    }
    // Only an updatable query is given a rowid, and only if its table and its SELECT were both
    // recognised. Without one, update could not say which row it means.
    if (type_ == RecordsetType::Updatable) {
        table_ = SelectedTable(text_);
        hasRowid_ = !table_.isEmpty() && !WithRowid(text_).isEmpty();
    }
    try {
        select_ = std::make_unique<SQLite::Statement>(db.connection(),
                                                      Utf8(hasRowid_ ? WithRowid(text_) : text_));
        // Compiling has changed nothing so far, so a statement that writes is turned away here
        // before its first step.
        if (!IsReadOnlyStatement(db.connection(), text_)) {
            Throw(err::InvalidCall, QStringLiteral("Only a query opens a record set."));
        }
        // The added rowid is not one of the caller's columns. For "SELECT a, b FROM t" the
        // statement returns rowid, a, b, and columns_ holds a and b.
        for (int i = hasRowid_ ? 1 : 0; i < select_->getColumnCount(); ++i) {
            columns_ << QString::fromUtf8(select_->getColumnName(i));
        }
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

Recordset::~Recordset() { close(); }

// Leaves the database's register first, so that closing the database later does not reach a dead
// object.
void Recordset::close() {
    if (db_ == nullptr) return;
    db_->recordsets_.erase(this);
    invalidate();
}

// Finalises the statements and forgets the database. Database::close calls this directly and
// clears its register itself.
void Recordset::invalidate() {
    statements_.clear();
    select_.reset();
    page_.clear();
    db_ = nullptr;
}

void Recordset::checkOpen() const {
    if (db_ == nullptr || !db_->isOpen()) Throw(err::ObjectInvalid);
}

// A query opened as updatable is still refused if no rowid could be added to it.
void Recordset::checkUpdatable() const {
    if (type_ != RecordsetType::Updatable || !hasRowid_) Throw(err::ReadOnly);
}

// Throws when the name is unknown, so callers can use the result as an index without checking. If
// two columns share a name, the first one is found.
int Recordset::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (AsciiEqualNoCase(columns_[i], name)) return i;
    }
    Throw(err::ItemNotFound, QStringLiteral("Item not found in this collection: ") + name);
}

// The SQL text is built only when no statement is kept under the key, so a repeated lookup or
// insert skips both the formatting and the compiling. The statement comes back reset and without
// bindings.
SQLite::Statement& Recordset::prepared(Use use, quint64 detail,
                                       const std::function<QString()>& sql) {
    const quint64 key = (static_cast<quint64>(use) << 56) | detail;
    auto it = statements_.find(key);
    if (it == statements_.end()) {
        it = statements_
                 .emplace(key, std::make_unique<SQLite::Statement>(db_->connection(), Utf8(sql())))
                 .first;
    }
    SQLite::Statement& statement = *it->second;
    statement.reset();
    statement.clearBindings();
    return statement;
}

QVariantList Recordset::readRow(const SQLite::Statement& statement, int firstColumn) const {
    QVariantList row;
    row.reserve(columns_.size());
    for (int i = 0; i < columns_.size(); ++i) row << ReadColumn(statement, firstColumn + i);
    return row;
}

// Being on a row and being at either end exclude each other, so both flags are cleared with each
// new row.
void Recordset::setRow(QVariantList row, std::optional<qint64> rowid) {
    row_ = std::move(row);
    rowid_ = rowid;
    eof_ = false;
    bof_ = false;
}

// Reads the rows after the given row id (from the start when none) into the
// page; no statement stays open between moves, so writes and rollbacks on the
// connection never disturb the cursor.
bool Recordset::fetchTablePage(std::optional<qint64> after) {
    auto text = [this](const char* where) {
        return QStringLiteral("SELECT rowid, * FROM ") + QuoteIdentifier(table_) +
               QString::fromLatin1(where) + QStringLiteral(" ORDER BY rowid LIMIT ") +
               QString::number(kPageRows);
    };
    SQLite::Statement& q =
        after ? prepared(Use::PageAfter, 0, [&] { return text(" WHERE rowid > ?1"); })
              : prepared(Use::PageFirst, 0, [&] { return text(""); });
    // Asking for rows above the last rowid, not for an offset, keeps the place when earlier rows
    // are added or deleted between two pages.
    if (after) q.bind(1, static_cast<int64_t>(*after));
    page_.clear();
    pageIndex_ = 0;
    while (q.executeStep()) page_.emplace_back(q.getColumn(0).getInt64(), readRow(q, 1));
    q.reset();
    // A short page shows that the table is used up. With exactly 256 rows the second page is full,
    // and a third, empty one settles it.
    pageIsLast_ = page_.size() < static_cast<size_t>(kPageRows);
    return !page_.empty();
}

// Runs the query again from its first row with the values given at opening, so changes made since
// then can show.
void Recordset::startSelect() {
    select_->reset();
    select_->clearBindings();
    selectTexts_.clear();
    Bind(*select_, values_, selectTexts_);
}

bool Recordset::stepSelect() {
    // Stepping a finished statement again throws in SQLiteCpp. The check lets moveNext reach the
    // end quietly, also after moveLast has run the query through.
    if (select_->isDone()) return false;
    if (!select_->executeStep()) return false;
    setRow(readRow(*select_, hasRowid_ ? 1 : 0),
           hasRowid_ ? std::optional<qint64>(select_->getColumn(0).getInt64()) : std::nullopt);
    return true;
}

bool Recordset::isEOF() const {
    checkOpen();
    return eof_;
}

bool Recordset::isBOF() const {
    checkOpen();
    return bof_;
}

// Drops a pending edit and reads afresh. An empty set is recognised by eof_ and bof_ both being
// true.
void Recordset::moveFirst() {
    checkOpen();
    editing_ = Editing::None;
    try {
        bool found = false;
        if (source_ == Source::Table) {
            found = fetchTablePage(std::nullopt);
            if (found) setRow(page_[0].second, page_[0].first);
        } else {
            startSelect();
            found = stepSelect();
        }
        if (!found) {
            eof_ = bof_ = true;
            position_ = 0;
            return;
        }
        position_ = 1;
        count_ = std::max(count_, position_);
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

void Recordset::moveNext() {
    checkOpen();
    // Reaching the end is no error, but moving on from there is.
    if (eof_) Throw(err::NoCurrentRow);
    editing_ = Editing::None;
    try {
        bool found = false;
        if (source_ == Source::Table) {
            if (pageIndex_ + 1 < page_.size()) {
                ++pageIndex_;
                found = true;
            } else if (!pageIsLast_ || page_.empty()) {
                // An empty page follows moveLast or findFirst, which place the cursor without one.
                // Reading then continues after rowid_, the row the cursor stands on.
                found = fetchTablePage(rowid_);
            }
            if (found) setRow(page_[pageIndex_].second, page_[pageIndex_].first);
        } else {
            found = stepSelect();
        }
        if (!found) {
            eof_ = true;
            page_.clear();
            pageIsLast_ = true;
            return;
        }
        ++position_;
        count_ = std::max(count_, position_);
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

// A table is counted by SQL and its last row fetched alone, while a query has to be stepped
// through to learn either. Afterwards count_ is the full number of rows, not just those visited.
void Recordset::moveLast() {
    checkOpen();
    editing_ = Editing::None;
    try {
        long n = 0;
        if (source_ == Source::Table) {
            n = static_cast<long>(
                db_->scalar(QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table_))
                    .toLongLong());
            SQLite::Statement& q = prepared(Use::Last, 0, [this] {
                return QStringLiteral("SELECT rowid, * FROM ") + QuoteIdentifier(table_) +
                       QStringLiteral(" ORDER BY rowid DESC LIMIT 1");
            });
            if (q.executeStep()) setRow(readRow(q, 1), q.getColumn(0).getInt64());
            q.reset();
            page_.clear();
            pageIndex_ = 0;
            pageIsLast_ = true;
        } else {
            startSelect();
            QVariantList last;
            std::optional<qint64> lastRowid;
            while (stepSelect()) {
                ++n;
                last = row_;
                lastRowid = rowid_;
            }
            if (n > 0) setRow(last, lastRowid);
        }
        if (n == 0) {
            eof_ = bof_ = true;
            position_ = count_ = 0;
            return;
        }
        position_ = count_ = n;
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

// Searches from the first row, whatever the current position, and drops a pending edit. On a miss
// a table keeps its current row, while a query is left at the end. A table is searched by SQL,
// which can use an index; a query is compared row by row.
bool Recordset::findFirst(const QString& field, const QVariant& value) {
    checkOpen();
    const int column = columnIndex(field);
    editing_ = Editing::None;
    try {
        if (source_ == Source::Table) {
            SQLite::Statement& q = prepared(Use::Find, static_cast<quint64>(column), [&] {
                return QStringLiteral("SELECT rowid, * FROM ") + QuoteIdentifier(table_) +
                       QStringLiteral(" WHERE ") + QuoteIdentifier(columns_[column]) +
                       QStringLiteral(" = ?1 COLLATE NOCASE ORDER BY rowid LIMIT 1");
            });
            Texts texts;
            Bind(q, {value}, texts);
            noMatch_ = !q.executeStep();
            if (!noMatch_) {
                setRow(readRow(q, 1), q.getColumn(0).getInt64());
                // The page belongs to the old position. Emptied and not marked as last, it makes
                // the next moveNext fetch the rows after the one found.
                page_.clear();
                pageIndex_ = 0;
                pageIsLast_ = false;
                count_ = std::max(count_, 1L);
            }
            q.reset();
            return !noMatch_;
        }
        startSelect();
        long n = 0;
        while (stepSelect()) {
            ++n;
            if (ValuesMatch(row_[column], value)) {
                noMatch_ = false;
                position_ = n;
                count_ = std::max(count_, n);
                return true;
            }
        }
        noMatch_ = true;
        eof_ = true;
        return false;
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

// On a table this asks only whether the value is there: the current row and a pending edit stay as
// they are, so it can be called between addNew and update. On a query it is findFirst and moves
// the cursor.
bool Recordset::contains(const QString& field, const QString& value) {
    checkOpen();
    if (source_ != Source::Table) return findFirst(field, value);
    const int column = columnIndex(field);
    try {
        SQLite::Statement& q = prepared(Use::Exists, static_cast<quint64>(column), [&] {
            return QStringLiteral("SELECT 1 FROM ") + QuoteIdentifier(table_) +
                   QStringLiteral(" WHERE ") + QuoteIdentifier(columns_[column]) +
                   QStringLiteral(" = ?1 COLLATE NOCASE LIMIT 1");
        });
        // Addresses are ASCII: their bytes go into the buffer of the last
        // lookup without a new allocation.
        const bool ascii =
            std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            lookupText_.resize(value.size());
            std::transform(value.begin(), value.end(), lookupText_.begin(),
                           [](QChar c) { return static_cast<char>(c.unicode()); });
        } else {
            lookupText_ = value.toUtf8();
        }
        // Bound without a copy, the text ends at its first zero byte, so a value that contains one
        // is bound with its length. lookupText_ is a member and stays in place while the statement
        // runs.
        if (lookupText_.contains('\0')) {
            q.bind(1, lookupText_.toStdString());
        } else {
            q.bindNoCopy(1, lookupText_.constData());
        }
        const bool found = q.executeStep();
        q.reset();
        return found;
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
}

// While editing, a value set but not yet written comes first. A new record has no row behind it,
// so its unset fields read as null; an edited one falls back to the current row.
QVariant Recordset::field(const QString& name) const {
    checkOpen();
    const int column = columnIndex(name);
    if (editing_ != Editing::None) {
        for (const auto& [changed, value] : changes_) {
            if (changed == column) return value;
        }
        if (editing_ == Editing::Adding) return QVariant();
    }
    if (eof_ || bof_) Throw(err::NoCurrentRow);
    return row_[column];
}

// Needs no current row, so it works on an empty set too. Values left over from an abandoned edit
// are dropped.
void Recordset::addNew() {
    checkOpen();
    checkUpdatable();
    editing_ = Editing::Adding;
    changes_.clear();
}

void Recordset::edit() {
    checkOpen();
    checkUpdatable();
    // The rowid is what the UPDATE will name its row by, so there must be one from the start.
    if (eof_ || bof_ || !rowid_) Throw(err::NoCurrentRow);
    editing_ = Editing::Editing;
    changes_.clear();
}

void Recordset::setField(const QString& name, const QVariant& value) {
    checkOpen();
    if (editing_ == Editing::None) Throw(err::UpdateWithoutEdit);
    const int column = columnIndex(name);
    // changes_ stays sorted by column. Setting column 2 and then 0 gives the same order as 0 and
    // then 2, so both share one prepared statement; setting a column twice keeps the later value.
    auto it = std::lower_bound(changes_.begin(), changes_.end(), column,
                               [](const auto& change, int c) { return change.first < c; });
    if (it != changes_.end() && it->first == column) {
        it->second = value;
    } else {
        changes_.insert(it, {column, value});
    }
}

void Recordset::cancelUpdate() {
    editing_ = Editing::None;
    changes_.clear();
}

// Fills values in column order and returns a mask of the columns set: columns 0 and 2 give 1 + 4 =
// 5. The mask has 64 bits, so a column from 64 on is refused. The extra place reserved is for the
// rowid that update appends.
quint64 Recordset::changedFields(QVariantList& values) const {
    quint64 mask = 0;
    values.reserve(static_cast<qsizetype>(changes_.size()) + 1);
    for (const auto& [column, value] : changes_) {
        if (column >= 64) {
            Throw(err::EngineError,
                  QStringLiteral("A record set writes only its first 64 fields."));
        }
        mask |= quint64{1} << column;
        values << value;
    }
    return mask;
}

// Follows the same order as changedFields, which is what pairs each name with its numbered value.
QStringList Recordset::changedNames() const {
    QStringList list;
    for (const auto& change : changes_) list << QuoteIdentifier(columns_[change.first]);
    return list;
}

namespace {

// Numbered from 1, as SQLite counts its parameters: 3 gives ?1,?2,?3.
QString Marks(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 1; i <= count; ++i) marks << u'?' + QString::number(i);
    return marks.join(u',');
}

}  // namespace

// Tells whether the table has a unique index on this column alone that ignores case. Partial
// indexes are left out, since they do not cover every row. The answer is kept for the life of the
// record set, so later inserts do not read the catalogue again.
bool Recordset::uniqueWithoutCase(int column) {
    const auto known = uniqueWithoutCase_.find(column);
    if (known != uniqueWithoutCase_.end()) return known->second;
    bool unique = false;
    try {
        SQLite::Statement indexes(db_->connection(),
                                  "SELECT name FROM pragma_index_list(?1) "
                                  "WHERE \"unique\" AND NOT partial");
        indexes.bind(1, Utf8(table_));
        while (!unique && indexes.executeStep()) {
            SQLite::Statement keys(db_->connection(),
                                   "SELECT cid, coll FROM pragma_index_xinfo(?1) WHERE key");
            keys.bind(1, indexes.getColumn(0).getString());
            int count = 0;
            bool match = false;
            while (keys.executeStep()) {
                ++count;
                match = keys.getColumn(0).getInt() == column &&
                        QString::fromStdString(keys.getColumn(1).getString())
                                .compare(QStringLiteral("NOCASE"), Qt::CaseInsensitive) == 0;
            }
            // An index on two columns fails the count: it would allow the same text twice as long
            // as the other column differs.
            unique = count == 1 && match;
        }
    } catch (const SQLite::Exception& e) {
        ThrowEngineError(e);
    }
    uniqueWithoutCase_.emplace(column, unique);
    return unique;
}

// Adds the pending record unless its key is in the table already, and returns whether it did. It
// needs addNew and a value for the key first. With a suitable index, one INSERT both checks and
// writes; a conflict on another unique column is still an error.
bool Recordset::updateUnlessContains(const QString& field) {
    checkOpen();
    if (editing_ != Editing::Adding) Throw(err::UpdateWithoutEdit);
    const int key = columnIndex(field);
    const auto keyChange = std::find_if(changes_.begin(), changes_.end(),
                                        [key](const auto& change) { return change.first == key; });
    if (keyChange == changes_.end())
        Throw(err::EngineError, field + QStringLiteral(" is not set."));
    // Without an index that holds each text once, whatever its case, the
    // insert cannot tell a row that is there already: look up first.
    if (source_ != Source::Table || !uniqueWithoutCase(key)) {
        if (contains(field, keyChange->second.toString())) {
            cancelUpdate();
            return false;
        }
        update();
        return true;
    }
    QVariantList values;
    const quint64 mask = changedFields(values);
    bool added = false;
    try {
        SQLite::Statement& q = prepared(Use::InsertUnless, mask, [&] {
            return QStringLiteral("INSERT INTO ") + QuoteIdentifier(table_) + QStringLiteral(" (") +
                   changedNames().join(u',') + QStringLiteral(") VALUES (") + Marks(values.size()) +
                   QStringLiteral(") ON CONFLICT (") + QuoteIdentifier(columns_[key]) +
                   QStringLiteral(") DO NOTHING");
        });
        db_->joinWorkspace();
        Texts texts;
        Bind(q, values, texts);
        // DO NOTHING leaves the number of changed rows at 0, which marks a record that was there
        // already.
        added = q.exec() > 0;
        q.reset();
    } catch (const SQLite::Exception& e) {
        // The statement that failed is out of scope here, so all are reset. tryReset does not
        // throw, which leaves the original error to be reported.
        for (auto& entry : statements_) entry.second->tryReset();
        ThrowEngineError(e);
    }
    // Reached for a duplicate as well, so the pending record is gone either way. After an
    // exception it is still pending, and the caller can change it or call cancelUpdate.
    editing_ = Editing::None;
    changes_.clear();
    if (added) ++count_;
    return added;
}

// Writes the pending record: an INSERT after addNew, an UPDATE of the current row after edit. An
// insert does not move the cursor to the new row, and an edit that set no field runs no statement.
void Recordset::update() {
    checkOpen();
    if (editing_ == Editing::None) Throw(err::UpdateWithoutEdit);
    QVariantList values;
    const quint64 mask = changedFields(values);
    // The set of fields named by the statement, as its text would give it.
    auto names = [this] { return changedNames(); };
    try {
        if (editing_ == Editing::Adding) {
            SQLite::Statement& q = prepared(Use::Insert, mask, [&] {
                const QStringList fields = names();
                QString sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(table_);
                // SQLite does not accept an empty column list, so a record without any values
                // needs this form.
                if (fields.isEmpty()) return sql + QStringLiteral(" DEFAULT VALUES");
                return sql + QStringLiteral(" (") + fields.join(u',') +
                       QStringLiteral(") VALUES (") + Marks(fields.size()) + u')';
            });
            db_->joinWorkspace();
            Texts texts;
            Bind(q, values, texts);
            q.exec();
            q.reset();
            ++count_;
        } else if (!changes_.empty()) {
            SQLite::Statement& q = prepared(Use::Update, mask, [&] {
                const QStringList fields = names();
                QStringList sets;
                for (int i = 0; i < fields.size(); ++i) {
                    sets << fields[i] + QStringLiteral(" = ?") + QString::number(i + 1);
                }
                // With fields a and b this reads SET "a" = ?1,"b" = ?2 WHERE rowid = ?3, so the
                // rowid must be the last value bound.
                return QStringLiteral("UPDATE ") + QuoteIdentifier(table_) +
                       QStringLiteral(" SET ") + sets.join(u',') +
                       QStringLiteral(" WHERE rowid = ?") + QString::number(fields.size() + 1);
            });
            values << QVariant(static_cast<qlonglong>(*rowid_));
            db_->joinWorkspace();
            Texts texts;
            Bind(q, values, texts);
            q.exec();
            q.reset();
            // The current row is a copy, so it takes the new values here for field to show them.
            // The copy in page_ keeps the old ones, but the cursor does not return to it:
            // moveFirst reads a new page.
            for (const auto& [column, value] : changes_) row_[column] = value;
        }
    } catch (const SQLite::Exception& e) {
        for (auto& entry : statements_) entry.second->tryReset();
        ThrowEngineError(e);
    }
    editing_ = Editing::None;
    changes_.clear();
}

}  // namespace kestrom::database
