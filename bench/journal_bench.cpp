// The broadcast journal's cost, side by side in one run against the
// loopback SMTP server: a broadcast to 100,000 recipients with the journal
// against the same broadcast without it (everyone in one send, as before
// the journal); and the resume of a broadcast stopped halfway against a
// fresh broadcast to the half that was left.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench/bench_support.h"
#include "bench/smtp_settings.h"
#include "config/config_store.h"
#include "config/server_settings.h"
#include "database/mail_list_table.h"
#include "mail/broadcast_run.h"
#include "mail/journal.h"
#include "mail/outgoing.h"
#include "net/mail_client.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "tests/servers/smtp_server.h"
#include "tests/support/event_loop.h"

using namespace kestrom;

namespace {

QString Address(long i) { return QStringLiteral("user%1@example%2.net").arg(i).arg(i % 89); }

// A data folder with one list of the addresses from..to, and the settings.
class Folder {
public:
    Folder(test::servers::SmtpServer& server, long from, long to)
        : dbs(dir.path()), store(dir.filePath(QStringLiteral("k.conf"))) {
        database::OpenDatabases(dbs);
        database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Members"));
        SQLite::Database& c = dbs.ListDb->connection();
        c.exec("BEGIN");
        SQLite::Statement q(c, "INSERT INTO Members (email_address) VALUES (?1)");
        for (long i = from; i < to; ++i) {
            q.bind(1, Address(i).toStdString());
            q.exec();
            q.reset();
        }
        c.exec("COMMIT");
        bench::UseLoopbackServer(store, server.plainPort());
    }
    ~Folder() { database::CloseDatabases(dbs); }

    QTemporaryDir dir;
    database::Databases dbs;
    config::ConfigStore store;
};

struct Run {
    explicit Run(Folder& f)
        : run(f.dbs, clock,
              std::make_unique<mail::SendRun>(std::make_unique<net::MailClient>(),
                                              mail::QtTimers())) {
        QObject::connect(&run, &mail::BroadcastRun::finished,
                         [this](const mail::BroadcastOutcome& o) {
                             outcome = o;
                             ended = true;
                         });
    }
    void wait() {
        test::WaitUntil([this] { return ended; }, 3600000);
    }

    SystemClock clock;
    mail::BroadcastRun run;
    mail::BroadcastOutcome outcome;
    bool ended = false;
};

mail::BroadcastRequest Request(Folder& f, bool journal) {
    SystemClock clock;
    SystemRandom random;
    mail::BroadcastRequest r;
    r.lists = {QStringLiteral("Members")};
    r.messageName = QStringLiteral("bench");
    r.journal = journal;
    mail::PrepareSend(f.store, clock, random,
                      {QStringLiteral("Benchmark"),
                       QString(QStringLiteral("A line of the message.\n")).repeated(40),
                       {}},
                      r.send);
    return r;
}

// A whole broadcast to the addresses from..to; its time.
double Broadcast(test::servers::SmtpServer& server, long from, long to, bool journal, int& sent) {
    Folder f(server, from, to);
    server.clear();
    Run r(f);
    const auto start = std::chrono::steady_clock::now();
    r.run.start(Request(f, journal));
    r.wait();
    const double seconds = bench::Seconds(start);
    sent = r.outcome.send.counters.sent;
    return seconds;
}

// A broadcast stopped once half its recipients were taken, then resumed
// after the program started again; the resume's time.
double Resume(test::servers::SmtpServer& server, long count, int& sent) {
    Folder f(server, 0, count);
    {
        Run first(f);
        QObject::connect(&first.run.send(), &mail::SendRun::accepted, [&] {
            if (first.run.send().counters().sent >= count / 2) first.run.cancel();
        });
        first.run.start(Request(f, true));
        first.wait();
    }
    database::CloseDatabases(f.dbs);
    database::OpenDatabases(f.dbs);
    server.clear();
    const qint64 id = mail::UnfinishedBroadcasts(f.dbs).front().id;
    Run r(f);
    mail::ResumeRequest request;
    request.broadcast = id;
    request.send.server = config::GetOutgoingServer(f.store);
    const auto start = std::chrono::steady_clock::now();
    r.run.resume(request);
    r.wait();
    const double seconds = bench::Seconds(start);
    sent = r.outcome.send.counters.sent;
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 100000L;
    test::servers::SmtpServer server(true);
    if (!server.isRunning()) {
        std::printf("the SMTP server did not start: %s\n",
                    server.output().toLocal8Bit().constData());
        return 1;
    }
    // The loopback server sets the pace; the best of several runs each,
    // taken in turns, evens out its moods and the machine's.
    const int runs = argc > 2 ? std::atoi(argv[2]) : 4;
    double plain = 1e300, journal = 1e300, resume = 1e300, half = 1e300;
    int sentPlain = 0, sentJournal = 0, sentResume = 0, sentHalf = 0;
    for (int run = 0; run < runs; ++run) {
        const double p = Broadcast(server, 0, count, false, sentPlain);
        const double j = Broadcast(server, 0, count, true, sentJournal);
        const double r = Resume(server, count, sentResume);
        // A fresh broadcast to the half that was left.
        const double h = Broadcast(server, count / 2, count, true, sentHalf);
        if (std::getenv("KESTROM_BENCH_DETAIL"))
            std::printf("run %d: without %.2f with %.2f resume %.2f half %.2f\n", run, p, j, r, h);
        plain = std::min(plain, p);
        journal = std::min(journal, j);
        resume = std::min(resume, r);
        half = std::min(half, h);
    }
    std::printf("%-34s %10s %10s %8s\n", "", "ours/s", "reference/s", "ratio");
    std::printf("%-34s %10.2f %10.2f %7.2fx   (%d, %d sent)\n", "broadcast with journal / without",
                journal, plain, journal / plain, sentJournal, sentPlain);
    std::printf("%-34s %10.2f %10.2f %7.2fx   (%d, %d sent)\n", "resume at 50% / fresh half",
                resume, half, resume / half, sentResume, sentHalf);
    return 0;
}
