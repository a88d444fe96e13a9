// The directory client reading the mail values of 10^6 entries in pages of
// 1000, writing them to a file, against ldapsearch doing the same, side by
// side in one run: from the loopback slapd of the test suite, and from a
// fast directory in this process that is never the slower side. Our
// resident memory as the values come should stay flat.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "bench/directory_bench.h"
#include "bench/fast_directory.h"
#include "net/ldap_client.h"
#include "tests/support/event_loop.h"

using namespace kestrom;
using test::servers::SlapdServer;

namespace {

struct Ours {
    double seconds = 0;
    qint64 values = 0;
    int error = 0;
    std::vector<double> residentMiB;  // after each tenth of the values
};

Ours ReadWithOurs(quint16 port, long count, const QString& file) {
    net::LdapSearch request;
    request.server.host = QStringLiteral("127.0.0.1");
    request.server.port = port;
    request.base = SlapdServer::kCrowd;
    request.pageSize = 1000;
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    Ours ours;
    net::LdapClient client;
    bool ended = false;
    QObject::connect(&client, &net::LdapClient::valuesArrived, [&](const QStringList& values) {
        QByteArray bytes;
        for (const QString& v : values) bytes += v.toUtf8() + '\n';
        out.write(bytes);
        ours.values += values.size();
        while (ours.residentMiB.size() < 10 &&
               ours.values >= count * static_cast<long>(ours.residentMiB.size() + 1) / 10) {
            ours.residentMiB.push_back(bench::ResidentMiB());
        }
    });
    QObject::connect(&client, &net::LdapClient::finished, [&](const net::LdapOutcome& o) {
        ours.error = o.error;
        ended = true;
    });
    const auto start = std::chrono::steady_clock::now();
    client.search(request);
    test::WaitUntil([&] { return ended; }, 3600000);
    ours.seconds = bench::Seconds(start);
    return ours;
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
    QTemporaryDir folder;
    const QString oursFile = folder.filePath(QStringLiteral("ours.txt"));
    const QString theirsFile = folder.filePath(QStringLiteral("ldapsearch.ldif"));
    std::printf("%-10s %-10s %10s %14s %8s\n", "directory", "entries", "ours/s", "ldapsearch/s",
                "ratio");
    for (auto [name, port] :
         {std::pair{"slapd", directory->port()}, std::pair{"fast", fast.port()}}) {
        // The best of two runs each, taken in turns.
        Ours best;
        double theirs = 1e300, theirsMiB = 0;
        for (int run = 0; run < 2; ++run) {
            Ours ours = ReadWithOurs(port, count, oursFile);
            if (run == 0 || ours.seconds < best.seconds) best = ours;
            const bench::LdapsearchRun ldapsearch =
                bench::RunLdapsearch(port, SlapdServer::kCrowd, theirsFile);
            if (ldapsearch.seconds >= 0 && ldapsearch.seconds < theirs) theirs = ldapsearch.seconds;
            theirsMiB = std::max(theirsMiB, ldapsearch.peakMiB);
        }
        std::printf("%-10s %-10ld %10.2f %14.2f %7.2fx\n", name, count, best.seconds, theirs,
                    best.seconds / theirs);
        if (best.error != 0 || best.values != count) {
            std::printf("ours ended with %d after %lld values\n", best.error,
                        static_cast<long long>(best.values));
        }
        std::printf("our resident memory (MiB) after each tenth:");
        for (double m : best.residentMiB) std::printf(" %.0f", m);
        std::printf("; ldapsearch's peak %.0f\n", theirsMiB);
    }
    std::printf("our peak %.0f\n", bench::PeakMiB());
    return 0;
}
