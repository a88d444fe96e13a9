// A text file import end to end through the wizard's run: a file of
// addresses mixed with other text, LF line ends, read line by line as a job
// into a new Mail List, against the one-transaction limit of the same
// addresses, in the same run. Resident memory is sampled while the run goes.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/address_feed.h"
#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "config/config_store.h"
#include "import/import_wizard.h"
#include "import/wizard_launcher.h"
#include "platform/main_window_link.h"
#include "platform/pause.h"
#include "platform/random.h"
#include "tests/support/event_loop.h"

using namespace kestrom;

namespace {

class BenchMainWindow final : public MainWindowLink {
public:
    QWidget* mainWindow() override { return &window; }
    void GetResourceList() override {}
    void GetMailListTree(QTreeWidget&) override {}
    void GetMailListTree(QListWidget&) override {}
    QMainWindow window;
};

// Feed's addresses, each on a line of other text, with a line without any
// address after every third.
void WriteFile(const QString& path, long distinct) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::exit(1);
    long n = 0;
    QByteArray line;
    bench::Feed(distinct, [&](const QString& a) {
        line =
            "From: Person " + QByteArray::number(n) + " <" + a.toLatin1() + ">  wrote on Monday\n";
        if (++n % 3 == 0) line += "Thank you for the note, see you soon.\n";
        file.write(line);
    });
}

struct Run {
    double seconds;
    long rows;
    QString found, refused, imported;
    double minMiB, maxMiB;
    int boxes;
};

Run ThroughTheWizard(const QString& folder, const QString& path) {
    database::Databases dbs(folder);
    database::OpenDatabases(dbs);
    config::ConfigStore store(folder + QStringLiteral("/Kestrom.conf"));
    store.EnsureInstalledSections();
    bench::QuietUi ui;  // the run must not need a box
    SystemClock clock;
    ThreadPause pause;
    SystemRandom random;
    bench::NoHelp help;
    bench::NoShell shell;
    BenchMainWindow main;
    Run result{};
    {
        const import::ImportContext context{dbs, store,
                                            Ports{ui, clock, pause, random, help, shell}, main};
        auto* wizard = new import::frmImport(
            context, import::ImportWizardLauncher::StandardImportSources(context));
        wizard->show();
        const auto find = [wizard](const char* name) {
            return wizard->findChild<QWidget*>(QString::fromLatin1(name));
        };
        auto* next = static_cast<QPushButton*>(find("cmdWiz(1)"));
        next->click();  // import type
        static_cast<QRadioButton*>(find("optImportType(4)"))->click();
        next->click();  // text file
        static_cast<QLineEdit*>(find("txtImpFile"))->setText(path);
        next->click();  // target list
        static_cast<QLineEdit*>(find("txtTarget"))->setText(QStringLiteral("Bench"));
        next->click();  // results, ready

        result.minMiB = 1e9;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const double mib = bench::ResidentMiB();
            result.minMiB = std::min(result.minMiB, mib);
            result.maxMiB = std::max(result.maxMiB, mib);
        });
        sampler.start(100);
        const auto start = std::chrono::steady_clock::now();
        next->click();  // the run
        test::WaitUntil([&] { return next->text() == u"&Done"; }, 3600000);
        result.seconds = bench::Seconds(start);
        sampler.stop();
        result.found = static_cast<QLabel*>(find("lblResults(4)"))->text();
        result.refused = static_cast<QLabel*>(find("lblResults(5)"))->text();
        result.imported = static_cast<QLabel*>(find("lblResults(7)"))->text();
        wizard->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    result.rows = dbs.ListDb->scalar(QStringLiteral("SELECT count(*) FROM Bench")).toLongLong();
    result.boxes = ui.boxes;
    database::CloseDatabases(dbs);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long distinct = argc > 1 ? std::atol(argv[1]) : 1000000L;
    QTemporaryDir files, a, b;
    const QString path = files.filePath(QStringLiteral("addresses.txt"));
    WriteFile(path, distinct);
    std::printf("file: %.1f MiB, %ld addresses offered, %ld distinct\n",
                static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0),
                bench::FeedSize(distinct), distinct);

    const Run run = ThroughTheWizard(a.path(), path);
    const bench::LimitResult limit = bench::OneTransactionLimit(b.path(), distinct);
    const double offered = static_cast<double>(bench::FeedSize(distinct));
    std::printf("%-14s %12s %12s %8s %s\n", "", "addresses/s", "seconds", "ratio",
                "resident MiB during the run");
    std::printf("%-14s %12.0f %12.2f %7.0f%% %.1f..%.1f\n", "wizard run", offered / run.seconds,
                run.seconds, 100.0 * limit.seconds / run.seconds, run.minMiB, run.maxMiB);
    std::printf("%-14s %12.0f %12.2f\n", "limit", offered / limit.seconds, limit.seconds);
    std::printf("counters: found %s, duplicate/illegal %s, imported %s; rows %ld\n",
                qPrintable(run.found), qPrintable(run.refused), qPrintable(run.imported), run.rows);
    if (run.rows != distinct || limit.rows != distinct || run.boxes != 0) {
        std::printf("rows differ: wizard %ld, limit %ld, boxes %d\n", run.rows, limit.rows,
                    run.boxes);
        return 1;
    }
    return 0;
}
