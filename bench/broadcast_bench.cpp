// A broadcast end to end (recipient list, message, the loopback SMTP
// server, sent marks, sent counts) against the curl command line sending the
// same message to the same recipients in transactions of 100 over one
// connection, and the same broadcast signed with a DKIM key (RSA 2048), side
// by side in one run; and the recipient list with its sent marks against the
// one-transaction limit (one SELECT, one prepared UPDATE).

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "bench/smtp_settings.h"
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
#include "tests/servers/smtp_server.h"
#include "tests/support/event_loop.h"

using namespace kestrom;
using bench::QuietUi;

namespace {

// Takes the place of the main window for a send: a fixed subject and body, no attachments, and
// whatever lists the benchmark puts into the public member. The busy and refresh calls do nothing,
// so no window work enters the figures.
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

QString Address(long i) { return QStringLiteral("user%1@example%2.net").arg(i).arg(i % 89); }

// Fills the lists in turn, so that together they hold count distinct addresses: with three lists,
// address 4 goes into List1. The callers do this before they start their clocks.
void MakeLists(database::Databases& dbs, long count, int lists, Ui& ui, const Clock& clock) {
    SQLite::Database& c = dbs.ListDb->connection();
    for (int l = 0; l < lists; ++l) {
        database::CreateMailListTable(*dbs.ListDb, QStringLiteral("List%1").arg(l));
    }
    // One transaction for all the rows keeps SQLite from committing after each insert.
    c.exec("BEGIN");
    for (long i = 0; i < count; ++i) {
        // The table changes from row to row and a table name cannot be bound, so the statement is
        // prepared anew each time.
        SQLite::Statement q(
            c, "INSERT INTO List" + std::to_string(i % lists) + " (email_address) VALUES (?1)");
        q.bind(1, Address(i).toStdString());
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

double Ours(test::servers::SmtpServer& server, long count, int lists, QString& message,
            const QString& signingKey = {}) {
    // Each run starts from new databases, so sent marks of an earlier run cannot change who is
    // written to.
    QTemporaryDir folder;
    database::Databases dbs(folder.path());
    database::OpenDatabases(dbs);
    config::ConfigStore store(folder.filePath(QStringLiteral("k.conf")));
    SetUp(store, server.plainPort(), signingKey);
    QuietUi ui;
    SystemClock clock;
    ThreadPause pause;
    SystemRandom random;
    bench::NoHelp help;
    bench::NoShell shell;
    MakeLists(dbs, count, lists, ui, clock);
    Host host;
    for (int l = 0; l < lists; ++l) host.lists << QStringLiteral("List%1").arg(l);
    mail::MailContext context{dbs, store, Ports{ui, clock, pause, random, help, shell}, host,
                              [] { return std::make_unique<net::MailClient>(); }};
    // Declared after the host, the ports and the settings it works with, so it is destroyed before
    // them.
    mail::Broadcast broadcast(context);
    const auto start = std::chrono::steady_clock::now();
    // The send goes on after this call returns. The wait below lasts until the broadcast is no
    // longer busy, with a limit of 3,600,000 ms, which is one hour.
    broadcast.SendCurrentMessage();
    test::WaitUntil([&] { return !broadcast.IsBusy(); }, 3600000);
    const double seconds = bench::Seconds(start);
    // Handed out for main, which prints it when the transaction counts do not agree.
    message = ui.last;
    database::CloseDatabases(dbs);
    return seconds;
}

// The message file of the broadcast written, and signed when a key is given,
// as a send does it once: the time that signing adds where it happens.
double MessageFileSeconds(const QString& signingKey) {
    QTemporaryDir folder;
    config::ConfigStore store(folder.filePath(QStringLiteral("k.conf")));
    // Nothing is sent in this measurement, so the port can be 0.
    SetUp(store, 0, signingKey);
    SystemClock clock;
    SystemRandom random;
    Host host;
    mail::SendRequest request;
    // The request is prepared once, outside the timing; -1 in place of a time says that this
    // failed.
    if (mail::PrepareSend(store, clock, random, {host.subject(), host.body(), {}}, request) != 0)
        return -1;
    // Each pass makes a message file and destroys it again. The best of 200 passes filters out the
    // disturbances that weigh heavily on so short a job.
    return bench::Best(200, [&] { mail::MessageFile file(request.message); });
}

double Curl(test::servers::SmtpServer& server, long count, const QString& folder) {
    const QString messageFile = folder + QStringLiteral("/message.eml");
    {
        // The inner block closes the file, which writes it out in full before curl reads it. The
        // same holds for the configuration below.
        QFile f(messageFile);
        f.open(QIODevice::WriteOnly);
        f.write(
            "From: ann@example.org\r\nTo: undisclosed-recipients:;\r\nSubject: Benchmark\r\n\r\n" +
            QByteArray("A line of the message.\r\n").repeated(40));
    }
    const QString config = folder + QStringLiteral("/curl.conf");
    {
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        QByteArray text;
        // Each block of options is one transaction with up to 100 recipients, and "next" parts it
        // from the one before: 250 recipients make blocks of 100, 100 and 50.
        for (long i = 0; i < count; i += 100) {
            if (i > 0) text += "next\n";
            text += "url = \"smtp://127.0.0.1:" + QByteArray::number(server.plainPort()) +
                    "/localhost\"\nmail-from = \"ann@example.org\"\nupload-file = \"" +
                    messageFile.toUtf8() + "\"\nsilent\n";
            for (long k = i; k < std::min(count, i + 100); ++k) {
                text += "mail-rcpt = \"" + Address(k).toUtf8() + "\"\n";
            }
        }
        f.write(text);
    }
    QProcess curl;
    const auto start = std::chrono::steady_clock::now();
    // One curl process works through the whole configuration, and its start counts in the time.
    curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), config});
    // The -1 waits without a limit. The exit code is not looked at; main compares the server's
    // transaction counts instead.
    curl.waitForFinished(-1);
    return bench::Seconds(start);
}

// The recipient list and every mark, as the broadcast writes them, against
// one SELECT and one prepared UPDATE in one transaction.
std::pair<double, double> ListAndMarks(long count, int lists) {
    // Runs the two ways one after the other, each in a new folder filled by the same MakeLists
    // call, and returns the seconds of both, the program's own first.
    QuietUi ui;
    SystemClock clock;
    double ours = 0, limit = 0;
    {
        QTemporaryDir folder;
        database::Databases dbs(folder.path());
        database::OpenDatabases(dbs);
        MakeLists(dbs, count, lists, ui, clock);
        QStringList names;
        for (int l = 0; l < lists; ++l) names << QStringLiteral("List%1").arg(l);
        const auto start = std::chrono::steady_clock::now();
        mail::ToListBuilder builder(dbs, names);
        // All the work happens in step, which is called until it reports that nothing is left.
        while (builder.step()) {
        }
        mail::RecipientList& r = builder.result();
        const double built = bench::Seconds(start);
        QList<int> batch;
        for (int i = 0; i < r.addresses.size(); ++i) {
            batch << i;
            // Marks go out in groups of 100, and the second condition sends the rest: 250
            // addresses give 100, 100 and 50. With exactly 200 both conditions meet on the last
            // address, and still only one call is made.
            if (batch.size() == 100 || i + 1 == r.addresses.size()) {
                mail::MarkSent(dbs, r, batch);
                batch.clear();
            }
        }
        ours = bench::Seconds(start);
        // With the variable set, the time is split into building the list and writing the marks;
        // the result returned stays the same.
        if (std::getenv("KESTROM_BENCH_DETAIL"))
            std::printf("list %.3f marks %.3f\n", built, ours - built);
        database::CloseDatabases(dbs);
    }
    {
        QTemporaryDir folder;
        database::Databases dbs(folder.path());
        database::OpenDatabases(dbs);
        MakeLists(dbs, count, lists, ui, clock);
        SQLite::Database& c = dbs.ListDb->connection();
        const auto start = std::chrono::steady_clock::now();
        {
            SQLite::Statement removed(dbs.MainDb->connection(),
                                      "SELECT 1 FROM Remove WHERE Removes = ?1 LIMIT 1");
            c.exec("BEGIN");
            for (int l = 0; l < lists; ++l) {
                const std::string table = "List" + std::to_string(l);
                // The limit needs one SELECT and one UPDATE for each list, because the table name
                // is part of the statement text.
                SQLite::Statement select(c, "SELECT email_id, email_address FROM " + table);
                SQLite::Statement update(
                    c, "UPDATE " + table + " SET email_sent = -1 WHERE email_id = ?1");
                QStringList addresses;
                while (select.executeStep()) {
                    const std::string address = select.getColumn(1).getText();
                    removed.bind(1, address);
                    const bool requested = removed.executeStep();
                    // SQLite takes a new value only after a reset, so this stands before the
                    // continue, where both paths pass it.
                    removed.reset();
                    // An address with a removal request is neither collected nor marked, so it
                    // costs the limit only the lookup.
                    if (requested) continue;
                    addresses << QString::fromStdString(address);
                    update.bind(1, select.getColumn(0).getInt64());
                    update.exec();
                    update.reset();
                }
            }
            // The commit lies inside the timed part, and the block ends after it so that the
            // statements are gone before the databases close.
            c.exec("COMMIT");
        }
        limit = bench::Seconds(start);
        database::CloseDatabases(dbs);
    }
    return {ours, limit};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<long> sizes = {32767L, 100000L};
    if (argc > 1) sizes = {std::atol(argv[1])};
    // Must live as long as main: the signed runs are given the path of the key in this folder.
    QTemporaryDir keys;
    const QString key = keys.filePath(QStringLiteral("rsa.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048"),
                   QStringLiteral("-out"), key});
    // False after two minutes, and also when openssl cannot be started at all; the exit code
    // covers a run that failed by itself.
    if (!openssl.waitForFinished(120000) || openssl.exitCode() != 0) {
        std::printf("openssl could not make the key\n");
        return 1;
    }
    test::servers::SmtpServer server(true);
    if (!server.isRunning()) {
        std::printf("the SMTP server did not start: %s\n",
                    server.output().toLocal8Bit().constData());
        return 1;
    }
    std::printf("%-10s %6s %10s %10s %8s %10s %8s   %12s %12s %8s\n", "recipients", "lists",
                "ours/s", "curl/s", "ratio", "signed/s", "signing", "list+marks/s", "limit/s",
                "share");
    // Measured before any broadcast, once without a key and once with it, so that the difference
    // is the cost of signing alone.
    const double unsignedFile = MessageFileSeconds({});
    const double signedFile = MessageFileSeconds(key);
    double fastest = 1e300;
    for (long count : sizes) {
        for (int lists : {1, 3}) {
            // The loopback server sets the pace; the best of five runs each,
            // taken in turns, evens out its moods.
            QTemporaryDir folder;
            QString message;
            // Starting values no real run can reach, so the first time measured replaces them.
            double ours = 1e300, curl = 1e300, signed_ = 1e300;
            int oursTransactions = 0, signedTransactions = 0, curlTransactions = 0;
            for (int run = 0; run < 5; ++run) {
                // Unsigned and signed in turns, each first every other run.
                for (bool sign : {run % 2 == 1, run % 2 == 0}) {
                    // Emptied before each run, so the transaction count read afterwards belongs to
                    // this run only.
                    server.clear();
                    // A reference, so the better time lands in the variable of the kind that has
                    // just run. Run 0 goes unsigned then signed, run 1 signed then unsigned.
                    double& best = sign ? signed_ : ours;
                    best =
                        std::min(best, Ours(server, count, lists, message, sign ? key : QString()));
                    (sign ? signedTransactions : oursTransactions) = server.transactionCount();
                }
                server.clear();
                curl = std::min(curl, Curl(server, count, folder.path()));
                curlTransactions = server.transactionCount();
            }
            // Only unsigned times enter here, over all sizes and list counts; the closing line
            // sets the cost of signing against this one.
            fastest = std::min(fastest, ours);
            const auto [list, limit] = ListAndMarks(count, lists);
            // For example, 3.0 s against 2.0 s for curl prints 1.50x, a signed time of 3.3 s
            // prints +10.0%, and a limit of 0.2 s against 0.5 s for list and marks prints 40%.
            std::printf("%-10ld %6d %10.2f %10.2f %7.2fx %10.2f %+7.1f%%   %12.3f %12.3f %7.0f%%\n",
                        count, lists, ours, curl, ours / curl, signed_,
                        100.0 * (signed_ / ours - 1.0), list, limit, 100.0 * limit / list);
            // The times compare only if all three split the recipients alike: 32,767 recipients
            // make 328 transactions for curl. The counts are those of the last run of each kind,
            // and a difference is printed without ending the program.
            if (oursTransactions != curlTransactions || signedTransactions != curlTransactions) {
                std::printf("transactions differ: %d %d %d (%s)\n", oursTransactions,
                            signedTransactions, curlTransactions,
                            message.toLocal8Bit().constData());
            }
        }
    }
    // The message file is made once however many recipients there are, so its extra time is set
    // against a whole broadcast: 0.5 ms on one of 2 s is 0.025%.
    std::printf(
        "\nthe message file once per send: %.3f ms written, %.3f ms written and signed: "
        "signing adds %.3f ms, %.4f%% of the fastest broadcast above\n",
        unsignedFile * 1e3, signedFile * 1e3, (signedFile - unsignedFile) * 1e3,
        100.0 * (signedFile - unsignedFile) / fastest);
    return 0;
}
