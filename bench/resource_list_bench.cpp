// Time and peak memory of rebuilding the resource tree, and of the main
// window's load, with 1,000 Mail Lists and 1,000 saved messages of 64,000
// characters.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "bench/bench_support.h"
#include "config/configuration.h"
#include "database/mail_list_table.h"
#include "platform/qt_ui.h"
#include "shell/app_state.h"
#include "shell/main_window.h"

using namespace kestrom;

namespace {

void Fill(database::Databases& dbs, int lists, int messages, int bodyLength) {
    dbs.workspace.BeginTrans();
    for (int i = 0; i < lists; ++i) {
        database::CreateMailListTable(*dbs.ListDb,
                                      QStringLiteral("List_%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    const QString body = QString(bodyLength, u'x');
    for (int i = 0; i < messages; ++i) {
        dbs.MainDb->execute(
            QStringLiteral(
                "INSERT INTO Messages (msg_name, msg_subj, msg_body) VALUES (?1, ?2, ?3)"),
            {QStringLiteral("Message %1").arg(i), QStringLiteral("Subject %1").arg(i), body});
    }
    dbs.workspace.CommitTrans();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    }
    QApplication app(argc, argv);
    shell::AppState state(folder.path(), folder.path() + QStringLiteral("/Kestrom.conf"));
    state.store.EnsureInstalledSections();
    config::SetConfigInitialized(state.store);
    if (database::OpenDatabases(state.dbs) != 0) return 1;
    Fill(state.dbs, 1000, 1000, 64000);
    database::CloseDatabases(state.dbs);

    bench::QuietUi ui;
    SystemClock clock;
    ThreadPause pause;
    SystemRandom random;
    QtHelpViewer help(QStringLiteral(":/help/kestrom.html"));
    QtShell desktop;
    const Ports ports{ui, clock, pause, random, help, desktop};
    const double before = bench::PeakMiB();

    shell::frmMain* window = nullptr;
    std::unique_ptr<shell::frmMain> keep;
    const double load = bench::Best(1, [&] {
        keep = std::make_unique<shell::frmMain>(state, ports, shell::AvailableWindows{});
        window = keep.get();
        window->Form_Load();
    });
    const double afterLoad = bench::PeakMiB();
    const double rebuild = bench::Best(5, [&] { window->GetResourceList(); });
    const double afterRebuild = bench::PeakMiB();

    std::printf("1,000 Mail Lists, 1,000 messages of 64,000 characters\n");
    std::printf("main window load:        %8.3f s\n", load);
    std::printf("GetResourceList (best):  %8.3f s\n", rebuild);
    std::printf("peak memory before load: %8.1f MiB\n", before);
    std::printf("peak memory after load:  %8.1f MiB\n", afterLoad);
    std::printf("peak after 5 rebuilds:   %8.1f MiB\n", afterRebuild);
    return 0;
}
