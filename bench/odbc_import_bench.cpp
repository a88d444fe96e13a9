// A data source import end to end: a million rows of a SQLite file read
// through its ODBC data source by GetOdbcImport into a Mail List (each
// address looked up and added on its own, commits shared in a batch), against
// the limit of the address store benchmark: the same addresses in one
// transaction with one prepared statement. Rows: 10% duplicates of earlier
// addresses, 5% without an address.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/address_feed.h"
#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "database/address_store.h"
#include "database/mail_list_table.h"
#include "database/recordset_target.h"
#include "import/odbc_import.h"
#include "platform/clock.h"
#include "platform/ui.h"

using namespace kestrom;

namespace {

QString Address(long i) { return QStringLiteral("user%1@example%2.com").arg(i).arg(i % 97); }

// The value of row i: most rows a new address, every tenth (from the fifth)
// an earlier one in capitals, every twentieth a text without an address.
QString RowValue(long i) {
    // This test and the next cannot both match: i % 20 == 19 means the last digit is 9, not 4. So
    // the 5% and the 10% are separate shares.
    if (i % 20 == 19) return QStringLiteral("no address in row %1").arg(i);
    if (i % 10 == 4) return Address(i - 3).toUpper();
    return Address(i);
}

// Counts the rows for which RowValue gives a new address, so its two conditions must stay in step
// with the ones there. Of rows 0 to 19 it leaves out 4, 14 and 19, which makes 17 in 20, or
// 850,000 of a million.
long Distinct(long rows) {
    long n = 0;
    for (long i = 0; i < rows; ++i) n += (i % 20 != 19 && i % 10 != 4) ? 1 : 0;
    return n;
}

using bench::ResidentMiB;

using bench::QuietUi;

// Writes the table and then the driver and data source files that make it reachable as "Bench". It
// must run before the first ODBC connection, because the environment set at its end tells the
// driver manager where to look.
void MakeSource(const QString& folder, long rows) {
    const QString db = folder + QStringLiteral("/source.db");
    {
        SQLite::Database c(db.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        c.exec("CREATE TABLE people (id INTEGER PRIMARY KEY, email TEXT)");
        // One transaction for the whole fill spares a commit per row. It rolls back if the scope
        // is left before commit(), and the scope's end closes the file before ODBC opens it.
        SQLite::Transaction t(c);
        SQLite::Statement insert(c, "INSERT INTO people (email) VALUES (?1)");
        for (long i = 0; i < rows; ++i) {
            insert.bind(1, RowValue(i).toStdString());
            insert.exec();
            insert.reset();
        }
        t.commit();
    }
    QFile drivers(folder + QStringLiteral("/odbcinst.ini"));
    drivers.open(QIODevice::WriteOnly);
    // The section name is what Driver= in odbc.ini refers to, so the two must match. The driver
    // library has to be installed at this path.
    drivers.write("[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
    drivers.close();
    QFile sources(folder + QStringLiteral("/odbc.ini"));
    sources.open(QIODevice::WriteOnly);
    sources.write("[Bench]\nDriver=SQLite3\nDatabase=" + db.toUtf8() + "\n");
    sources.close();
    // ODBCSYSINI names the folder of both files just written. ODBCINI names a user file that is
    // not created here, which keeps the data sources of the user's own account out of the run.
    qputenv("ODBCSYSINI", folder.toUtf8());
    qputenv("ODBCINI", (folder + QStringLiteral("/user-odbc.ini")).toUtf8());
}

// The memory range is filled by Contract; Limit leaves it at zero.
struct Result {
    double seconds;
    long rows;
    double minMiB, maxMiB;
};

Result Contract(const QString& folder) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Bench"));
    std::unique_ptr<database::Recordset> list;
    database::OpenTable(dbs, list, QStringLiteral("Bench"), false);
    SystemClock clock;
    database::RecordsetTarget target(dbs.workspace, *list, clock);
    QuietUi ui;
    import::ImportCounters counters;
    // The start values lie outside any real reading, so the first sample replaces both. A run of
    // fewer than 100,000 steps takes no sample and reports them as they are.
    double minMiB = 1e9, maxMiB = 0;
    // The databases and the list are open by now, so the time covers the connection, the import
    // and the commits.
    const auto start = std::chrono::steady_clock::now();
    {
        net::OdbcConnection connection(net::DataSourceText(QStringLiteral("Bench")));
        const import::OdbcTableEntry table{QStringLiteral("people"),
                                           {QString(), QStringLiteral("people")}};
        database::Workspace::Batch batch(dbs.workspace);
        import::OdbcImportRun run(connection, table, QStringLiteral("email"),
                                  import::DefaultClause(QStringLiteral("email")), target, counters);
        long steps = 0;
        while (run.Step()) {
            if (++steps % 100000 == 0) {
                const double mib = ResidentMiB();
                minMiB = std::min(minMiB, mib);
                maxMiB = std::max(maxMiB, mib);
            }
        }
        dbs.workspace.EndBatch();
    }
    // Read after the block has closed, so the end of the batch and the teardown of the run and the
    // connection count as import time.
    const double seconds = bench::Seconds(start);
    database::CloseTable(list);
    database::CloseDatabases(dbs);
    return {seconds, counters.totalImported, minMiB, maxMiB};
}

// Leaves out the rows without an address but keeps the duplicates in capitals, so the table still
// has to turn those away. The texts are built ahead, and the time is the one OneTransactionLimit
// reports.
Result Limit(const QString& folder, long rows) {
    QStringList values;
    for (long i = 0; i < rows; ++i) {
        if (i % 20 != 19) values.push_back(RowValue(i));
    }
    const bench::LimitResult limit = bench::OneTransactionLimit(folder, bench::Utf8Texts(values));
    return {limit.seconds, limit.rows, 0, 0};
}

// Reading alone: the rows through the driver, nothing done with them.
double ReadOnly() {
    const auto start = std::chrono::steady_clock::now();
    net::OdbcConnection connection(net::DataSourceText(QStringLiteral("Bench")));
    const auto q = connection.select(QStringLiteral("SELECT \"email\" FROM \"people\""), {});
    // The count is not reported; it is there so that the column's text is asked for on each row.
    long n = 0;
    while (q->next()) n += q->text(1) ? 1 : 0;
    return bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000L;
    // Import and limit get a folder each, so neither meets the other's list.
    QTemporaryDir source, a, b;
    MakeSource(source.path(), rows);
    const double read = ReadOnly();
    const Result contract = Contract(a.path());
    const Result limit = Limit(b.path(), rows);
    std::printf("%-10s %12s %12s %12s %12s %8s %s\n", "rows", "import/s", "limit/s", "read/s",
                "imported", "ratio", "resident MiB (import)");
    // The rates divide by the source rows, not by the rows stored. The ratio is the limit's time
    // over the import's: 2 s against 8 s prints 25%.
    std::printf("%-10ld %12.0f %12.0f %12.0f %12ld %7.0f%% %.1f..%.1f\n", rows,
                static_cast<double>(rows) / contract.seconds,
                static_cast<double>(rows) / limit.seconds, static_cast<double>(rows) / read,
                contract.rows, 100.0 * limit.seconds / contract.seconds, contract.minMiB,
                contract.maxMiB);
    // The speeds compare only if both ways stored the same number of addresses, and that number is
    // the one worked out from the row pattern.
    if (contract.rows != limit.rows || contract.rows != Distinct(rows)) {
        std::printf("row counts differ: %ld %ld %ld\n", contract.rows, limit.rows, Distinct(rows));
        return 1;
    }
    return 0;
}
