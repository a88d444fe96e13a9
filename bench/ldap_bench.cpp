// The directory client reading the mail values of 10^6 entries from the
// loopback slapd of the test suite in pages of 1000, writing them to a file,
// against ldapsearch doing the same, side by side in one run; and our
// resident memory as the values come, which should stay flat.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "net/ldap_client.h"
#include "tests/servers/slapd_server.h"
#include "tests/support/event_loop.h"

extern char** environ;

using namespace kestrom;
using test::servers::SlapdServer;

namespace {

struct Ours {
    double seconds = 0;
    qint64 values = 0;
    int error = 0;
    std::vector<double> residentMiB;  // after each tenth of the values
};

Ours ReadWithOurs(const SlapdServer& server, long count, const QString& file) {
    net::LdapSearch request;
    request.server.host = QStringLiteral("127.0.0.1");
    request.server.port = server.port();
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

// ldapsearch's time and its peak resident memory in MiB.
std::pair<double, double> ReadWithLdapsearch(const SlapdServer& server, const QString& file) {
    const QByteArray url = "ldap://127.0.0.1:" + QByteArray::number(server.port());
    const QByteArray base = SlapdServer::kCrowd.toUtf8();
    std::vector<const char*> argv = {
        "ldapsearch",    "-x",   "-LLL",           "-o", "ldif-wrap=no",     "-H",
        url.constData(), "-b",   base.constData(), "-E", "pr=1000/noprompt", "(mail=*)",
        "mail",          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray path = QFile::encodeName(file);
    posix_spawn_file_actions_addopen(&actions, 1, path.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ldapsearch", &actions, nullptr, const_cast<char**>(argv.data()),
                     environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return {-1, 0};
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = bench::Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000L;
    const auto loading = std::chrono::steady_clock::now();
    SlapdServer server({.tls = false, .crowd = static_cast<int>(count)});
    if (!server.isRunning()) {
        std::printf("slapd did not start: %s\n", server.output().toLocal8Bit().constData());
        return 1;
    }
    std::printf("directory of %ld entries loaded in %.1f s\n", count, bench::Seconds(loading));
    QTemporaryDir folder;
    const QString oursFile = folder.filePath(QStringLiteral("ours.txt"));
    const QString theirsFile = folder.filePath(QStringLiteral("ldapsearch.ldif"));
    // The best of two runs each, taken in turns.
    Ours best;
    double theirs = 1e300, theirsMiB = 0;
    for (int run = 0; run < 2; ++run) {
        Ours ours = ReadWithOurs(server, count, oursFile);
        if (run == 0 || ours.seconds < best.seconds) best = ours;
        const auto [seconds, peak] = ReadWithLdapsearch(server, theirsFile);
        if (seconds < theirs) theirs = seconds;
        theirsMiB = std::max(theirsMiB, peak);
    }
    std::printf("%-10s %10s %14s %8s\n", "entries", "ours/s", "ldapsearch/s", "ratio");
    std::printf("%-10ld %10.2f %14.2f %7.2fx\n", count, best.seconds, theirs,
                best.seconds / theirs);
    if (best.error != 0 || best.values != count) {
        std::printf("ours ended with %d after %lld values\n", best.error,
                    static_cast<long long>(best.values));
    }
    std::printf("our resident memory (MiB) after each tenth:");
    for (double m : best.residentMiB) std::printf(" %.0f", m);
    std::printf("; peak %.0f; ldapsearch's peak %.0f\n", bench::PeakMiB(), theirsMiB);
    return 0;
}
