#pragma once

// The addresses the list benchmarks add, and the limit they are measured
// against: the same rows in one transaction with one prepared statement.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>
#include <chrono>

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

struct LimitResult {
    double seconds;
    long rows;
};

// The addresses that `addresses` hands to its sink go into a new list of a
// fresh database in the folder, in one transaction with one prepared
// statement.
template <class Addresses>
LimitResult OneTransactionLimitOf(const QString& folder, Addresses&& addresses) {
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
        addresses([&](const QString& a) {
            insert.bind(1, a.toStdString());
            added += insert.exec();
            insert.reset();
        });
    }
    c.exec("COMMIT");
    const double seconds = Seconds(start);
    database::CloseDatabases(dbs);
    return {seconds, added};
}

// Feed's addresses, the same way.
inline LimitResult OneTransactionLimit(const QString& folder, long distinct) {
    return OneTransactionLimitOf(folder, [distinct](auto&& sink) { Feed(distinct, sink); });
}

}  // namespace kestrom::bench
