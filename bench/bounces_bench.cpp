// Importing bounces from the loopback dovecot of the test suite, side by
// side in one run: 10,000 bounces of mixed forms downloaded, read and
// recorded in the download window, beside the curl command line fetching
// and deleting the same messages on one connection.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "bench/download_window.h"
#include "bench/pop3_curl.h"
#include "bench/quiet_ui.h"
#include "config/config_store.h"
#include "config/server_settings.h"
#include "database/list_database.h"
#include "database/refused_addresses.h"
#include "net/mail_client.h"
#include "platform/clock.h"
#include "platform/pause.h"
#include "platform/random.h"
#include "requests/bounce_reader.h"
#include "requests/pop_import_window.h"
#include "tests/servers/pop3_server.h"

using namespace kestrom;
using test::servers::Pop3Server;

namespace {

// The fixtures that are read as bounces or automatic replies, in turn.
QList<QByteArray> Bounces(long count) {
    QList<QByteArray> forms;
    const QDir dir(QStringLiteral(KESTROM_SOURCE_DIR "/tests/requests/bounces"));
    for (const QString& name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        const QByteArray m = f.readAll();
        const requests::BounceReading r = requests::ReadBounce(m);
        // A fixture without any recipient stays out unless it is an automatic reply, so the mix
        // holds only messages the reader makes something of.
        if (r.kind == requests::MessageKind::AutomaticReply || !r.recipients.empty()) forms << m;
    }
    QList<QByteArray> out;
    // The forms repeat in order: with three of them, five messages are forms 0, 1, 2, 0, 1. At
    // least one form is needed, as the index is taken modulo their number.
    for (long i = 0; i < count; ++i) out << forms[i % forms.size()];
    return out;
}

// The download window, from its showing to its closing; the addresses it
// refused.
double Ours(const Pop3Server& server, long& refused) {
    // A new folder each time, so the refused addresses counted at the end come from this run
    // alone.
    QTemporaryDir folder;
    database::Databases dbs(folder.path());
    database::OpenDatabases(dbs);
    config::ConfigStore store(folder.filePath(QStringLiteral("k.conf")));
    store.EnsureInstalledSections();
    config::PutBounceHost(store, QStringLiteral("127.0.0.1"));
    config::ServerConnection c;
    c.port = server.port();
    c.user = Pop3Server::kUser;
    c.password = Pop3Server::kPassword;
    config::PutServerConnection(store, config::Server::Bounce, c);
    // Databases and settings are ready by now; only the download window itself is timed.
    const double seconds =
        bench::TimeDownloadWindow(dbs, store, {}, requests::PopImportKind::Bounces);
    // Read before the databases close, and after the clock has stopped.
    refused = static_cast<long>(database::ListRefused(dbs).size());
    database::CloseDatabases(dbs);
    return seconds;
}

// RETR n and DELE n for each message, QUIT.
double Curl(const Pop3Server& server, long count, const QString& folder) {
    return bench::CurlPop3(server, count, folder, [](const QByteArray& url, long n) {
        // Two curl transfers for each message, set apart by "next": for message 7 the first
        // fetches url/7 and the second sends DELE 7. The "head" option tells curl to expect no
        // message body after the DELE.
        const QByteArray number = QByteArray::number(n);
        return "next\nurl = \"" + url + "/" + number + "\"\n%LOGIN%next\nurl = \"" + url +
               "/\"\n%LOGIN%request = \"DELE " + number + "\"\nhead\n";
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the QApplication is made, so this has to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long count = argc > 1 ? std::atol(argv[1]) : 10000;
    const int rounds = 3;
    Pop3Server server;
    if (!server.isRunning()) {
        std::printf("dovecot did not start: %s\n", server.output().toLocal8Bit().constData());
        return 1;
    }
    QTemporaryDir scratch;
    const QList<QByteArray> bounces = Bounces(count);
    std::vector<double> ours, curl, ratios;
    std::printf("bounces, %ld messages\n%8s %10s %10s %8s %8s\n", count, "round", "ours/s",
                "curl/s", "ratio", "refused");
    for (int r = 0; r < rounds; ++r) {
        long refused = 0;
        server.setMessages(bounces);
        ours.push_back(Ours(server, refused));
        if (!server.messages().isEmpty()) std::printf("ours left messages\n");
        // Both sides delete what they fetch, so the mailbox is filled again before curl has its
        // go.
        server.setMessages(bounces);
        curl.push_back(Curl(server, count, scratch.path()));
        // Messages left over are reported but do not stop the run; the figures of such a round do
        // not cover the full work.
        if (!server.messages().isEmpty()) std::printf("curl left messages\n");
        // Both values are seconds, so a ratio above 1 means that the download window took longer:
        // 4 s against 2 s gives 2.00.
        ratios.push_back(ours.back() / curl.back());
        std::printf("%8d %10.3f %10.3f %8.2f %8ld\n", r + 1, ours.back(), curl.back(),
                    ratios.back(), refused);
    }
    // The last figure is the median of the ratios, not the ratio of the medians. With 4, 6, 5 s
    // against 2, 2, 5 s the ratios are 2, 3, 1 and their median is 2, while the medians 5 and 2
    // would give 2.5.
    std::printf("%8s %10.3f %10.3f %8.2f\n", "median", bench::Median(ours), bench::Median(curl),
                bench::Median(ratios));
    return 0;
}
