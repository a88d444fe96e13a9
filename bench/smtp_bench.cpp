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

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/smtp_sink.h"
#include "net/mail_client.h"
#include "tests/support/event_loop.h"

using namespace kestrom;

namespace {

const QByteArray kMessage =
    "From: ann@example.org\r\nTo: undisclosed-recipients:;\r\nSubject: Benchmark\r\n\r\n" +
    QByteArray("A line of the message.\r\n").repeated(40);

QString Address(long i) { return QStringLiteral("user%1@example%2.net").arg(i).arg(i % 89); }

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

// The same by curl: one invocation, one URL per transaction.
Run Curl(bench::SmtpSink& sink, const QString& config) {
    sink.reset();
    QProcess curl;
    const auto start = std::chrono::steady_clock::now();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), config});
    curl.waitForFinished(-1);
    Run run{bench::Seconds(start), sink.counts(),
            curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0};
    if (!run.ok) std::printf("curl failed: %s\n", curl.readAllStandardError().constData());
    return run;
}

QString CurlConfig(const QString& folder, uint16_t port, const QStringList& to,
                   const QString& file) {
    const QString path = folder + QStringLiteral("/curl-%1-%2.conf").arg(port).arg(to.size());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray text;
    for (qsizetype i = 0; i < to.size(); i += 100) {
        if (i > 0) text += "next\n";
        text += "url = \"smtp://127.0.0.1:" + QByteArray::number(port) +
                "/localhost\"\nmail-from = \"ann@example.org\"\nupload-file = \"" + file.toUtf8() +
                "\"\nsilent\nshow-error\n";
        for (qsizetype k = i; k < std::min(to.size(), i + 100); ++k) {
            text += "mail-rcpt = \"" + to[k].toUtf8() + "\"\n";
        }
    }
    f.write(text);
    return path;
}

// The sink's ceiling: a client that writes the whole session at once and
// reads the replies beside it.
double SinkCeiling(bench::SmtpSink& sink, long count) {
    QByteArray session = "EHLO blaster\r\n";
    for (long i = 0; i < count; i += 100) {
        session += "MAIL FROM:<ann@example.org>\r\n";
        for (long k = i; k < std::min(count, i + 100); ++k)
            session += "RCPT TO:<" + Address(k).toUtf8() + ">\r\n";
        session += "DATA\r\n" + kMessage + ".\r\n";
    }
    session += "QUIT\r\n";
    sink.reset();
    const int fd = bench::ConnectLoopback(sink.port());
    const auto start = std::chrono::steady_clock::now();
    std::thread reader([fd] {
        char buffer[64 * 1024];
        std::string tail;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return;
            tail.append(buffer, static_cast<size_t>(n));
            if (tail.find("221 bye") != std::string::npos) return;
            if (tail.size() > 16) tail.erase(0, tail.size() - 16);
        }
    });
    bench::WriteAll(fd, session.constData(), static_cast<size_t>(session.size()));
    reader.join();
    const double seconds = bench::Seconds(start);
    ::close(fd);
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
    const QString file = folder.filePath(QStringLiteral("message.eml"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(kMessage);
    }
    bench::SmtpSink sink;
    bench::DelayRelay far(sink.port(), std::chrono::microseconds(5000));
    if (sink.port() == 0 || far.port() == 0) {
        std::printf("cannot listen on loopback\n");
        return 1;
    }
    std::printf(
        "SMTP transport, one message of %lld bytes, transactions of 100, one connection;\n"
        "medians of %d paired runs on loopback and %d on the 10 ms link (order alternating).\n"
        "The 10 ms link is a relay that delays each way by 5 ms (this kernel has no netem).\n\n",
        static_cast<long long>(kMessage.size()), nearRuns, farRuns);
    for (long count : counts) {
        std::printf("sink ceiling, %ld recipients, a client that never waits: %.3f s\n", count,
                    SinkCeiling(sink, count));
    }
    std::printf("\n%-10s %10s %10s %10s %10s %8s\n", "link", "recipients", "ours/s", "curl/s",
                "ratio", "goal");
    for (const auto& [link, port, goal, runs] : {std::tuple{"loopback", sink.port(), 1.0, nearRuns},
                                                 std::tuple{"10 ms", far.port(), 0.1, farRuns}}) {
        for (long count : counts) {
            QStringList to;
            for (long i = 0; i < count; ++i) to << Address(i);
            const QString config = CurlConfig(folder.path(), port, to, file);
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
            const double o = Median(ours), c = Median(curl);
            std::printf("%-10s %10ld %10.3f %10.3f %10.3f %7.1fx\n", link, count, o, c, o / c,
                        goal);
            std::fflush(stdout);
        }
    }
    return 0;
}
