#include "export/list_rows.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "database/engine.h"
#include "platform/text.h"

namespace kestrom::exports {

namespace {

[[noreturn]] void ThrowSqlite(sqlite3* connection, int result) {
    database::ThrowEngineError(SQLite::Exception(connection, result));
}

}  // namespace

ListRows::ListRows(database::Database& lists, const QString& name) {
    const QString table = database::QuoteIdentifier(Trim(name));
    // Both read before anything else can add a row.
    lastRow_ =
        lists.scalar(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM ") + table).toLongLong();
    count_ = static_cast<long>(
        lists.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong());
    connection_ = lists.connection().getHandle();
    // The page's end and the last row are checked here: each is a step
    // fewer for every row than a bound and a limit in the statement.
    const QByteArray sql = (QStringLiteral("SELECT rowid, email_address FROM ") + table +
                            QStringLiteral(" WHERE rowid > ?1 ORDER BY rowid"))
                               .toUtf8();
    const int result = sqlite3_prepare_v3(connection_, sql.constData(), -1,
                                          SQLITE_PREPARE_PERSISTENT, &page_, nullptr);
    if (result != SQLITE_OK) ThrowSqlite(connection_, result);
    done_ = count_ < 1;
}

ListRows::~ListRows() { sqlite3_finalize(page_); }

bool ListRows::nextPage(int rows, const std::function<void(QByteArrayView address)>& each) {
    if (done_) return false;
    // The statement ends its read however the page ends.
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset() { sqlite3_reset(statement); }
    } reset{page_};
    sqlite3_bind_int64(page_, 1, after_);
    int got = 0;
    while (got < rows) {
        const int result = sqlite3_step(page_);
        if (result == SQLITE_DONE) break;
        if (result != SQLITE_ROW) ThrowSqlite(connection_, result);
        const qint64 row = sqlite3_column_int64(page_, 0);
        if (row > lastRow_) break;
        after_ = row;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(page_, 1));
        each(QByteArrayView(text, text == nullptr ? 0 : sqlite3_column_bytes(page_, 1)));
        ++got;
    }
    if (got < rows) done_ = true;
    return got > 0;
}

}  // namespace kestrom::exports
