#pragma once

// The addresses of one Mail List for an export, read as SQLite holds them.

#include <QByteArrayView>
#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrom::database {
class Database;
}  // namespace kestrom::database

namespace kestrom::exports {

// The list's addresses as UTF-8 bytes, in the order they were added, a page
// at a time: no statement stays open between pages, and rows added after
// the list was opened are not read, so the count holds. The lists database
// must stay open while it lives.
class ListRows {
public:
    ListRows(database::Database& lists, const QString& name);
    ~ListRows();
    ListRows(const ListRows&) = delete;
    ListRows& operator=(const ListRows&) = delete;

    long count() const { return count_; }

    // Calls each on up to rows addresses (a missing value as empty text);
    // false when none was left. Errors of each and of the engine reach the
    // caller.
    bool nextPage(int rows, const std::function<void(QByteArrayView address)>& each);

private:
    sqlite3* connection_ = nullptr;
    sqlite3_stmt* page_ = nullptr;
    long count_ = 0;
    qint64 lastRow_ = 0;
    qint64 after_ = 0;
    bool done_ = false;
};

}  // namespace kestrom::exports
