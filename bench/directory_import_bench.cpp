// The directory import end to end: the mail values of 10^6 entries of the
// loopback slapd of the test suite read through the directory import source
// into a Mail List (each address looked up and added on its own, commits
// shared in batches), side by side with ldapsearch writing the same values
// to a file and with the address store's limit: the same addresses in one
// transaction with one prepared statement. Resident memory is taken as the
// addresses go in; it should stay flat.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/address_feed.h"
#include "bench/bench_support.h"
#include "bench/directory_bench.h"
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

Ours ImportWithOurs(const SlapdServer& server, long count, const QString& folder) {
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
        request.server.port = server.port();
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000L;
    const std::unique_ptr<SlapdServer> directory = bench::LoadCrowd(count);
    if (!directory) return 1;
    const SlapdServer& server = *directory;

    // The addresses the crowd holds, made before any clock starts.
    QStringList addresses;
    addresses.reserve(count);
    for (long i = 0; i < count; ++i)
        addresses.push_back(QStringLiteral("c%1@crowd.example").arg(i));
    const std::vector<std::string> texts = bench::Utf8Texts(addresses);
    addresses.clear();

    // The best of two runs each, taken in turns.
    Ours best;
    double theirs = 1e300, limit = 1e300;
    for (int run = 0; run < 2; ++run) {
        QTemporaryDir ours, theirsFolder, limitFolder;
        const Ours o = ImportWithOurs(server, count, ours.path());
        if (run == 0 || o.seconds < best.seconds) best = o;
        const bench::LdapsearchRun l = bench::RunLdapsearch(
            server.port(), SlapdServer::kCrowd, theirsFolder.filePath(QStringLiteral("out.ldif")));
        if (l.seconds >= 0 && l.seconds < theirs) theirs = l.seconds;
        const bench::LimitResult t = bench::OneTransactionLimit(limitFolder.path(), texts);
        if (t.seconds < limit) limit = t.seconds;
    }
    // The share of the limit that ldapsearch reaches, writing no list at all,
    // is what the directory's own pace allows.
    std::printf("%-10s %10s %14s %8s %10s %8s %17s\n", "entries", "import/s", "ldapsearch/s",
                "ratio", "limit/s", "share", "ldapsearch share");
    std::printf("%-10ld %10.2f %14.2f %7.2fx %10.2f %7.0f%% %16.0f%%\n", count, best.seconds,
                theirs, best.seconds / theirs, limit, 100.0 * limit / best.seconds,
                100.0 * limit / theirs);
    if (best.end != import::ImportEnd::Completed || best.imported != count) {
        std::printf("the import ended %d with %ld addresses: %s\n", static_cast<int>(best.end),
                    best.imported, best.failure.toLocal8Bit().constData());
    }
    std::printf("resident memory (MiB) at each tenth:");
    for (double m : best.residentMiB) std::printf(" %.0f", m);
    std::printf("; peak %.0f\n", bench::PeakMiB());
    return best.imported == count ? 0 : 1;
}
