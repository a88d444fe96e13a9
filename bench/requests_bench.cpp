// Requests by e-mail against the loopback dovecot of the test suite, side
// by side in one run: a download of 5,000 remove requests in its window
// beside the curl command line doing the same on one connection (LIST, then
// TOP n 0 and DELE n for each message, QUIT); and a subscription download of
// 5,000 into a list of 10^6, its adds against the one-transaction limit.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/address_feed.h"
#include "bench/bench_support.h"
#include "bench/download_window.h"
#include "bench/pop3_curl.h"
#include "bench/quiet_ui.h"
#include "config/config_store.h"
#include "config/server_settings.h"
#include "config/value_names.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "database/recordset_target.h"
#include "import/import_run.h"
#include "net/mail_client.h"
#include "net/mime_text.h"
#include "platform/clock.h"
#include "platform/pause.h"
#include "platform/random.h"
#include "requests/message_sender.h"
#include "requests/pop_download.h"
#include "requests/pop_import_window.h"
#include "requests/subscription_judge.h"
#include "tests/servers/pop3_server.h"

using namespace kestrom;
using test::servers::Pop3Server;

namespace {

// Builds one small message per address, with numbers first to first + count - 1. The sender and
// the Message-ID vary, while the Return-Path is the same in all, so a reader has to take the
// address from From. Lines end in a bare line feed here; BackToBack turns them into the form used
// on the wire.
QList<QByteArray> Requests(long count, long first, const QByteArray& subject) {
    QList<QByteArray> messages;
    for (long i = 0; i < count; ++i) {
        messages << "Return-Path: <bounces@example.net>\nFrom: " +
                        bench::FeedAddress(first + i).toUtf8() +
                        "\nTo: requests@example.org\nSubject: " + subject + "\nMessage-ID: <" +
                        QByteArray::number(first + i) +
                        "@example.net>\n\nPlease see the subject.\n";
    }
    return messages;
}

// Points the configuration at the test server. The sections are set up first, so the values
// written afterwards are the ones that stand. Port, user and password go through
// PutServerConnection, the host and the remove option straight into their sections.
void UseServer(config::ConfigStore& store, const Pop3Server& server) {
    store.EnsureInstalledSections();
    store.writeValue(config::kPop3Section, config::kPop3Host, QStringLiteral("127.0.0.1"));
    store.writeValue(config::kSmtpSection, config::kRemoveOption, QStringLiteral("1"));
    config::ServerConnection c;
    c.port = server.port();
    c.user = Pop3Server::kUser;
    c.password = Pop3Server::kPassword;
    config::PutServerConnection(store, config::Server::Pop3, c);
}

// The download window, from its showing to its closing.
double Ours(const Pop3Server& server, long count) {
    // A new folder per call means new databases, so the rows counted in Remove at the end come
    // from this download alone.
    QTemporaryDir folder;
    database::Databases dbs(folder.path());
    database::OpenDatabases(dbs);
    config::ConfigStore store(folder.filePath(QStringLiteral("k.conf")));
    UseServer(store, server);
    const double seconds = bench::TimeDownloadWindow(dbs, store, QStringLiteral("Remove"),
                                                     requests::PopImportKind::Requests);
    const long stored =
        dbs.MainDb->scalar(QStringLiteral("SELECT count(*) FROM Remove")).toLongLong();
    // A shortfall is printed but does not stop the rounds or change the exit code, so the output
    // has to be read along with the figures.
    if (stored != count) std::printf("stored %ld of %ld\n", stored, count);
    database::CloseDatabases(dbs);
    return seconds;
}

// LIST, then TOP n 0 and DELE n for each message, QUIT.
double Curl(const Pop3Server& server, long count, const QString& folder) {
    // For message 1 this gives two transfers, one with the request TOP 1 0 and one with DELE 1.
    // "next" starts a transfer with fresh options, which is why the login is repeated through
    // %LOGIN%, filled in by CurlPop3. "head" on the DELE tells curl to expect no body; without it
    // curl would wait for lines that a one-line reply does not have. The LIST comes from the plain
    // URL that CurlPop3 puts first.
    return bench::CurlPop3(server, count, folder, [](const QByteArray& url, long n) {
        const QByteArray head = "next\nurl = \"" + url + "/\"\n%LOGIN%request = \"";
        return head + "TOP " + QByteArray::number(n) + " 0\"\n" + head + "DELE " +
               QByteArray::number(n) + "\"\nhead\n";
    });
}

// Texts into the list in one transaction with one prepared statement.
void InsertAll(database::Databases& dbs, const std::vector<std::string>& texts) {
    SQLite::Database& c = dbs.ListDb->connection();
    c.exec("BEGIN");
    {
        // OR IGNORE passes over an address that breaks a uniqueness rule of the table instead of
        // failing the whole run. The inner scope finalizes the statement before the COMMIT.
        SQLite::Statement insert(
            c, "INSERT OR IGNORE INTO Bench (email_address, email_sent) VALUES (?1, 0)");
        for (const std::string& a : texts) {
            insert.bind(1, a);
            insert.exec();
            insert.reset();
        }
    }
    c.exec("COMMIT");
}

// Covers first to first + count - 1. ListFile fills the list from 0 to size - 1 and AddLimit goes
// on from size, the same numbers the subscription messages carry, so both ways add the same new
// addresses.
std::vector<std::string> Addresses(long first, long count) {
    std::vector<std::string> out;
    for (long i = first; i < first + count; ++i) out.push_back(bench::FeedAddress(i).toStdString());
    return out;
}

// A list of that many addresses, made once and copied for every use.
class ListFile {
public:
    // The work of filling is done once here, outside any timing. The databases are closed at the
    // end so that CopyTo copies files with no connection open on them.
    explicit ListFile(long size) : size_(size), dbs_(folder_.path()) {
        database::OpenDatabases(dbs_);
        database::CreateMailListTable(*dbs_.ListDb, QStringLiteral("Bench"));
        InsertAll(dbs_, Addresses(0, size));
        database::CloseDatabases(dbs_);
    }
    // The target must not have been opened yet: QFile::copy leaves an existing file alone, and the
    // folder has to exist before it.
    void CopyTo(const database::Databases& to) const {
        QDir().mkpath(to.dataFolder());
        QFile::copy(dbs_.mainPath(), to.mainPath());
        QFile::copy(dbs_.listPath(), to.listPath());
    }
    long size() const { return size_; }

private:
    long size_;
    // Declared before dbs_ because dbs_ takes its path from it in the constructor; the folder is
    // also removed after dbs_ is gone.
    QTemporaryDir folder_;
    database::Databases dbs_;
};

// A copy of the list, open as the wizard's target with the subscription
// judge over it.
class TargetList {
public:
    // Copies the files, opens them and then builds a chain in which each part works on the one
    // before: recordset, target, checked target, judge. The order cannot change, since each
    // constructor takes the object made just above it.
    explicit TargetList(const ListFile& file) : dbs_(folder_.path()) {
        file.CopyTo(dbs_);
        database::OpenDatabases(dbs_);
        // Taken before anything can be added, as the base for added(). With a list of 1,000,000
        // and 5,000 new addresses, added() gives 1,005,000 - 1,000,000 = 5,000.
        size_ = rows();
        database::OpenTable(dbs_, rs_, QStringLiteral("Bench"), false);
        target_ = std::make_unique<database::RecordsetTarget>(dbs_.workspace, *rs_, clock_);
        checked_ = std::make_unique<import::CheckedTarget>(*target_);
        judge_ = std::make_unique<requests::SubscriptionJudge>(*checked_, counters_, [] {});
    }
    // The table is closed before its database. The folder is the first member, so it is deleted
    // last, after the files in it are closed.
    ~TargetList() {
        database::CloseTable(rs_);
        database::CloseDatabases(dbs_);
    }
    database::Databases& dbs() { return dbs_; }
    requests::MessageJudge& judge() { return *judge_; }
    long rows() {
        return dbs_.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Bench")).toLongLong();
    }
    long added() { return rows() - size_; }

private:
    // Members are destroyed from the last to the first, so the judge goes before the counters and
    // the targets it refers to. Keep the order when adding a member.
    QTemporaryDir folder_;
    database::Databases dbs_;
    long size_ = 0;
    SystemClock clock_;
    std::unique_ptr<database::Recordset> rs_;
    std::unique_ptr<database::RecordsetTarget> target_;
    std::unique_ptr<import::CheckedTarget> checked_;
    import::ImportCounters counters_;
    std::unique_ptr<requests::SubscriptionJudge> judge_;
};

// Times the judgments apart from the adds: a burst's lookups and inserts
// with its commit, the work the limit does for the same addresses.
class TimedJudge final : public requests::MessageJudge {
public:
    // Keeps references only, so the judge and the workspace must outlive this object; its users
    // declare the TargetList first.
    TimedJudge(requests::MessageJudge& judge, database::Workspace& workspace)
        : judge_(judge), workspace_(workspace) {}
    // Passes the message on unchanged and adds the time to judging. What the inner judge holds
    // back is stored later by StoreHeld, which has a clock of its own.
    requests::NextCommand Judge(const requests::FetchedMessage& message) override {
        const auto start = std::chrono::steady_clock::now();
        const requests::NextCommand next = judge_.Judge(message);
        judging += bench::Seconds(start);
        return next;
    }
    int held() const override { return judge_.held(); }
    // Stores what is held and commits at once, so that the commit falls into the burst that caused
    // it. Two clocks run: one over the whole call for adding, one over the commit alone.
    std::vector<int> StoreHeld() override {
        const auto start = std::chrono::steady_clock::now();
        std::vector<int> met = judge_.StoreHeld();
        const auto commit = std::chrono::steady_clock::now();
        workspace_.CommitBatch();
        committing += bench::Seconds(commit);
        adding += bench::Seconds(start);
        return met;
    }
    // Sums over all calls, in seconds. The commit time is contained in adding, so judging + adding
    // is the full cost and committing must not be added on top.
    double judging = 0, adding = 0, committing = 0;

private:
    requests::MessageJudge& judge_;
    database::Workspace& workspace_;
};

// For BackToBack, download holds the time of the whole loop, with no server involved. The other
// times come from TimedJudge, and added is the growth of the list.
struct SubscriptionResult {
    double download, judging, adding, committing;
    long added;
};

// The download as the wizard runs it, its timer ticking every millisecond.
SubscriptionResult Subscriptions(const Pop3Server& server, const ListFile& file) {
    TargetList list(file);
    TimedJudge timed(list.judge(), list.dbs().workspace);
    net::ServerSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.user = Pop3Server::kUser;
    settings.password = Pop3Server::kPassword;
    // Declared after the list and the judge it uses, so it is destroyed before them.
    requests::PopDownload download(list.dbs().workspace, std::make_unique<net::MailClient>());
    QTimer tmrNet;
    tmrNet.setInterval(1);
    QObject::connect(&tmrNet, &QTimer::timeout, &download, &requests::PopDownload::Tick);
    QEventLoop loop;
    // Connected before the start so that the signal is not missed. QEventLoop::quit has no effect
    // before exec, so the end has to be signalled while the loop runs, which is also what lets the
    // timer tick.
    QObject::connect(&download, &requests::PopDownload::finished, &loop, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    tmrNet.start();
    download.start(settings, timed);
    loop.exec();
    // The braces evaluate from left to right, so the time is read first and the row count behind
    // added() is not part of it.
    return {bench::Seconds(start), timed.judging, timed.adding, timed.committing, list.added()};
}

// The same judgments back to back, without the download's waits for the
// server between them, in bursts as the download makes them.
SubscriptionResult BackToBack(const ListFile& file, const QList<QByteArray>& messages) {
    // The messages are decoded before the clock starts, so neither the header decoding nor the
    // search for the sender counts in these figures.
    std::vector<requests::FetchedMessage> fetched;
    for (const QByteArray& m : messages) {
        requests::FetchedMessage f;
        // Mail arrives from the server with CRLF line ends, while Requests writes bare line feeds;
        // the text is brought into the form a download would deliver. The copy is needed because
        // replace changes the array in place.
        f.raw = QByteArray(m).replace("\n", "\r\n");
        f.headerText = net::DecodedHeaderText(f.raw);
        f.sender = requests::SenderAddress(f.raw);
        fetched.push_back(f);
    }
    TargetList list(file);
    database::Workspace& workspace = list.dbs().workspace;
    TimedJudge timed(list.judge(), workspace);
    const auto start = std::chrono::steady_clock::now();
    // The batch has to be open before the first StoreHeld, since TimedJudge commits it there.
    workspace.BeginBatch();
    for (const requests::FetchedMessage& f : fetched) {
        timed.Judge(f);
        // Stores as soon as a full burst is held. If a burst were 100, then 250 held messages
        // would be stored as 100 and 100 here and the last 50 after the loop.
        if (timed.held() >= requests::PopDownload::kBurst) timed.StoreHeld();
    }
    // Stores the rest of an incomplete burst; without it those addresses would be missing from
    // added() and main would stop with a count error.
    timed.StoreHeld();
    workspace.EndBatch();
    return {bench::Seconds(start), timed.judging, timed.adding, timed.committing, list.added()};
}

// The same addresses into a list of the same size in one transaction.
double AddLimit(const ListFile& file, long count) {
    // Each call gets its own copy of the list, since a second run on the same one would find the
    // addresses present and skip them. Copying and building the texts come before the clock; the
    // transaction with its commit comes after.
    TargetList list(file);
    const std::vector<std::string> addresses = Addresses(file.size(), count);
    const auto start = std::chrono::steady_clock::now();
    InsertAll(list.dbs(), addresses);
    return bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is made, which reads it to choose its platform. With it the
    // download window runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 5000;
    const long listSize = argc > 2 ? std::atol(argv[2]) : 1000000;
    // "remove" or "subscribe" runs that part alone.
    const QByteArray part = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    const int rounds = 5;
    Pop3Server server;
    if (!server.isRunning()) {
        std::printf("dovecot did not start: %s\n", server.output().toLocal8Bit().constData());
        return 1;
    }
    // Without a third argument both parts run. "subscribe" skips this part, "remove" returns just
    // after it, and any other word runs both.
    if (part != "subscribe") {
        QTemporaryDir scratch;
        const QList<QByteArray> removes = Requests(count, 0, "Please remove me");
        std::vector<double> ours, curl, ratios;
        std::printf("remove requests, %ld messages\n%8s %10s %10s %8s\n", count, "round", "ours/s",
                    "curl/s", "ratio");
        for (int r = 0; r < rounds; ++r) {
            // Set again before each of the two runs because a successful run deletes the messages
            // it reads. Messages left over afterwards mean that the deletions did not take effect,
            // since POP3 carries them out at QUIT.
            server.setMessages(removes);
            ours.push_back(Ours(server, count));
            if (!server.messages().isEmpty()) std::printf("ours left messages\n");
            server.setMessages(removes);
            curl.push_back(Curl(server, count, scratch.path()));
            if (!server.messages().isEmpty()) std::printf("curl left messages\n");
            // Time over time, so above 1 means slower than curl: 3 s against 2 s gives 1.50. The
            // last line shows the median of these ratios by round, not the ratio of the two
            // medians.
            ratios.push_back(ours.back() / curl.back());
            std::printf("%8d %10.3f %10.3f %8.2f\n", r + 1, ours.back(), curl.back(),
                        ratios.back());
        }
        std::printf("%8s %10.3f %10.3f %8.2f\n\n", "median", bench::Median(ours),
                    bench::Median(curl), bench::Median(ratios));
    }
    if (part == "remove") return 0;

    // Numbering starts at listSize, just past the addresses in the list, so no sender is in it yet
    // and each run must add exactly count rows.
    const QList<QByteArray> subscriptions = Requests(count, listSize, "Please subscribe me");
    const ListFile file(listSize);
    const auto rate = [count](double seconds) { return static_cast<double>(count) / seconds; };
    std::printf(
        "subscriptions, %ld messages into a list of %ld: adds per s (a burst's lookups,\n"
        "inserts and commit), %% of the limit; and with the judgments of the messages;\n"
        "the commits' share of the adds in the download\n"
        "%8s %9s %18s %18s %18s %18s %9s %8s\n",
        count, listSize, "round", "download", "in the download", "with judgments", "back to back",
        "with judgments", "limit", "commits");
    std::vector<double> adds, judged, warmAdds, warmJudged;
    for (int r = 0; r < rounds; ++r) {
        server.setMessages(subscriptions);
        const SubscriptionResult s = Subscriptions(server, file);
        const SubscriptionResult warm = BackToBack(file, subscriptions);
        // Figures for a run that missed some addresses would not compare with the limit, so the
        // benchmark stops here.
        if (s.added != count || warm.added != count) {
            std::printf("added %ld and %ld of %ld\n", s.added, warm.added, count);
            return 1;
        }
        // A run of the limit lasts milliseconds, so a passing load on the
        // machine moves it far more than the download: the median of three.
        const double limit =
            bench::Median({AddLimit(file, count), AddLimit(file, count), AddLimit(file, count)});
        // The share of the limit's speed reached: with a limit of 0.01 s, adds that took 0.02 s
        // give 50%. For 5,000 messages, rate() shows the same adds as 250,000 per second.
        const auto percent = [limit](double seconds) { return 100.0 * limit / seconds; };
        adds.push_back(percent(s.adding));
        judged.push_back(percent(s.adding + s.judging));
        warmAdds.push_back(percent(warm.adding));
        warmJudged.push_back(percent(warm.adding + warm.judging));
        // After the round and the download time come four pairs of rate and percentage: adds alone
        // and adds with judgments, first for the download, then back to back. The last two columns
        // are the limit's rate and the commits' part of the adds in the download.
        std::printf(
            "%8d %8.2fs %10.0f %6.0f%% %10.0f %6.0f%% %10.0f %6.0f%% %10.0f %6.0f%% %9.0f "
            "%7.0f%%\n",
            r + 1, s.download, rate(s.adding), adds.back(), rate(s.adding + s.judging),
            judged.back(), rate(warm.adding), warmAdds.back(), rate(warm.adding + warm.judging),
            warmJudged.back(), rate(limit), 100.0 * s.committing / s.adding);
    }
    // Medians are given for the percentages only; the empty strings keep the rate columns blank so
    // that the rest stays aligned.
    std::printf("%8s %9s %10s %6.0f%% %10s %6.0f%% %10s %6.0f%% %10s %6.0f%%\n", "median", "", "",
                bench::Median(adds), "", bench::Median(judged), "", bench::Median(warmAdds), "",
                bench::Median(warmJudged));
    return 0;
}
