// Adding addresses to one Mail List through the importers' contract (look
// up, then add, each change atomic, commits shared in a batch) against the
// limit: the same rows in one transaction with one prepared statement.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/address_feed.h"
#include "bench/bench_support.h"
#include "database/address_store.h"
#include "database/mail_list_table.h"
#include "platform/clock.h"

using namespace kestrom;

namespace {

using bench::ResidentMiB;

// The outcome of one run: its time, the rows really added, and the lowest and highest resident
// memory seen on the way.
struct Result {
    double seconds;
    long rows;
    double minMiB, maxMiB;
};

// Adds the addresses one by one in a single batch to a new list, with the opening and closing of
// the databases outside the measured time.
Result Contract(const QString& folder, const QStringList& addresses) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Bench"));
    std::unique_ptr<database::Recordset> target;
    database::OpenTable(dbs, target, QStringLiteral("Bench"), false);
    SystemClock clock;
    long added = 0, seen = 0;
    double minMiB = 1e9, maxMiB = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        database::Workspace::Batch batch(dbs.workspace);
        for (const QString& a : addresses) {
            // A duplicate stops at the lookup and never reaches AddRecord; a row counts only when
            // both steps succeed.
            if (database::IsRecordAbsent(*target, a, database::kMailListRow) &&
                database::AddRecord(dbs.workspace, *target, a, database::kMailListRow, clock) ==
                    0) {
                ++added;
            }
            // Memory is sampled at every 100,000th address offered, duplicates included: 1,000,000
            // distinct ones make 1,100,000 addresses and 11 samples.
            if (++seen % 100000 == 0) {
                const double mib = ResidentMiB();
                minMiB = std::min(minMiB, mib);
                maxMiB = std::max(maxMiB, mib);
            }
        }
        // The batch ends before the clock is read, so its closing work is part of the figure.
        dbs.workspace.EndBatch();
    }
    const double seconds = bench::Seconds(start);
    database::CloseTable(target);
    database::CloseDatabases(dbs);
    return {seconds, added, minMiB, maxMiB};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("%-10s %12s %12s %12s %8s %s\n", "distinct", "contract/s", "limit/s", "rows",
                "ratio", "resident MiB (contract)");
    std::vector<long> sizes = {100000L, 1000000L};
    if (argc > 1) sizes = {std::atol(argv[1])};
    for (long distinct : sizes) {
        // Each side gets a folder of its own, so neither finds rows the other has added.
        QTemporaryDir a, b;
        const QStringList addresses = bench::FeedList(distinct);
        const std::vector<std::string> texts = bench::Utf8Texts(addresses);
        const Result contract = Contract(a.path(), addresses);
        const bench::LimitResult limit = bench::OneTransactionLimit(b.path(), texts);
        // Feed offers one duplicate for every ten distinct addresses, so 100,000 distinct ones are
        // 110,000 pieces of work, refused ones included.
        const double contractRate = static_cast<double>(distinct * 11 / 10) / contract.seconds;
        const double limitRate = static_cast<double>(distinct * 11 / 10) / limit.seconds;
        std::printf("%-10ld %12.0f %12.0f %12ld %7.0f%% %.1f..%.1f\n", distinct, contractRate,
                    limitRate, contract.rows, 100.0 * contractRate / limitRate, contract.minMiB,
                    contract.maxMiB);
        // Speed means nothing unless both sides kept each distinct address once; a difference ends
        // the program with code 1.
        if (contract.rows != limit.rows || contract.rows != distinct) {
            std::printf("row counts differ: %ld %ld\n", contract.rows, limit.rows);
            return 1;
        }
    }
    return 0;
}
