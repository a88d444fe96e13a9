// A broadcast end to end (recipient lists, message, sent marks, sent counts)
// by the program's own SMTP client against the curl command line sending the
// same message to the same recipients in transactions of 100 over one
// connection, to a sink that answers at once (with PIPELINING), on loopback
// and through a relay that delays each way by 5 ms (a 10 ms round trip);
// on loopback also the same broadcast signed with a DKIM key (RSA 2048).
// Paired runs in alternating order, medians. Then the recipient list with
// its sent marks against the one-transaction limit (one SELECT, one
// prepared UPDATE).
//
// broadcast_bench [loopback-runs [far-runs [recipients...]]]
// (default: 3 and 1 runs, 32767 and 100000 recipients; curl to 100,000
// over the 10 ms link takes about 18 minutes; 0 far runs leave that link
// out). KESTROM_BENCH_DETAIL=1 shows every run.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "bench/smtp_reference.h"
#include "bench/smtp_settings.h"
#include "bench/smtp_sink.h"
#include "config/server_settings.h"
#include "database/engine.h"
#include "database/mail_list_table.h"
#include "database/mail_lists.h"
#include "mail/broadcast.h"
#include "mail/outgoing.h"
#include "mail/recipients.h"
#include "mail/wire_message.h"
#include "net/mail_client.h"
#include "platform/clock.h"
#include "platform/help_viewer.h"
#include "platform/pause.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "tests/support/event_loop.h"

using namespace kestrom;
using bench::QuietUi;

namespace {

class Host final : public mail::SendHost {
public:
    QWidget* mainWindow() override { return &window; }
    QStringList recipientLists() override { return lists; }
    QString subject() override { return QStringLiteral("Benchmark"); }
    QString body() override {
        return QString(QStringLiteral("A line of the message.\n")).repeated(40);
    }
    QString attachmentList() override { return {}; }
    void setAttachmentList(const QString&) override {}
    QString messageName() override { return QStringLiteral("bench"); }
    void setSendBusy(bool) override {}
    void refreshLists() override {}
    QMainWindow window;
    QStringList lists;
};

void MakeLists(database::Databases& dbs, const QStringList& to, int lists, Ui& ui,
               const Clock& clock) {
    SQLite::Database& c = dbs.ListDb->connection();
    for (int l = 0; l < lists; ++l) {
        database::CreateMailListTable(*dbs.ListDb, QStringLiteral("List%1").arg(l));
    }
    c.exec("BEGIN");
    for (qsizetype i = 0; i < to.size(); ++i) {
        SQLite::Statement q(
            c, "INSERT INTO List" + std::to_string(i % lists) + " (email_address) VALUES (?1)");
        q.bind(1, to[i].toStdString());
        q.exec();
    }
    c.exec("COMMIT");
    for (int l = 0; l < lists; ++l)
        database::SetProperties(dbs, ui, clock, QStringLiteral("List%1").arg(l));
}

// The server on the loopback port, the sender, and the DKIM key to sign
// with (empty: unsigned).
void SetUp(config::ConfigStore& store, quint16 port, const QString& signingKey) {
    bench::UseLoopbackServer(store, port);
    if (!signingKey.isEmpty()) {
        config::PutDkimValues(store,
                              {QStringLiteral("example.org"), QStringLiteral("k1"), signingKey});
    }
}

struct Run {
    double seconds = 0;
    bench::SmtpSink::Counts counts;
    QString message;  // the last box the broadcast showed
};

Run Ours(bench::SmtpSink& sink, uint16_t port, const QStringList& to, int lists,
         const QString& signingKey = {}) {
    QTemporaryDir folder;
    database::Databases dbs(folder.path());
    database::OpenDatabases(dbs);
    config::ConfigStore store(folder.filePath(QStringLiteral("k.conf")));
    SetUp(store, port, signingKey);
    QuietUi ui;
    SystemClock clock;
    ThreadPause pause;
    SystemRandom random;
    bench::NoHelp help;
    bench::NoShell shell;
    MakeLists(dbs, to, lists, ui, clock);
    Host host;
    for (int l = 0; l < lists; ++l) host.lists << QStringLiteral("List%1").arg(l);
    mail::MailContext context{dbs, store, Ports{ui, clock, pause, random, help, shell}, host,
                              [] { return std::make_unique<net::MailClient>(); }};
    mail::Broadcast broadcast(context);
    sink.reset();
    const auto start = std::chrono::steady_clock::now();
    broadcast.SendCurrentMessage();
    test::WaitUntil([&] { return !broadcast.IsBusy(); }, 3600000);
    Run run{bench::Seconds(start), sink.counts(), ui.last};
    database::CloseDatabases(dbs);
    return run;
}

// The message file of the broadcast written, and signed when a key is given,
// as a send does it once: the time that signing adds where it happens.
double MessageFileSeconds(const QString& signingKey) {
    QTemporaryDir folder;
    config::ConfigStore store(folder.filePath(QStringLiteral("k.conf")));
    SetUp(store, 0, signingKey);
    SystemClock clock;
    SystemRandom random;
    Host host;
    mail::SendRequest request;
    if (mail::PrepareSend(store, clock, random, {host.subject(), host.body(), {}}, request) != 0)
        return -1;
    return bench::Best(200, [&] { mail::MessageFile file(request.message); });
}

Run Curl(bench::SmtpSink& sink, const QString& config) {
    sink.reset();
    const bench::CurlRun curl = bench::RunCurl(config);
    return {curl.seconds, sink.counts(), curl.ok ? QString() : QStringLiteral("curl failed")};
}

// The recipient list and every mark, as the broadcast writes them, against
// one SELECT and one prepared UPDATE in one transaction.
std::pair<double, double> ListAndMarks(const QStringList& to, int lists) {
    QuietUi ui;
    SystemClock clock;
    double ours = 0, limit = 0;
    {
        QTemporaryDir folder;
        database::Databases dbs(folder.path());
        database::OpenDatabases(dbs);
        MakeLists(dbs, to, lists, ui, clock);
        QStringList names;
        for (int l = 0; l < lists; ++l) names << QStringLiteral("List%1").arg(l);
        const auto start = std::chrono::steady_clock::now();
        mail::ToListBuilder builder(dbs, names);
        while (builder.step()) {
        }
        mail::RecipientList& r = builder.result();
        const double built = bench::Seconds(start);
        QList<int> batch;
        for (int i = 0; i < r.addresses.size(); ++i) {
            batch << i;
            if (batch.size() == 100 || i + 1 == r.addresses.size()) {
                mail::MarkSent(dbs, r, batch);
                batch.clear();
            }
        }
        ours = bench::Seconds(start);
        if (std::getenv("KESTROM_BENCH_DETAIL"))
            std::printf("list %.3f marks %.3f\n", built, ours - built);
        database::CloseDatabases(dbs);
    }
    {
        QTemporaryDir folder;
        database::Databases dbs(folder.path());
        database::OpenDatabases(dbs);
        MakeLists(dbs, to, lists, ui, clock);
        SQLite::Database& c = dbs.ListDb->connection();
        const auto start = std::chrono::steady_clock::now();
        {
            SQLite::Statement removed(dbs.MainDb->connection(),
                                      "SELECT 1 FROM Remove WHERE Removes = ?1 LIMIT 1");
            c.exec("BEGIN");
            for (int l = 0; l < lists; ++l) {
                const std::string table = "List" + std::to_string(l);
                SQLite::Statement select(c, "SELECT email_id, email_address FROM " + table);
                SQLite::Statement update(
                    c, "UPDATE " + table + " SET email_sent = -1 WHERE email_id = ?1");
                QStringList addresses;
                while (select.executeStep()) {
                    const std::string address = select.getColumn(1).getText();
                    removed.bind(1, address);
                    const bool requested = removed.executeStep();
                    removed.reset();
                    if (requested) continue;
                    addresses << QString::fromStdString(address);
                    update.bind(1, select.getColumn(0).getInt64());
                    update.exec();
                    update.reset();
                }
            }
            c.exec("COMMIT");
        }
        limit = bench::Seconds(start);
        database::CloseDatabases(dbs);
    }
    return {ours, limit};
}

// What each row checks: every recipient taken once, in transactions of 100,
// over one connection.
bool Whole(const Run& run, long count) {
    const bench::SmtpSink::Counts& c = run.counts;
    return c.connections == 1 && c.recipients == count && c.transactions == (count + 99) / 100;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int nearRuns = 3, farRuns = 1;
    std::vector<long> sizes;
    if (argc > 1) nearRuns = std::max(1, std::atoi(argv[1]));
    if (argc > 2) farRuns = std::max(0, std::atoi(argv[2]));
    for (int i = 3; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    if (sizes.empty()) sizes = {32767L, 100000L};
    QTemporaryDir folder;
    const QString key = folder.filePath(QStringLiteral("rsa.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048"),
                   QStringLiteral("-out"), key});
    if (!openssl.waitForFinished(120000) || openssl.exitCode() != 0) {
        std::printf("openssl could not make the key\n");
        return 1;
    }
    const QString messageFile = bench::WriteMessage(folder.path());
    bench::Links links;
    if (!links.listening()) {
        std::printf("cannot listen on loopback\n");
        return 1;
    }
    bench::SmtpSink& sink = links.sink;
    std::printf(
        "Broadcast of one message, transactions of 100, one connection; medians of %d paired\n"
        "runs on loopback and %d on the 10 ms link (a relay delaying each way by 5 ms).\n"
        "sink busy: the sink's CPU time against the client's wall time, the most of any run\n"
        "(ours: unsigned and signed).\n\n",
        nearRuns, farRuns);
    for (long count : sizes) {
        sink.reset();
        std::printf("sink ceiling, %ld recipients, a client that never waits: %.3f s\n", count,
                    bench::SinkCeiling(sink.port(), bench::CeilingSession(bench::Recipients(count),
                                                                          bench::kMessage)));
    }
    std::printf("\n%-9s %10s %5s %9s %9s %7s %6s %9s %8s %9s\n", "link", "recipients", "lists",
                "ours/s", "curl/s", "ratio", "goal", "signed/s", "signing", "sink busy ours/curl");
    double fastest = 1e300;
    const bool detail = std::getenv("KESTROM_BENCH_DETAIL") != nullptr;
    for (const auto& [link, port, goal, runs] :
         {std::tuple{"loopback", sink.port(), 1.0, nearRuns},
          std::tuple{"10 ms", links.far.port(), 0.1, farRuns}}) {
        const bool near = port == sink.port();
        if (runs == 0) continue;
        for (long count : sizes) {
            const QStringList to = bench::Recipients(count);
            const QString config = bench::CurlConfig(folder.path(), port, to, messageFile);
            // One curl run serves as the pair of both list counts: curl sends
            // the same recipients whichever lists they came from.
            struct Row {
                std::vector<double> ours, signed_;
            };
            std::map<int, Row> rows;
            std::vector<double> curl;
            std::map<int, double> busy;  // by lists; 0 for curl
            auto take = [&](const Run& run, const char* who, int lists) {
                busy[lists] = std::max(busy[lists], run.counts.busySeconds / run.seconds);
                const bool ended = lists == 0 ? run.message.isEmpty()
                                              : run.message.startsWith(QStringLiteral("Sent"));
                if (!Whole(run, count) || !ended) {
                    std::printf("%s, %ld recipients, %d lists: %ld conn, %ld tx, %ld rcpt (%s)\n",
                                who, count, lists, run.counts.connections, run.counts.transactions,
                                run.counts.recipients, run.message.toLocal8Bit().constData());
                }
                if (detail) {
                    std::printf("  %s %s %ld %d: %.3f s\n", link, who, count, lists, run.seconds);
                }
                return run.seconds;
            };
            for (int r = 0; r < runs; ++r) {
                std::vector<std::function<void()>> turns;
                for (int lists : {1, 3}) {
                    turns.push_back([&, lists] {
                        rows[lists].ours.push_back(
                            take(Ours(sink, port, to, lists), "ours", lists));
                    });
                    if (near) {
                        turns.push_back([&, lists] {
                            rows[lists].signed_.push_back(
                                take(Ours(sink, port, to, lists, key), "signed", lists));
                        });
                    }
                }
                turns.push_back([&] { curl.push_back(take(Curl(sink, config), "curl", 0)); });
                if (r % 2 == 1) std::reverse(turns.begin(), turns.end());
                for (auto& turn : turns) turn();
            }
            const double c = bench::Median(curl);
            for (auto& [lists, row] : rows) {
                const double o = bench::Median(row.ours);
                if (near) fastest = std::min(fastest, o);
                std::printf("%-9s %10ld %5d %9.2f %9.2f %6.3fx %5.1fx", link, count, lists, o, c,
                            o / c, goal);
                if (near) {
                    const double s = bench::Median(row.signed_);
                    std::printf(" %9.2f %+7.1f%%", s, 100.0 * (s / o - 1.0));
                } else {
                    std::printf(" %9s %8s", "-", "-");
                }
                std::printf(" %5.1f%% %5.1f%%\n", 100.0 * busy[lists], 100.0 * busy[0]);
                std::fflush(stdout);
            }
        }
    }
    std::printf("\n%-10s %6s %12s %12s %8s\n", "recipients", "lists", "list+marks/s", "limit/s",
                "share");
    for (long count : sizes) {
        const QStringList to = bench::Recipients(count);
        for (int lists : {1, 3}) {
            const auto [list, limit] = ListAndMarks(to, lists);
            std::printf("%-10ld %6d %12.3f %12.3f %7.0f%%\n", count, lists, list, limit,
                        100.0 * limit / list);
        }
    }
    const double unsignedFile = MessageFileSeconds({});
    const double signedFile = MessageFileSeconds(key);
    std::printf(
        "\nthe message file once per send: %.3f ms written, %.3f ms written and signed: "
        "signing adds %.3f ms, %.4f%% of the fastest broadcast above\n",
        unsignedFile * 1e3, signedFile * 1e3, (signedFile - unsignedFile) * 1e3,
        100.0 * (signedFile - unsignedFile) / fastest);
    return 0;
}
