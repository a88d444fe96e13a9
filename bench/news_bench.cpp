// The Internet News import against its limit: the same rows written in one
// transaction with one prepared statement, measured side by side in one run.
//
// - group list: 100,000 groups listed by a scripted loopback server, read by
//   the NNTP client and taken over into DefaultNewsGroups as they arrive;
// - harvest: the senders of 100,000 articles of one group, fetched by the
//   client and harvested by the news session into a Mail List;
// - group page: the same list downloaded from the wizard's group page until
//   its buttons come back, with the longest time the window did not answer
//   (the longest gap between two turns of its event loop).

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "bench/bench_support.h"
#include "bench/bench_wizard.h"
#include "bench/quiet_ui.h"
#include "config/config_store.h"
#include "config/server_settings.h"
#include "database/mail_list_table.h"
#include "database/recordset_target.h"
#include "import/news_groups.h"
#include "import/news_session.h"
#include "net/nntp_client.h"
#include "platform/clock.h"
#include "tests/servers/scripted_peer.h"
#include "tests/support/event_loop.h"

using namespace kestrom;
using test::servers::PeerConnection;
using test::servers::ScriptedPeer;

namespace {

// The tests for duplicates and counts rest on each number giving a name of its own. No name starts
// with a dot, so the list needs no dot escaping.
QByteArray GroupName(int i) { return "bench.group.number" + QByteArray::number(i); }
// One sender in ten repeats an earlier one, a duplicate the list refuses.
QByteArray Sender(int i) {
    // Numbers ending in 9 repeat the sender five before: article 19 comes from poster 14, with the
    // same address and the same display name.
    const int who = i % 10 == 9 ? i - 5 : i;
    return "Poster " + QByteArray::number(who) + " <poster" + QByteArray::number(who) + "@example" +
           QByteArray::number(who % 97) + ".com>";
}
// Takes off one repeat for every ten senders: 100,000 articles leave 90,000 addresses.
int Distinct(int senders) { return senders - senders / 10; }

using bench::ResidentMiB;

bool Wait(const std::function<bool()>& condition) { return test::WaitUntil(condition, 600000); }

// Overview lines for the articles first to last, both included. The fields are split by tabs in
// the standard order: number, subject, sender, date, message id, references, bytes and lines. The
// two tabs in a row are the empty references, which must keep their place or the sizes would move
// into the wrong field.
QByteArray Overview(int first, int last) {
    QByteArray lines;
    for (int i = first; i <= last; ++i) {
        lines += QByteArray::number(i) + "\tA subject\t" + Sender(i) +
                 "\tMon, 21 Dec 2026 10:00:00 +0000\t<" + QByteArray::number(i) +
                 "@bench.example>\t\t1234\t20\r\n";
    }
    return lines;
}

// A news server with one big list and one big group. Its answers are made
// before it starts, as a real server reads them from its files: what is
// measured is the client's side.
ScriptedPeer::Script Server(int groups, int articles) {
    // Held by shared pointers, so that copies of the script share one list and one map instead of
    // copying megabytes of text.
    auto list = std::make_shared<QByteArray>("215 list follows\r\n");
    for (int i = 1; i <= groups; ++i) *list += GroupName(i) + " 0000012345 0000000001 y\r\n";
    *list += ".\r\n";
    auto overview = std::make_shared<std::map<QByteArray, QByteArray>>();
    // The map is keyed by the whole command line, so the ranges here must match the ones the
    // client asks for. 12,000 articles give OVER 1-5000, OVER 5001-10000 and OVER 10001-12000; a
    // range cut differently falls through to the 500 answer.
    constexpr int kRange = 5000;  // the client's
    for (int first = 1; first <= articles; first += kRange) {
        const int last = std::min(articles, first + kRange - 1);
        (*overview)["OVER " + QByteArray::number(first) + '-' + QByteArray::number(last)] =
            "224 overview follows\r\n" + Overview(first, last) + ".\r\n";
    }
    // Runs one conversation, answering commands in the order they come until QUIT or a null line.
    // It captures by value because it outlives the call to Server.
    return [=](PeerConnection& c, int) {
        c.send("200 bench server ready\r\n");
        for (;;) {
            const QByteArray command = c.readLine(60000);
            if (command.isNull()) return;
            if (command == "CAPABILITIES") {
                c.send("101 caps\r\nVERSION 2\r\nREADER\r\nOVER\r\n.\r\n");
            } else if (command == "LIST ACTIVE") {
                // Goes out in pieces of 64 KiB, the last one shorter, so that no copy of the whole
                // list is made for a connection.
                for (qsizetype at = 0; at < list->size(); at += 64 * 1024)
                    c.send(list->mid(at, 64 * 1024));
            } else if (command == "GROUP bench.big") {
                // The numbers are the estimated count, the first and the last article; a client
                // works out its overview ranges from them.
                c.send("211 " + QByteArray::number(articles) + " 1 " +
                       QByteArray::number(articles) + " bench.big\r\n");
            } else if (overview->count(command)) {
                c.send(overview->at(command));
            } else if (command == "QUIT") {
                return c.send("205 bye\r\n");
            } else {
                c.send("500 What?\r\n");
            }
        }
    };
}

struct Result {
    double seconds = 0;
    long rows = 0;
    double peakMiB = 0;  // resident memory above what the process held before the run
};

// Connects first and starts the clock only for the list itself. Each DataReady moves the groups
// that have arrived into the table while the download goes on, and the memory is sampled right
// after, when both the client's buffers and the table's work show.
Result GroupListContract(const QString& folder, quint16 port) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    net::NntpClient client;
    net::ServerSettings server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = port;
    client.setServer(server);
    import::GroupTakeOver takeOver(dbs);
    takeOver.Open();
    Result r;
    const double before = ResidentMiB();
    bool done = false;
    int status = -1;
    QObject::connect(&client, &net::NewsTransport::DataReady, [&] {
        takeOver.TakeOver(client);
        r.peakMiB = std::max(r.peakMiB, ResidentMiB() - before);
    });
    QObject::connect(&client, &net::NewsTransport::Done, [&](int s) {
        status = s;
        done = true;
    });
    client.Connect();
    Wait([&] { return done; });
    // Connecting has already set the flag; without clearing it the second wait would return at
    // once.
    done = false;
    const auto start = std::chrono::steady_clock::now();
    client.RequestGroupList();
    Wait([&] { return done; });
    // Takes over whatever the client still holds once the transfer is done, inside the measured
    // time, so that the count is complete before it is read.
    takeOver.TakeOver(client);
    r.seconds = bench::Seconds(start);
    // A failed transfer gives -1, which can never equal the number of groups, so main reports it.
    r.rows = status == 0 ? takeOver.added() : -1;
    takeOver.Close();
    client.Abort();
    database::CloseDatabases(dbs);
    return r;
}

// The limit: the rows written by one prepared statement in one transaction.
Result OneTransaction(const QString& folder, bool lists, const char* insertSql, int rows,
                      const std::function<std::string(int)>& value) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    // The table is made before the clock starts; only the transaction is measured. A run without
    // lists writes into a table that opening the databases must have provided.
    if (lists) database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Bench"));
    SQLite::Database& c = (lists ? dbs.ListDb : dbs.MainDb)->connection();
    Result r;
    const auto start = std::chrono::steady_clock::now();
    c.exec("BEGIN");
    {
        SQLite::Statement insert(c, insertSql);
        for (int i = 1; i <= rows; ++i) {
            insert.bind(1, value(i));
            // exec returns the rows changed, so a duplicate passed over by OR IGNORE adds 0 and
            // the sum is the number of rows really written.
            r.rows += insert.exec();
            // SQLite refuses new values for a statement that has run until it is reset.
            insert.reset();
        }
    }
    c.exec("COMMIT");
    r.seconds = bench::Seconds(start);
    database::CloseDatabases(dbs);
    return r;
}

Result GroupListLimit(const QString& folder, int groups) {
    return OneTransaction(folder, false, "INSERT INTO DefaultNewsGroups (group_name) VALUES (?1)",
                          groups, [](int i) { return GroupName(i).toStdString(); });
}

Result HarvestLimit(const QString& folder, int senders) {
    return OneTransaction(folder, true,
                          "INSERT OR IGNORE INTO Bench (email_address, email_sent) VALUES (?1, 0)",
                          senders, [](int i) {
                              const QByteArray s = Sender(i);
                              const qsizetype open = s.indexOf('<');
                              return s.mid(open + 1, s.indexOf('>') - open - 1).toStdString();
                          });
}

// Settings in the folder that name the news server's port.
std::unique_ptr<config::ConfigStore> NewsSettings(const QString& folder, quint16 port) {
    // Only the port is set here. The callers supply the loopback address themselves, one in its
    // request and the other by typing it into the wizard.
    auto store = std::make_unique<config::ConfigStore>(folder + QStringLiteral("/bench.conf"));
    store->EnsureInstalledSections();
    config::ServerConnection settings;
    settings.port = port;
    config::PutServerConnection(*store, config::Server::News, settings);
    return store;
}

// Imports the group through the session into an open recordset on the list. Unlike the group list
// run, nothing connects beforehand, so the time includes setting up the connection.
Result HarvestContract(const QString& folder, quint16 port) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Bench"));
    std::unique_ptr<database::Recordset> list;
    database::OpenTable(dbs, list, QStringLiteral("Bench"), false);
    SystemClock clock;
    database::RecordsetTarget target(dbs.workspace, *list, clock);
    const std::unique_ptr<config::ConfigStore> store = NewsSettings(folder, port);

    bench::QuietUi ui;
    import::NewsSession session(dbs, ui, std::make_unique<net::NntpClient>());
    import::NewsHarvestRequest request;
    request.server = config::GetNewsServer(*store);
    request.server.host = QStringLiteral("127.0.0.1");
    request.groups = {QStringLiteral("bench.big")};
    bool ended = false;
    import::ImportCounters counters;
    QObject::connect(&session, &import::ImportSource::finished,
                     [&](const import::ImportOutcome& outcome) {
                         ended = true;
                         counters = outcome.counters;
                     });

    Result r;
    const double before = ResidentMiB();
    // Samples the memory at the end of each transfer, when the client may hold a whole overview
    // range; the sample after the wait adds the state at the end.
    QObject::connect(&session.news(), &net::NewsTransport::Done,
                     [&] { r.peakMiB = std::max(r.peakMiB, ResidentMiB() - before); });
    const auto start = std::chrono::steady_clock::now();
    session.Harvest(request, target);
    // Waits for both, the import's outcome and the session's return to idle, so that work left
    // after the finished signal is still measured and the table is not closed under it.
    Wait([&] { return ended && session.step() == import::kNewsIdle; });
    r.seconds = bench::Seconds(start);
    r.peakMiB = std::max(r.peakMiB, ResidentMiB() - before);
    r.rows = counters.totalImported;
    database::CloseTable(list);
    database::CloseDatabases(dbs);
    return r;
}

// The stall is the longest gap between two turns of the event loop, in milliseconds, while the
// time is in seconds.
struct PageResult {
    double seconds = 0;
    double longestStallMs = 0;
    long rows = 0;
};

PageResult GroupPage(const QString& folder, quint16 port) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    const std::unique_ptr<config::ConfigStore> store = NewsSettings(folder, port);
    PageResult r;
    {
        bench::BenchWizard wizard(dbs, *store);
        QPushButton* next = wizard.next();
        next->click();  // import type: Internet News
        next->click();  // news server
        wizard.find<QLineEdit>("txtImport(0)")->setText(QStringLiteral("127.0.0.1"));
        wizard.find<QCheckBox>("chkGetList")->setChecked(true);

        auto last = std::chrono::steady_clock::now();
        // A timer of zero fires on each turn of the event loop once the waiting events are
        // handled, so the time between two timeouts is how long the window was kept from
        // answering.
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            r.longestStallMs = std::max(
                r.longestStallMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        const auto start = std::chrono::steady_clock::now();
        next->click();  // the group page: the download
        // Set again so that the first gap starts after the click. What the click does before it
        // returns counts in the seconds, but not in the stall.
        last = std::chrono::steady_clock::now();
        turns.start(0);
        // Relies on the click having disabled the button before it returned; it is enabled again
        // when the page is done.
        Wait([&] { return next->isEnabled(); });
        r.seconds = bench::Seconds(start);
        turns.stop();
        r.rows = dbs.MainDb->scalar(QStringLiteral("SELECT count(*) FROM DefaultNewsGroups"))
                     .toLongLong();
    }
    database::CloseDatabases(dbs);
    return r;
}

void Print(const char* what, int units, const Result& contract, const Result& limit) {
    const double contractRate = units / contract.seconds;
    const double limitRate = units / limit.seconds;
    // The ratio is the speed reached as a share of the limit: 100,000 units in 2 s against 1 s
    // print 50,000, 100,000 and 50%. For the harvest the units are articles read, repeats
    // included, so they exceed the rows.
    std::printf("%-12s %8d %12.0f %12.0f %8ld %7.0f%% %10.1f\n", what, units, contractRate,
                limitRate, contract.rows, 100.0 * contractRate / limitRate, contract.peakMiB);
}

// The best of a few runs of each side, the two taking turns so that other
// work on the machine weighs on both alike. Memory is that of the first run,
// before earlier runs have grown the process.
template <class Contract, class Limit>
std::pair<Result, Result> SideBySide(int runs, Contract&& contract, Limit&& limit) {
    std::pair<Result, Result> best;
    for (int i = 0; i < runs; ++i) {
        // New folders for every run, removed at its end, so each side starts from fresh databases
        // and no earlier row counts as a duplicate.
        QTemporaryDir a, b;
        const Result c = contract(a.path());
        const Result l = limit(b.path());
        if (i == 0) {
            best = {c, l};
            continue;
        }
        // Each side keeps its own best time, so the two may come from different turns. The row
        // counts stay those of the first run.
        if (c.seconds < best.first.seconds) best.first.seconds = c.seconds;
        if (l.seconds < best.second.seconds) best.second.seconds = l.seconds;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which reads the variable as it is built. A platform chosen by
    // the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // One server for all runs, with its answers built once here, outside any measured time. The
    // same count sets both the groups and the articles.
    ScriptedPeer peer(Server(count, count));
    std::printf("%-12s %8s %12s %12s %8s %8s %10s\n", "run", "units", "contract/s", "limit/s",
                "rows", "ratio", "+MiB");
    int failures = 0;
    {
        const auto [contract, limit] = SideBySide(
            runs, [&](const QString& f) { return GroupListContract(f, peer.port()); },
            [&](const QString& f) { return GroupListLimit(f, count); });
        Print("group list", count, contract, limit);
        if (contract.rows != count || limit.rows != count) ++failures;
    }
    {
        const auto [contract, limit] = SideBySide(
            runs, [&](const QString& f) { return HarvestContract(f, peer.port()); },
            [&](const QString& f) { return HarvestLimit(f, count); });
        Print("harvest", count, contract, limit);
        // Both sides must have refused the same repeats: with 100,000 articles each has to end at
        // 90,000 rows.
        if (contract.rows != Distinct(count) || limit.rows != Distinct(count)) ++failures;
    }
    {
        QTemporaryDir folder;
        const PageResult page = GroupPage(folder.path(), peer.port());
        std::printf("%-12s %8d %10.2f s, longest the window did not answer %.0f ms\n", "group page",
                    count, page.seconds, page.longestStallMs);
        if (page.rows != count) ++failures;
    }
    if (failures) std::printf("row counts differ from what was sent\n");
    // A wrong row count makes the exit status 1, so a script can tell a fast but incomplete run
    // from a good one.
    return failures ? 1 : 0;
}
