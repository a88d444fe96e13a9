// The filter copying three Mail Lists of 100,000 addresses each, 30% of
// every list also in the next one (some in other letter case), into a new
// list: the filter run (a lookup and an insert per row, slices of a job,
// commits shared in a batch) against the limit of one transaction with one
// prepared INSERT OR IGNORE per row read. Rows per second count the rows
// read.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "database/mail_list_table.h"
#include "filters/filter_run.h"
#include "platform/clock.h"

using namespace kestrom;

namespace {

const char* const kSources[] = {"Alpha", "Beta", "Gamma"};

// List k holds the addresses k·0.7n to k·0.7n + n; every seventh shared one
// in capitals.
void MakeSources(database::Databases& dbs, long n) {
    SQLite::Database& c = dbs.ListDb->connection();
    for (int k = 0; k < 3; ++k) {
        const QString name = QString::fromLatin1(kSources[k]);
        database::CreateMailListTable(*dbs.ListDb, name);
        c.exec("BEGIN");
        SQLite::Statement insert(c, "INSERT INTO " + database::QuoteIdentifier(name).toStdString() +
                                        " (email_address) VALUES (?1)");
        const long first = k * n * 7 / 10;
        for (long i = first; i < first + n; ++i) {
            QString a = QStringLiteral("member%1@host%2.example.org").arg(i).arg(i % 113);
            if (k > 0 && i < first + n * 3 / 10 && i % 7 == 0) a = a.toUpper();
            insert.bind(1, a.toStdString());
            insert.exec();
            insert.reset();
        }
        c.exec("COMMIT");
    }
}

struct Result {
    double seconds;
    long rows;
};

Result Contract(const QString& folder, long n) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    MakeSources(dbs, n);
    bench::QuietUi ui;
    SystemClock clock;
    filters::TargetChoice choice;
    choice.typedName = QStringLiteral("Merged");
    const auto start = std::chrono::steady_clock::now();
    filters::FilterRequest request;
    request.target = filters::GetFilterTarget(dbs, ui, choice);
    request.sources = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
    filters::FilterRun run(dbs, ui, clock);
    QEventLoop loop;
    QObject::connect(&run, &filters::FilterRun::finished, &loop, &QEventLoop::quit);
    run.start(request);
    loop.exec();
    const double seconds = bench::Seconds(start);
    if (run.outcome().number != 0) std::printf("the filter failed: %d\n", run.outcome().number);
    const long rows =
        dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Merged")).toLongLong();
    database::CloseDatabases(dbs);
    return {seconds, rows};
}

Result Limit(const QString& folder, long n) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    MakeSources(dbs, n);
    SQLite::Database& c = dbs.ListDb->connection();
    const auto start = std::chrono::steady_clock::now();
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Merged"));
    c.exec("BEGIN");
    {
        SQLite::Statement insert(
            c, "INSERT OR IGNORE INTO Merged (email_address, email_sent) VALUES (?1, 0)");
        for (const char* source : kSources) {
            SQLite::Statement rows(c, std::string("SELECT email_address FROM ") + source);
            while (rows.executeStep()) {
                insert.bind(1, rows.getColumn(0).getString());
                insert.exec();
                insert.reset();
            }
        }
    }
    c.exec("COMMIT");
    const double seconds = bench::Seconds(start);
    const long count =
        dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Merged")).toLongLong();
    database::CloseDatabases(dbs);
    return {seconds, count};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 100000L;
    // Best of three, the two taking turns, so a busy machine weighs on both.
    Result contract{1e300, 0}, limit{1e300, 0};
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir a, b;
        const Result c = Contract(a.path(), n);
        const Result l = Limit(b.path(), n);
        if (c.seconds < contract.seconds) contract = c;
        if (l.seconds < limit.seconds) limit = l;
    }
    const double rowsRead = 3.0 * static_cast<double>(n);
    std::printf("%-22s %12s %12s %12s %8s %s\n", "filter", "run/s", "limit/s", "rows", "ratio",
                "peak MiB");
    std::printf("%-22s %12.0f %12.0f %12ld %7.0f%% %.1f\n", "3 lists x n, 30% shared",
                rowsRead / contract.seconds, rowsRead / limit.seconds, contract.rows,
                100.0 * limit.seconds / contract.seconds, bench::PeakMiB());
    if (contract.rows != limit.rows) {
        std::printf("row counts differ: %ld %ld\n", contract.rows, limit.rows);
        return 1;
    }
    return 0;
}
