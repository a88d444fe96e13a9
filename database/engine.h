#pragma once

// The database engine adapter: one SQLite connection per file, record sets
// over a table or a SELECT, transactions on the default workspace, the
// catalogue, and the maintenance operations. Every failure is thrown as a
// KestromError carrying the engine's error number and SQLite's text.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/workspace.h"

namespace SQLite {
class Database;
class Exception;
class Statement;
}  // namespace SQLite

namespace kestrom::database {

class Recordset;

[[noreturn]] void ThrowEngineError(const SQLite::Exception& e);

// The SQL form of a table or index name, quoted whatever it holds.
QString QuoteIdentifier(const QString& name);

enum class RecordsetType { Updatable = 2, Snapshot = 4 };

// A record set's share option; the engine has no table locks, so denying
// writes to others is accepted for its meaning and not enforced.
enum class RecordsetOption { DenyWrite = 1, ReadOnly = 4 };

class Database final : public WorkspaceMember {
public:
    // Opens (creating when missing) the file and checks that it is a
    // database; a busy or foreign file fails here, not at first use. accept
    // may look at the file and refuse it by throwing; only a file it accepts
    // is switched to the write-ahead log, so a refused file stays as it was.
    using Acceptance = std::function<void(Database&)>;
    static std::unique_ptr<Database> open(const QString& path, Workspace* workspace = nullptr,
                                          const Acceptance& accept = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Finalises every record set of this file (later use fails with 3420)
    // and closes the connection.
    void close();
    bool isOpen() const override { return connection_ != nullptr; }
    const QString& path() const { return path_; }

    // Runs one statement whole; values are always bound.
    void execute(const QString& sql, const QVariantList& values = {});
    // The first column of the first row, or a null value.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    // A record set on a table; 3078 when there is no table of that name,
    // whatever the name holds.
    std::unique_ptr<Recordset> openTable(const QString& name,
                                         RecordsetType type = RecordsetType::Updatable,
                                         RecordsetOption option = RecordsetOption::DenyWrite);
    // A record set on a SELECT statement with its bound values.
    std::unique_ptr<Recordset> openQuery(const QString& sql,
                                         RecordsetType type = RecordsetType::Updatable,
                                         RecordsetOption option = RecordsetOption::DenyWrite,
                                         const QVariantList& values = {});

    // Catalogue. Table names compare without regard to case.
    QStringList tableNames();
    int tableCount();
    bool tableExists(const QString& name);
    QStringList fieldNames(const QString& table);
    void renameTable(const QString& from, const QString& to);
    void deleteTable(const QString& name);
    bool indexExists(const QString& name);
    // 3125 unless the engine takes the name for a table: up to 64
    // characters, no leading blank, no control characters, none of . ! ` [ ] ".
    static void CheckTableName(const QString& name);

    // Runs a change of several statements whole or not at all.
    void inSavepoint(const std::function<void()>& change);

    SQLite::Database& connection();

private:
    friend class Recordset;
    Database(QString path, std::unique_ptr<SQLite::Database> connection, Workspace* workspace);
    void checkOpen() const;
    static RecordsetType effectiveType(RecordsetType type, RecordsetOption option);
    // Registers a new record set and moves it to its first row.
    std::unique_ptr<Recordset> start(std::unique_ptr<Recordset> rs);
    // A statement without values, prepared once: the workspace's
    // transaction and savepoint commands.
    void command(const std::string& sql) override;
    void tryCommand(const std::string& sql) override;
    bool autocommit() const override;
    // Before a write: takes this file into the workspace's open levels.
    void joinWorkspace();
    // Statements of execute and scalar, prepared once per text and reused.
    SQLite::Statement& cached(const QString& sql);

    QString path_;
    std::unique_ptr<SQLite::Database> connection_;
    Workspace* workspace_;
    std::set<Recordset*> recordsets_;
    std::map<QString, std::unique_ptr<SQLite::Statement>> statements_;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> commands_;
};

// A cursor over rows: positioned on the first row after opening, moved
// first, last and next, with an end test, a row count that is exact after
// moving to the last row, a find on a bound value, and adding or editing
// rows by field name.
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool isEOF() const;
    bool isBOF() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    // Rows reached so far; exact after moveLast.
    long recordCount() const { return count_; }

    // Moves to the first row whose field equals the value (text compares
    // without regard to case); false and the position unchanged when none.
    bool findFirst(const QString& field, const QVariant& value);
    bool noMatch() const { return noMatch_; }
    // Whether a row's field equals the text (compared as findFirst does),
    // the position left as it is: one prepared SELECT 1 on a table.
    bool contains(const QString& field, const QString& value);

    QVariant field(const QString& name) const;
    QStringList fieldNames() const { return columns_; }

    void addNew();
    void edit();
    void setField(const QString& name, const QVariant& value);
    void update();
    // As update after addNew, unless a row's field already equals the text
    // it was set to (compared as contains does): the lookup and the add in
    // one statement. True when the row was added.
    bool updateUnlessContains(const QString& field);
    void cancelUpdate();

    void close();
    bool isOpen() const { return db_ != nullptr; }

private:
    friend class Database;
    enum class Source { Table, Select };
    enum class Editing { None, Adding, Editing };

    Recordset(Database& db, Source source, QString text, RecordsetType type, QVariantList values);
    void invalidate();
    void checkOpen() const;
    void checkUpdatable() const;
    int columnIndex(const QString& name) const;
    // The values set since addNew or edit in column order, and their columns as bits.
    quint64 changedFields(QVariantList& values) const;
    QStringList changedNames() const;
    // Whether a unique index of the table holds the column alone, compared
    // without regard to case.
    bool uniqueWithoutCase(int column);
    // Statements kept per record set; the text is made only the first time.
    enum class Use : quint64 {
        PageFirst = 1,
        PageAfter,
        Last,
        Find,
        Insert,
        Update,
        Exists,
        InsertUnless
    };
    SQLite::Statement& prepared(Use use, quint64 detail, const std::function<QString()>& sql);
    bool fetchTablePage(std::optional<qint64> after);
    bool stepSelect();
    QVariantList readRow(const SQLite::Statement& statement, int firstColumn) const;
    void startSelect();
    void setRow(QVariantList row, std::optional<qint64> rowid);

    Database* db_;
    Source source_;
    QString text_;   // table name or SELECT text
    QString table_;  // the table written by add and edit
    RecordsetType type_;
    QVariantList values_;
    QStringList columns_;
    bool hasRowid_ = false;

    std::unordered_map<quint64, std::unique_ptr<SQLite::Statement>> statements_;
    std::unique_ptr<SQLite::Statement> select_;  // the running SELECT of a Select source
    std::vector<QByteArray> selectTexts_;        // its bound texts
    QByteArray lookupText_;                      // the text contains() binds, reused
    std::unordered_map<int, bool> uniqueWithoutCase_;

    // Rows of the current page of a Table source, ahead of the current one.
    std::vector<std::pair<qint64, QVariantList>> page_;
    size_t pageIndex_ = 0;
    bool pageIsLast_ = false;

    QVariantList row_;
    std::optional<qint64> rowid_;
    bool eof_ = true;
    bool bof_ = true;
    long position_ = 0;  // 1-based position of the current row
    long count_ = 0;
    bool noMatch_ = false;

    Editing editing_ = Editing::None;
    // Fields set since addNew or edit, by column, in column order.
    std::vector<std::pair<int, QVariant>> changes_;
};

}  // namespace kestrom::database
