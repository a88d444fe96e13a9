// Start-up with 1,000 Mail Lists of 10,000 addresses against the same
// program with an empty data folder, side by side in one run: from the
// splash's start to the resource tree painted (as the user waits, the
// splash's ticks included), and the main window's load alone (made, loaded,
// shown and painted). Then GetResourceList after a list change at 1,000
// lists, and the load, a rebuild and peak memory with 1,000 saved messages
// of 64,000 characters.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "config/configuration.h"
#include "database/mail_list_table.h"
#include "database/mail_lists.h"
#include "platform/qt_ui.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/splash.h"

using namespace kestrom;

namespace {

using Steady = std::chrono::steady_clock;

QString ListName(int i) { return QStringLiteral("List_%1").arg(i, 4, 10, QLatin1Char('0')); }

// A data folder as the program leaves it: both files with their tables and
// the settings past the first run.
std::unique_ptr<shell::AppState> MakeFolder(const QString& folder) {
    auto state =
        std::make_unique<shell::AppState>(folder, folder + QStringLiteral("/Kestrom.conf"));
    state->store.EnsureInstalledSections();
    config::SetConfigInitialized(state->store);
    if (database::OpenDatabases(state->dbs) != 0) return nullptr;
    return state;
}

// Lists of the same addresses, each with its properties row as the program
// writes it.
void FillLists(shell::AppState& state, Ui& ui, const kestrom::Clock& clock, int lists,
               int addresses) {
    SQLite::Database& c = state.dbs.ListDb->connection();
    c.exec("BEGIN");
    c.exec("CREATE TEMP TABLE seed (a TEXT)");
    SQLite::Statement seed(c, "INSERT INTO seed VALUES (?1)");
    for (int i = 0; i < addresses; ++i) {
        seed.bind(1,
                  "member" + std::to_string(i) + "@mail" + std::to_string(i % 97) + ".example.net");
        seed.exec();
        seed.reset();
    }
    for (int i = 0; i < lists; ++i) {
        database::CreateMailListTable(*state.dbs.ListDb, ListName(i));
        c.exec("INSERT INTO \"" + ListName(i).toStdString() +
               "\" (email_address) SELECT a FROM seed");
    }
    c.exec("DROP TABLE seed");
    c.exec("COMMIT");
    state.dbs.workspace.BeginBatch();
    for (int i = 0; i < lists; ++i) database::SetProperties(state.dbs, ui, clock, ListName(i));
    state.dbs.workspace.EndBatch();
}

void FillMessages(shell::AppState& state, Ui& ui, const kestrom::Clock& clock, int lists,
                  int messages, int bodyLength) {
    state.dbs.workspace.BeginTrans();
    for (int i = 0; i < lists; ++i) {
        database::CreateMailListTable(*state.dbs.ListDb, ListName(i));
        database::SetProperties(state.dbs, ui, clock, ListName(i));
    }
    const QString body = QString(bodyLength, u'x');
    for (int i = 0; i < messages; ++i) {
        state.dbs.MainDb->execute(
            QStringLiteral(
                "INSERT INTO Messages (msg_name, msg_subj, msg_body) VALUES (?1, ?2, ?3)"),
            {QStringLiteral("Message %1").arg(i), QStringLiteral("Subject %1").arg(i), body});
    }
    state.dbs.workspace.CommitTrans();
}

shell::AvailableWindows AllWindows() {
    shell::AvailableWindows w;
    w.send = w.newMailList = w.listProperties = w.importWizard = w.exportWizard = true;
    w.attachments = w.processRemoves = true;
    return w;
}

// Ends the wait at the first paint of the resource tree.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QEventLoop& loop) : loop_(loop) {}
    void watch(QWidget* viewport) { viewport_ = viewport; }
    Steady::time_point at{};

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (viewport_ != nullptr && watched == viewport_ && event->type() == QEvent::Paint &&
            at == Steady::time_point{}) {
            at = Steady::now();
            loop_.quit();
        }
        return false;
    }

private:
    QEventLoop& loop_;
    QWidget* viewport_ = nullptr;
};

struct StartUp {
    double onScreen = 0;  // from the splash's start
    double load = 0;      // from making the main window
};

// The program's start as the application makes it, on a folder that is
// closed before and after.
StartUp Start(const QString& folder, Ports ports) {
    shell::AppState state(folder, folder + QStringLiteral("/Kestrom.conf"));
    std::unique_ptr<shell::frmMain> main;
    QEventLoop loop;
    FirstPaint paint(loop);
    QCoreApplication::instance()->installEventFilter(&paint);
    Steady::time_point loadStart{};
    const Steady::time_point start = Steady::now();
    shell::frmIntro splash(
        ports.ui,
        [&]() -> shell::frmMain* {
            loadStart = Steady::now();
            main = std::make_unique<shell::frmMain>(state, ports, AllWindows());
            if (!main->Form_Load()) return nullptr;
            paint.watch(main->findChild<QTreeWidget*>(QStringLiteral("tvResList"))->viewport());
            return main.get();
        },
        [&] { loop.quit(); });
    splash.show();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&paint);
    StartUp times;
    if (paint.at != Steady::time_point{}) {
        times.onScreen = std::chrono::duration<double>(paint.at - start).count();
        times.load = std::chrono::duration<double>(paint.at - loadStart).count();
    }
    main.reset();
    database::CloseDatabases(state.dbs);
    return times;
}

// The offscreen platform's notes on every window shown say nothing here.
void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(u"This plugin does not support")) return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
    }
    QApplication app(argc, argv);
    qInstallMessageHandler(QuietPlatform);

    bench::QuietUi ui;
    SystemClock clock;
    ThreadPause pause;
    SystemRandom random;
    QtHelpViewer help(QStringLiteral(":/help/kestrom.html"));
    QtShell desktop;
    const Ports ports{ui, clock, pause, random, help, desktop};

    const QString empty = root.filePath(QStringLiteral("empty"));
    const QString full = root.filePath(QStringLiteral("lists"));
    const QString messages = root.filePath(QStringLiteral("messages"));
    {
        auto emptyState = MakeFolder(empty);
        auto fullState = MakeFolder(full);
        auto messageState = MakeFolder(messages);
        if (!emptyState || !fullState || !messageState) return 1;
        const auto filling = Steady::now();
        FillLists(*fullState, ui, clock, 1000, 10000);
        FillMessages(*messageState, ui, clock, 1000, 1000, 64000);
        std::printf("data made in %.1f s\n", bench::Seconds(filling));
        for (auto* state : {emptyState.get(), fullState.get(), messageState.get()}) {
            database::CloseDatabases(state->dbs);
        }
    }

    // Paired runs, the empty folder first each time.
    std::vector<double> emptyScreen, fullScreen, emptyLoad, fullLoad;
    for (int run = 0; run < 5; ++run) {
        const StartUp e = Start(empty, ports);
        const StartUp f = Start(full, ports);
        emptyScreen.push_back(e.onScreen);
        emptyLoad.push_back(e.load);
        fullScreen.push_back(f.onScreen);
        fullLoad.push_back(f.load);
    }
    const double es = Median(emptyScreen), fs = Median(fullScreen);
    const double el = Median(emptyLoad), fl = Median(fullLoad);
    std::printf(
        "start-up, medians of 5 paired runs          empty folder  1,000 lists of 10,000  ratio\n");
    std::printf(
        "  splash start to the tree on screen:       %8.3f s     %8.3f s            %5.2fx\n", es,
        fs, fs / es);
    std::printf(
        "  main window made, loaded and painted:     %8.3f s     %8.3f s            %5.2fx\n", el,
        fl, fl / el);

    // A list change at 1,000 lists: the list is made, then every list box
    // and the tree are rebuilt.
    {
        shell::AppState state(full, full + QStringLiteral("/Kestrom.conf"));
        shell::frmMain window(state, ports, AllWindows());
        window.Form_Load();
        window.show();
        // Each change is timed until the event loop has handled what the
        // rebuild posted (layouts, paints): the zero timer comes after them.
        std::vector<double> rebuilds;
        QEventLoop loop;
        Steady::time_point start{};
        std::function<void()> change = [&] {
            if (start != Steady::time_point{}) rebuilds.push_back(bench::Seconds(start));
            if (rebuilds.size() == 5) return loop.quit();
            const QString name = QStringLiteral("Changed_%1").arg(rebuilds.size());
            database::CreateMailListTable(*state.dbs.ListDb, name);
            database::SetProperties(state.dbs, ui, clock, name);
            start = Steady::now();
            window.GetResourceList();
            QTimer::singleShot(0, &loop, change);
        };
        QTimer::singleShot(0, &loop, change);
        loop.exec();
        std::printf("GetResourceList after a list change, 1,000 lists (median of 5): %.3f s\n",
                    Median(rebuilds));
        window.close();
        database::CloseDatabases(state.dbs);
    }

    {
        shell::AppState state(messages, messages + QStringLiteral("/Kestrom.conf"));
        const double before = bench::PeakMiB();
        std::unique_ptr<shell::frmMain> window;
        const double load = bench::Best(1, [&] {
            window = std::make_unique<shell::frmMain>(state, ports, shell::AvailableWindows{});
            window->Form_Load();
        });
        const double afterLoad = bench::PeakMiB();
        const double rebuild = bench::Best(5, [&] { window->GetResourceList(); });
        const double afterRebuild = bench::PeakMiB();
        std::printf("1,000 Mail Lists, 1,000 messages of 64,000 characters\n");
        std::printf("  main window load:        %8.3f s\n", load);
        std::printf("  GetResourceList (best):  %8.3f s\n", rebuild);
        std::printf("  peak memory before load: %8.1f MiB\n", before);
        std::printf("  peak memory after load:  %8.1f MiB\n", afterLoad);
        std::printf("  peak after 5 rebuilds:   %8.1f MiB\n", afterRebuild);
        window.reset();
        database::CloseDatabases(state.dbs);
    }
    return 0;
}
