// The mail transport sending one message to many recipients in transactions
// of 100 over one connection, against the curl command line doing the same
// (one invocation, one URL per transaction, so curl keeps its connection),
// to a sink that answers at once and offers PIPELINING; on loopback and
// through a relay that delays each way by 5 ms (a 10 ms round trip).
// Paired runs, medians; the sink's own ceiling is measured with a client
// that never waits.
//
// smtp_bench [loopback-runs [far-runs [recipients...]]]
// (default: 3 and 1 runs, 32767 and 100000 recipients; a curl run to
// 100,000 over the 10 ms link takes about 19 minutes)

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "bench/smtp_reference.h"
#include "bench/smtp_sink.h"
#include "net/mail_client.h"
#include "tests/support/event_loop.h"

using namespace kestrom;

namespace {

struct Run {
    double seconds = 0;
    bench::SmtpSink::Counts counts;
    bool ok = false;
};

// Connect, send and close with the program's transport.
Run Ours(bench::SmtpSink& sink, uint16_t port, const QStringList& to, const QString& file) {
    sink.reset();
    net::MailClient client;
    bool failed = false;
    int ends = 0;
    QObject::connect(&client, &net::MailTransport::Done, [&] { ++ends; });
    QObject::connect(&client, &net::MailTransport::AsyncError, [&](const KestromError& e) {
        std::printf("our transport failed: %d %s\n", e.number(), qPrintable(e.description()));
        failed = true;
    });
    net::ServerSettings server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    const auto start = std::chrono::steady_clock::now();
    client.Connect(server, false);
    test::WaitUntil([&] { return ends == 1 || failed; }, 3600000);
    if (!failed) client.Send({QStringLiteral("ann@example.org"), to, file});
    test::WaitUntil([&] { return ends == 2 || failed; }, 3600000);
    if (!failed) client.Close();
    test::WaitUntil([&] { return ends == 3 || failed; }, 3600000);
    Run run{bench::Seconds(start), sink.counts(), !failed};
    return run;
}

Run Curl(bench::SmtpSink& sink, const QString& config) {
    sink.reset();
    const bench::CurlRun curl = bench::RunCurl(config);
    return {curl.seconds, sink.counts(), curl.ok};
}

bool Same(const bench::SmtpSink::Counts& c, long count) {
    return c.connections == 1 && c.recipients == count && c.transactions == (count + 99) / 100;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int nearRuns = 3, farRuns = 1;
    std::vector<long> counts;
    if (argc > 1) nearRuns = std::max(1, std::atoi(argv[1]));
    if (argc > 2) farRuns = std::max(1, std::atoi(argv[2]));
    for (int i = 3; i < argc; ++i) counts.push_back(std::atol(argv[i]));
    if (counts.empty()) counts = {32767, 100000};

    QTemporaryDir folder;
    const QString file = bench::WriteMessage(folder.path());
    bench::Links links;
    if (!links.listening()) {
        std::printf("cannot listen on loopback\n");
        return 1;
    }
    bench::SmtpSink& sink = links.sink;
    std::printf(
        "SMTP transport, one message of %lld bytes, transactions of 100, one connection;\n"
        "medians of %d paired runs on loopback and %d on the 10 ms link (order alternating).\n"
        "The 10 ms link is a relay that delays each way by 5 ms (this kernel has no netem).\n\n",
        static_cast<long long>(bench::kMessage.size()), nearRuns, farRuns);
    for (long count : counts) {
        sink.reset();
        std::printf("sink ceiling, %ld recipients, a client that never waits: %.3f s\n", count,
                    bench::SinkCeiling(sink.port(), bench::CeilingSession(bench::Recipients(count),
                                                                          bench::kMessage)));
    }
    std::printf("\n%-10s %10s %10s %10s %10s %8s\n", "link", "recipients", "ours/s", "curl/s",
                "ratio", "goal");
    for (const auto& [link, port, goal, runs] :
         {std::tuple{"loopback", sink.port(), 1.0, nearRuns},
          std::tuple{"10 ms", links.far.port(), 0.1, farRuns}}) {
        for (long count : counts) {
            const QStringList to = bench::Recipients(count);
            const QString config = bench::CurlConfig(folder.path(), port, to, file);
            std::vector<double> ours, curl;
            for (int r = 0; r < runs; ++r) {
                Run a, b;
                if (r % 2 == 0) {
                    a = Ours(sink, port, to, file);
                    b = Curl(sink, config);
                } else {
                    b = Curl(sink, config);
                    a = Ours(sink, port, to, file);
                }
                if (!a.ok || !b.ok || !Same(a.counts, count) || !Same(b.counts, count)) {
                    std::printf(
                        "run %d differs: ours %d (%ld conn, %ld tx, %ld rcpt), curl %d "
                        "(%ld conn, %ld tx, %ld rcpt)\n",
                        r, a.ok, a.counts.connections, a.counts.transactions, a.counts.recipients,
                        b.ok, b.counts.connections, b.counts.transactions, b.counts.recipients);
                }
                ours.push_back(a.seconds);
                curl.push_back(b.seconds);
            }
            const double o = bench::Median(ours), c = bench::Median(curl);
            std::printf("%-10s %10ld %10.3f %10.3f %10.3f %7.1fx\n", link, count, o, c, o / c,
                        goal);
            std::fflush(stdout);
        }
    }
    return 0;
}
