/*
 * Measures how long a frmPopImport dialog takes from show() to its finished signal, with a local
 * event loop running in between.
 */
#pragma once

// The download window of requests by e-mail as the user meets it, from its
// showing to its closing.

#include <QEventLoop>

#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "net/mail_client.h"
#include "platform/clock.h"
#include "platform/pause.h"
#include "platform/random.h"
#include "requests/pop_import_window.h"

namespace kestrom::bench {

// Nothing here closes the window, so the call returns only when the dialog finishes by itself. The
// ports and the context are declared before the window and so outlive it. Building the window is
// not part of the time.
inline double TimeDownloadWindow(database::Databases& dbs, config::ConfigStore& store,
                                 const QString& target, requests::PopImportKind kind) {
    QuietUi ui;
    SystemClock clock;
    ThreadPause pause;
    SystemRandom random;
    NoHelp help;
    NoShell shell;
    requests::RequestsContext context{dbs, store, Ports{ui, clock, pause, random, help, shell},
                                      [] { return std::make_unique<net::MailClient>(); }};
    requests::frmPopImport window(context, target, nullptr, kind);
    QEventLoop loop;
    QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    window.show();
    loop.exec();
    return Seconds(start);
}

}  // namespace kestrom::bench
