// A text export (comma) of one Mail List of 1,000,000 addresses against the
// sqlite3 command line writing the same column to a file as CSV, the two
// taking turns, medians of seven runs each; and the LDIF export beside it.
// Both exports are checked byte for byte against the same bytes written by
// one buffered stream from one plain statement.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "export/export_run.h"
#include "platform/clock.h"

using namespace kestrom;

namespace {

// Stands still so that the exported bytes can be predicted. The three values describe one moment
// and have to agree: 10:00:05 is 10 * 3600 + 5 = 36005 seconds.
class FixedClock final : public Clock {
public:
    QDate today() const override { return {2026, 1, 2}; }
    QTime timeOfDay() const override { return {10, 0, 5}; }
    double secondsSinceMidnight() const override { return 36005; }
};

// The digits are FixedClock's year, month, day and seconds run together without padding: 2026, 1,
// 2, 36005. If the clock changes, this must change with it, or the LDIF digests no longer match.
const std::string kGroup = "20261236005KestromMail";
// Shared by both reference writers and the sqlite3 process. The order by rowid matters, since the
// files are compared byte for byte.
const char* const kQuery = "SELECT email_address FROM Million ORDER BY rowid";

void MakeList(database::Databases& dbs, long n) {
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Million"));
    SQLite::Database& c = dbs.ListDb->connection();
    c.exec("BEGIN");
    SQLite::Statement insert(c, "INSERT INTO Million (email_address) VALUES (?1)");
    for (long i = 0; i < n; ++i) {
        insert.bind(1, "subscriber" + std::to_string(i) + "@mail" + std::to_string(i % 997) +
                           ".example.com");
        insert.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
    }
    c.exec("COMMIT");
    // Moves what the load left in the write-ahead log into the database file and empties the log,
    // so the timed readers don't have to go through it.
    c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// The export's bytes written straight from the statement.
void WriteText(SQLite::Database& c, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    SQLite::Statement rows(c, kQuery);
    long n = 0;
    bool open = false;
    while (rows.executeStep()) {
        out << rows.getColumn(0).getString() << ',';
        open = true;
        // Counting starts at 0 and row 0 is excluded, so the first line holds 11 addresses and
        // later ones 10. With 25 addresses the lines hold 11, 10 and 4.
        if (n % 10 == 0 && n > 0) {
            out << "\r\n";
            open = false;
        }
        ++n;
    }
    // Ends a partly filled last line. After 21 addresses the loop has just written the line end,
    // so none is added, and an empty list gives an empty file.
    if (open) out << "\r\n";
}

// Streams one person entry for each address while collecting the group's member lines in memory,
// because the group entry comes after all the people. That string grows with the list.
void WriteLdif(SQLite::Database& c, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    std::string members = "dn: cn=" + kGroup + "\r\ncn: " + kGroup +
                          "\r\nObjectClass: top\r\nObjectClass: groupOfNames\r\n";
    SQLite::Statement rows(c, kQuery);
    while (rows.executeStep()) {
        const std::string a = rows.getColumn(0).getString();
        out << "dn: cn=" << a << ",mail=" << a << "\r\ncn: " << a << "\r\ngivenname: " << a
            << "\r\nObjectClass: top\r\nObjectClass: person\r\nmail: " << a << "\r\n\r\n";
        members += "member: cn=" + a + ",mail=" + a + "\r\n";
    }
    out << members;
}

QByteArray Digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file through the device up to its end, so a large export is never held in memory
    // whole.
    hash.addData(&f);
    return hash.result();
}

// One export from its start to its finished signal, the event loop running
// as it does under the wizard.
double Export(database::Databases& dbs, const Clock& clock, const exports::ExportRequest& request,
              exports::ExportOutcome& outcome) {
    // Removes the previous run's file, so each run creates its file anew instead of replacing one.
    QFile::remove(request.file);
    exports::ExportRun run(dbs, clock);
    QEventLoop loop;
    QObject::connect(&run, &exports::ExportRun::finished, &loop,
                     [&](const exports::ExportOutcome& o) {
                         outcome = o;
                         loop.quit();
                     });
    const auto start = std::chrono::steady_clock::now();
    run.start(request);
    loop.exec();
    return bench::Seconds(start);
}

// The whole sqlite3 process writing the column to the file.
double Sqlite3Csv(const QString& database, const QString& file) {
    QFile::remove(file);
    QProcess sqlite3;
    // The process writes straight into the file, so no output passes through a pipe into this
    // program and its time stays its own.
    sqlite3.setStandardOutputFile(file);
    const auto start = std::chrono::steady_clock::now();
    sqlite3.start(QStringLiteral("sqlite3"),
                  {QStringLiteral("-csv"), database, QString::fromLatin1(kQuery)});
    // -1 waits without a limit. A failed start also returns false here, and the whole benchmark
    // then stops, as there would be no reference time to divide by.
    if (!sqlite3.waitForFinished(-1) || sqlite3.exitCode() != 0) {
        std::printf("sqlite3 failed: %s\n", sqlite3.readAllStandardError().constData());
        std::exit(1);
    }
    return bench::Seconds(start);
}

// Takes a copy, so the caller's values keep their run order. Seven values give index 3, the fourth
// smallest; an even count would give the upper of the two middle ones. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000L;
    constexpr int kRuns = 7;
    QTemporaryDir folder;
    database::Databases dbs(folder.path());
    database::OpenDatabases(dbs);
    MakeList(dbs, n);
    FixedClock clock;

    exports::ExportRequest text;
    text.format = exports::ExportFormat::Text;
    text.lists = {QStringLiteral("Million")};
    text.file = folder.path() + QStringLiteral("/exported.txt");
    text.delimiter = QStringLiteral(",");
    // The format is not set, so this request relies on the default of ExportRequest being LDIF,
    // which the comparison with WriteLdif needs.
    exports::ExportRequest ldif;
    ldif.lists = text.lists;
    ldif.file = folder.path() + QStringLiteral("/exported.ldif");
    const QString csv = folder.path() + QStringLiteral("/sqlite3.csv");

    std::vector<double> ours, reference, ldifs;
    exports::ExportOutcome outcome;
    // Taking turns spreads any drift in the machine's load or file cache over all three, instead
    // of letting it fall on one.
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(Export(dbs, clock, text, outcome));
        reference.push_back(Sqlite3Csv(dbs.listPath(), csv));
        ldifs.push_back(Export(dbs, clock, ldif, outcome));
    }
    // Read before the reference writers run, since the member lines that WriteLdif collects could
    // raise it.
    const double peak = bench::PeakMiB();

    const QString streamed = folder.path() + QStringLiteral("/streamed");
    WriteText(dbs.ListDb->connection(), streamed.toStdString());
    // Compares with the file of the last run. The digest must be taken before WriteLdif reuses the
    // same path and truncates it.
    const bool textSame = Digest(streamed) == Digest(text.file);
    WriteLdif(dbs.ListDb->connection(), streamed.toStdString());
    const bool ldifSame = Digest(streamed) == Digest(ldif.file);

    auto mib = [](const QString& path) {
        return static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    };
    std::printf("%ld addresses, medians of %d runs taking turns; peak %.1f MiB\n", n, kRuns, peak);
    std::printf("%-26s %8s %9s %8s\n", "", "MiB", "seconds", "ratio");
    std::printf("%-26s %8.1f %9.3f %7.2fx\n", "text export (comma)", mib(text.file), Median(ours),
                Median(ours) / Median(reference));
    std::printf("%-26s %8.1f %9.3f %8s\n", "sqlite3 -csv of the column", mib(csv),
                Median(reference), "1.00x");
    // No tool writes LDIF to set beside it; its time is for comparing runs.
    std::printf("%-26s %8.1f %9.3f %8s\n", "LDIF export", mib(ldif.file), Median(ldifs), "-");
    database::CloseDatabases(dbs);
    // Checked after the table is printed, so the timings are still shown when the bytes differ and
    // the exit code is 1.
    if (!textSame || !ldifSame) {
        std::printf("the export's bytes differ from the stream's (text %s, LDIF %s)\n",
                    textSame ? "same" : "differ", ldifSame ? "same" : "differ");
        return 1;
    }
    return 0;
}
