// A text file import end to end through the wizard's run: a file of
// addresses mixed with other text, LF line ends, read line by line as a job
// into a new Mail List. Beside it, in the same run and taking turns: what a
// user could do instead, the addresses cut out of the file by grep -oE (in
// the C locale, its fastest) and loaded by the sqlite3 command line
// (.import, then INSERT OR IGNORE into a table with the same unique index
// without regard to case); and the limit,
// the same addresses in one transaction with one prepared statement.
// Resident memory is sampled while the wizard's run goes.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/address_feed.h"
#include "bench/bench_support.h"
#include "bench/bench_wizard.h"
#include "config/config_store.h"
#include "tests/support/event_loop.h"

using namespace kestrom;

namespace {

// Feed's addresses, each on a line of other text, with a line without any
// address after every third.
void WriteFile(const QString& path, long distinct) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::exit(1);
    long n = 0;
    QByteArray line;
    bench::Feed(distinct, [&](const QString& a) {
        line =
            "From: Person " + QByteArray::number(n) + " <" + a.toLatin1() + ">  wrote on Monday\n";
        if (++n % 3 == 0) line += "Thank you for the note, see you soon.\n";
        file.write(line);
    });
}

struct Run {
    double seconds;
    long rows;
    QString found, refused, imported;
    double growthMiB;  // resident memory at its highest during the run, above its start
    int boxes;
};

Run ThroughTheWizard(const QString& folder, const QString& path) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    config::ConfigStore store(folder + QStringLiteral("/Kestrom.conf"));
    store.EnsureInstalledSections();
    Run result{};
    {
        bench::BenchWizard wizard(dbs, store);
        QPushButton* next = wizard.next();
        next->click();  // import type
        wizard.find<QRadioButton>("optImportType(4)")->click();
        next->click();  // text file
        wizard.find<QLineEdit>("txtImpFile")->setText(path);
        next->click();  // target list
        wizard.find<QLineEdit>("txtTarget")->setText(QStringLiteral("Bench"));
        next->click();  // results, ready

        const double before = bench::ResidentMiB();
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            result.growthMiB = std::max(result.growthMiB, bench::ResidentMiB() - before);
        });
        sampler.start(100);
        const auto start = std::chrono::steady_clock::now();
        next->click();  // the run
        test::WaitUntil([&] { return next->text() == u"&Done"; }, 3600000);
        result.seconds = bench::Seconds(start);
        sampler.stop();
        result.found = wizard.find<QLabel>("lblResults(4)")->text();
        result.refused = wizard.find<QLabel>("lblResults(5)")->text();
        result.imported = wizard.find<QLabel>("lblResults(7)")->text();
        result.boxes = wizard.ui.boxes;
    }
    result.rows = dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Bench")).toLongLong();
    database::CloseDatabases(dbs);
    return result;
}

// The sqlite3 command line, as a user would run it, on a list table made by
// the program itself and a table for the lines it imports.
struct Reference {
    double seconds = 0;
    long rows = 0;
};

Reference SqliteCommandLine(const QString& folder, const QString& path) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Bench"));
    dbs.ListDb->execute(QStringLiteral("CREATE TABLE staging (a TEXT)"));
    const QString db = dbs.listPath();
    database::CloseDatabases(dbs);
    const QString extracted = folder + QStringLiteral("/extracted.txt");
    const QString script =
        QStringLiteral(
            "LC_ALL=C grep -oE '[A-Za-z0-9.{]+@[A-Za-z0-9.]+' '%1' > '%2' && "
            "sqlite3 '%3' '.import %2 staging' "
            "'INSERT OR IGNORE INTO Bench (email_address, email_sent) SELECT a, 0 FROM staging;'")
            .arg(path, extracted, db);
    Reference r;
    const auto start = std::chrono::steady_clock::now();
    QProcess shell;
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    shell.waitForFinished(-1);
    r.seconds = bench::Seconds(start);
    if (shell.exitCode() != 0) {
        std::printf("sqlite3 reference failed: %s\n", shell.readAllStandardError().constData());
        return r;
    }
    database::Databases again(folder);
    database::OpenDatabases(again);
    r.rows = again.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Bench")).toLongLong();
    database::CloseDatabases(again);
    return r;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long distinct = argc > 1 ? std::atol(argv[1]) : 1000000L;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // "wizard" runs the wizard alone, for a profiler.
    const bool wizardOnly = argc > 3 && std::strcmp(argv[3], "wizard") == 0;
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("addresses.txt"));
    WriteFile(path, distinct);
    std::printf("file: %.1f MiB, %ld addresses offered, %ld distinct, %d runs each, medians\n",
                static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0),
                bench::FeedSize(distinct), distinct, runs);

    std::vector<double> wizard, reference, limit;
    Run run{};
    double growthMiB = 0;  // of the first run, before the limit's inputs were ever made
    Reference cli;
    bench::LimitResult one{};
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir a, b, c;
        run = ThroughTheWizard(a.path(), path);
        if (wizardOnly) {
            std::printf("wizard run %.2f s\n", run.seconds);
            continue;
        }
        cli = SqliteCommandLine(b.path(), path);
        // Made after the wizard's run, so that its memory is measured from
        // what the program itself holds.
        const std::vector<std::string> addresses = bench::Utf8Texts(bench::FeedList(distinct));
        one = bench::OneTransactionLimit(c.path(), addresses);
        if (i == 0) growthMiB = run.growthMiB;
        wizard.push_back(run.seconds);
        reference.push_back(cli.seconds);
        limit.push_back(one.seconds);
        if (run.rows != distinct || cli.rows != distinct || one.rows != distinct ||
            run.boxes != 0) {
            std::printf("rows differ: wizard %ld, sqlite3 %ld, limit %ld, boxes %d\n", run.rows,
                        cli.rows, one.rows, run.boxes);
            return 1;
        }
    }
    if (wizardOnly) return 0;
    const double offered = static_cast<double>(bench::FeedSize(distinct));
    const double w = Median(wizard), r = Median(reference), l = Median(limit);
    std::printf("%-22s %12s %10s %s\n", "", "addresses/s", "seconds", "");
    std::printf("%-22s %12.0f %10.2f %.2fx sqlite3, %.2fx the limit; resident +%.1f MiB\n",
                "wizard run", offered / w, w, w / r, w / l, growthMiB);
    std::printf("%-22s %12.0f %10.2f\n", "grep -oE | sqlite3", offered / r, r);
    std::printf("%-22s %12.0f %10.2f\n", "one-transaction limit", offered / l, l);
    std::printf("counters: found %s, duplicate/illegal %s, imported %s; rows %ld\n",
                qPrintable(run.found), qPrintable(run.refused), qPrintable(run.imported), run.rows);
    return 0;
}
