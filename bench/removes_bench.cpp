// Remove processing of 10,000 requests over 20 Mail Lists of 100,000
// addresses: the program's run (one transaction per list, a bound DELETE per
// request, every list recounted) against one set-based DELETE per list in one
// transaction, with the same recount.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "database/engine.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "mail/remove_processing.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "tests/support/event_loop.h"

using namespace kestrom;
using bench::QuietUi;

namespace {

// Lists of `size` addresses; every tenth request is in every list, in
// capitals.
void Fill(const QString& folder, int lists, long size, long requests) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    SQLite::Database& c = dbs.ListDb->connection();
    c.exec("BEGIN");
    // The domain depends on l % 4, so List0, List4, List8 and so on hold the same addresses, and
    // 20 lists make five of each kind.
    for (int l = 0; l < lists; ++l) {
        const std::string table = "List" + std::to_string(l);
        database::CreateMailListTable(*dbs.ListDb, QString::fromStdString(table));
        SQLite::Statement insert(c, "INSERT INTO " + table + " (email_address) VALUES (?1)");
        for (long i = 0; i < size; ++i) {
            insert.bind(1, "user" + std::to_string(i) + "@list" + std::to_string(l % 4) + ".net");
            insert.exec();
            insert.reset();
        }
    }
    c.exec("COMMIT");
    SQLite::Database& m = dbs.MainDb->connection();
    m.exec("BEGIN");
    {
        SQLite::Statement insert(m,
                                 "INSERT INTO Remove (Removes, DateEntered) VALUES (?1, '1/1/27')");
        for (long i = 0; i < requests; ++i) {
            const long user = i % 10 == 0 ? i * 9 : size + i;  // a tenth of them in the lists
            insert.bind(1,
                        "USER" + std::to_string(user) + "@LIST" + std::to_string(i % 4) + ".NET");
            insert.exec();
            insert.reset();
        }
    }
    m.exec("COMMIT");
    // Closed here so that main copies the files with no connection open on them.
    database::CloseDatabases(dbs);
}

// Adds up the rows left in the lists. Equal sums show that both ways removed the same number of
// rows, not that they were the same rows.
long Remaining(database::Databases& dbs, int lists) {
    long n = 0;
    for (int l = 0; l < lists; ++l) {
        n += dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM List%1").arg(l)).toLongLong();
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lists = 20;
    const long size = argc > 1 ? std::atol(argv[1]) : 100000;
    const long requests = argc > 2 ? std::atol(argv[2]) : 10000;
    QTemporaryDir seed;
    Fill(seed.path(), lists, size, requests);
    // Both runs start from copies of one seed, so they meet identical data. QFile::copy creates no
    // folders and does not overwrite, so the data folder is made first and the copy comes before
    // the databases are opened there.
    auto copy = [&](const QTemporaryDir& to) {
        QDir().mkpath(to.path() + QStringLiteral("/data"));
        for (const char* f : {"/data/libmain.db", "/data/libmail.db"}) {
            QFile::copy(seed.path() + QString::fromLatin1(f), to.path() + QString::fromLatin1(f));
        }
    };

    QTemporaryDir a, b;
    copy(a);
    copy(b);
    QuietUi ui;
    SystemClock clock;

    database::Databases ours(a.path());
    database::OpenDatabases(ours);
    const auto start = std::chrono::steady_clock::now();
    // -1 stands for not finished. If the wait gives up before the signal comes, the value stays
    // and the check at the end fails.
    int oursError = -1;
    {
        mail::RemoveProcessing run(ours, ui, clock);
        QObject::connect(&run, &mail::RemoveProcessing::finished,
                         [&](int error, const QString&) { oursError = error; });
        run.start();
        test::WaitUntil([&] { return oursError >= 0; }, 3600000);
    }
    const double oursSeconds = bench::Seconds(start);
    const long oursLeft = Remaining(ours, lists);
    database::CloseDatabases(ours);

    database::Databases limit(b.path());
    database::OpenDatabases(limit);
    SQLite::Database& c = limit.ListDb->connection();
    const auto start2 = std::chrono::steady_clock::now();
    // Attaching lets one statement on the list connection read the Remove table of the other file.
    // The clock is already running, so this counts towards the limit.
    c.exec("ATTACH DATABASE '" + (b.path() + QStringLiteral("/data/libmain.db")).toStdString() +
           "' AS m");
    c.exec("BEGIN");
    for (int l = 0; l < lists; ++l) {
        const std::string table = "List" + std::to_string(l);
        // SQLite compares here by the collation of the left side, email_address, so whether the
        // requests in capitals match depends on how that column was declared.
        c.exec("DELETE FROM " + table + " WHERE email_address IN (SELECT Removes FROM m.Remove)");
        // The count is stepped and thrown away: it is here to charge the limit for the recount the
        // program makes. It sees the rows already deleted in this open transaction.
        SQLite::Statement count(c, "SELECT count(*) FROM " + table);
        count.executeStep();
    }
    c.exec("COMMIT");
    c.exec("DETACH DATABASE m");
    const double limitSeconds = bench::Seconds(start2);
    const long limitLeft = Remaining(limit, lists);
    database::CloseDatabases(limit);

    std::printf("%6s %10s %10s %10s %10s %8s\n", "lists", "addresses", "requests", "ours/s",
                "limit/s", "share");
    // The two time columns are seconds, not rates. The share is the limit's time over ours: 1 s
    // against 4 s prints 25%.
    std::printf("%6d %10ld %10ld %10.3f %10.3f %7.0f%%\n", lists, size, requests, oursSeconds,
                limitSeconds, 100.0 * limitSeconds / oursSeconds);
    // A difference in the rows left, an error from the run or a run that did not finish makes the
    // exit code 1.
    if (oursLeft != limitLeft || oursError != 0) {
        std::printf("results differ: %ld %ld, error %d\n", oursLeft, limitLeft, oursError);
        return 1;
    }
    return 0;
}
