// The directory import end to end: the mail values of 10^6 entries read
// through the directory import source into a Mail List (each address looked
// up and added on its own, commits shared in batches), side by side with
// ldapsearch writing the same values to a file and with the address store's
// limit: the same addresses in one transaction with one prepared statement.
// Each is read from two directories: the loopback slapd of the test suite,
// and a fast one in this process, which serves as fast as the socket takes
// bytes, so that the import's own share of the limit shows. Resident memory
// is taken as the addresses go in; it should stay flat.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/address_feed.h"
#include "bench/bench_support.h"
#include "bench/directory_bench.h"
#include "bench/fast_directory.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "database/recordset_target.h"
#include "import/ldap_import_source.h"
#include "platform/clock.h"
#include "tests/support/event_loop.h"

using namespace kestrom;
using test::servers::SlapdServer;

namespace {

struct Ours {
    double seconds = 0;
    long imported = 0;
    import::ImportEnd end = import::ImportEnd::Completed;
    QString failure;
    std::vector<double> residentMiB;  // at each tenth of the addresses
};

Ours ImportWithOurs(quint16 port, long count, const QString& folder) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Bench"));
    std::unique_ptr<database::Recordset> list;
    database::OpenTable(dbs, list, QStringLiteral("Bench"), false);
    SystemClock clock;
    Ours ours;
    {
        database::RecordsetTarget target(dbs.workspace, *list, clock);
        import::LdapImportSource source(dbs.workspace);
        bool ended = false;
        QObject::connect(&source, &import::ImportSource::countersChanged,
                         [&](const import::ImportCounters& c) {
                             const auto tenth = static_cast<size_t>(c.totalImported * 10L / count);
                             while (ours.residentMiB.size() < std::min<size_t>(tenth, 10)) {
                                 ours.residentMiB.push_back(bench::ResidentMiB());
                             }
                         });
        QObject::connect(&source, &import::ImportSource::finished,
                         [&](const import::ImportOutcome& o) {
                             ours.imported = o.counters.totalImported;
                             ours.end = o.end;
                             if (o.failure) ours.failure = o.failure->error.description();
                             ended = true;
                         });
        import::DirectoryRequest request;
        request.server.host = QStringLiteral("127.0.0.1");
        request.server.port = port;
        request.base = SlapdServer::kCrowd;
        const auto start = std::chrono::steady_clock::now();
        source.Start(request, target);
        test::WaitUntil([&] { return ended; }, 3600000);
        ours.seconds = bench::Seconds(start);
    }
    database::CloseTable(list);
    database::CloseDatabases(dbs);
    return ours;
}

struct Figures {
    Ours ours;
    double theirs = 1e300;
};

// The best of the runs so far.
void Keep(Figures& best, const Ours& ours, const bench::LdapsearchRun& theirs) {
    if (best.ours.seconds == 0 || ours.seconds < best.ours.seconds) best.ours = ours;
    if (theirs.seconds >= 0 && theirs.seconds < best.theirs) best.theirs = theirs.seconds;
}

void Print(const char* directory, long count, const Figures& f, double limit) {
    std::printf("%-10s %-10ld %10.2f %14.2f %7.2fx %10.2f %7.0f%% %16.0f%%\n", directory, count,
                f.ours.seconds, f.theirs, f.ours.seconds / f.theirs, limit,
                100.0 * limit / f.ours.seconds, 100.0 * limit / f.theirs);
}

bool Complete(const char* directory, long count, const Ours& o) {
    if (o.end == import::ImportEnd::Completed && o.imported == count) return true;
    std::printf("the import from %s ended %d with %ld addresses: %s\n", directory,
                static_cast<int>(o.end), o.imported, o.failure.toLocal8Bit().constData());
    return false;
}

void PrintMemory(const char* directory, const Ours& o) {
    std::printf("resident memory (MiB) at each tenth, %s:", directory);
    for (double m : o.residentMiB) std::printf(" %.0f", m);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000L;
    const std::unique_ptr<SlapdServer> directory = bench::LoadCrowd(count);
    if (!directory) return 1;
    const bench::FastDirectory fast(count);
    if (!fast.isRunning()) {
        std::printf("the fast directory did not start\n");
        return 1;
    }

    // The addresses the crowd holds, made before any clock starts.
    QStringList addresses;
    addresses.reserve(count);
    for (long i = 0; i < count; ++i)
        addresses.push_back(QStringLiteral("c%1@crowd.example").arg(i));
    const std::vector<std::string> texts = bench::Utf8Texts(addresses);
    addresses.clear();

    // The best of two runs each, taken in turns.
    Figures slapd, quick;
    double limit = 1e300;
    for (int run = 0; run < 2; ++run) {
        for (auto [figures, port] :
             {std::pair{&slapd, directory->port()}, std::pair{&quick, fast.port()}}) {
            QTemporaryDir ours, theirs;
            const Ours o = ImportWithOurs(port, count, ours.path());
            Keep(*figures, o,
                 bench::RunLdapsearch(port, SlapdServer::kCrowd,
                                      theirs.filePath(QStringLiteral("out.ldif"))));
        }
        QTemporaryDir limitFolder;
        limit = std::min(limit, bench::OneTransactionLimit(limitFolder.path(), texts).seconds);
    }
    // The share of the limit that ldapsearch reaches, writing no list at all,
    // is what the directory's own pace allows.
    std::printf("%-10s %-10s %10s %14s %8s %10s %8s %17s\n", "directory", "entries", "import/s",
                "ldapsearch/s", "ratio", "limit/s", "share", "ldapsearch share");
    Print("slapd", count, slapd, limit);
    Print("fast", count, quick, limit);
    const bool complete =
        Complete("slapd", count, slapd.ours) & Complete("fast", count, quick.ours);
    PrintMemory("slapd", slapd.ours);
    PrintMemory("fast", quick.ours);
    std::printf("peak %.0f\n", bench::PeakMiB());
    return complete ? 0 : 1;
}
