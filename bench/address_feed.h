#pragma once

// The addresses the list benchmarks add, and the limit they are measured
// against: the same rows in one transaction with one prepared statement.
// Every input is made before a clock starts, so that a figure measures the
// work and not the making of what it works on.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"

namespace kestrom::bench {

// The i-th address of a run.
inline QString FeedAddress(long i) {
    return QStringLiteral("user%1@example%2.com").arg(i).arg(i % 97);
}

// Every distinct address once; every tenth is followed by an earlier one in
// capitals, a duplicate the list must refuse.
template <class Sink>
void Feed(long distinct, Sink&& sink) {
    for (long i = 0; i < distinct; ++i) {
        sink(FeedAddress(i));
        if (i % 10 == 9) sink(FeedAddress(i - 5).toUpper());
    }
}

// The addresses Feed offers for the given number of distinct ones.
inline long FeedSize(long distinct) { return distinct + distinct / 10; }

// Feed's addresses, in order.
inline QStringList FeedList(long distinct) {
    QStringList addresses;
    addresses.reserve(FeedSize(distinct));
    Feed(distinct, [&](const QString& a) { addresses.push_back(a); });
    return addresses;
}

// The texts as the statement binds them.
inline std::vector<std::string> Utf8Texts(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(texts.size()));
    for (const QString& t : texts) out.push_back(t.toStdString());
    return out;
}

struct LimitResult {
    double seconds;
    long rows;
};

// The addresses go into a new list of a fresh database in the folder, in
// one transaction with one prepared statement.
inline LimitResult OneTransactionLimit(const QString& folder,
                                       const std::vector<std::string>& addresses) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Bench"));
    SQLite::Database& c = dbs.ListDb->connection();
    long added = 0;
    const auto start = std::chrono::steady_clock::now();
    c.exec("BEGIN");
    {
        SQLite::Statement insert(
            c, "INSERT OR IGNORE INTO Bench (email_address, email_sent) VALUES (?1, 0)");
        for (const std::string& a : addresses) {
            insert.bind(1, a);
            added += insert.exec();
            insert.reset();
        }
    }
    c.exec("COMMIT");
    const double seconds = Seconds(start);
    database::CloseDatabases(dbs);
    return {seconds, added};
}

}  // namespace kestrom::bench
