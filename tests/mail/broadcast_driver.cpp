// A broadcast in a process of its own, for the tests that kill it: the
// application folder and the settings file are named on the command line,
// the lists after them. Each transaction handed to the server is said on
// standard output ("handing N") once the journal holds it; the end is
// "end N" with the run's end.

#include <QCoreApplication>
#include <cstdio>

#include "config/config_store.h"
#include "config/send_limits.h"
#include "database/list_database.h"
#include "mail/broadcast_run.h"
#include "mail/outgoing.h"
#include "net/mail_client.h"
#include "platform/clock.h"
#include "platform/random.h"

using namespace kestrom;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: broadcast_driver FOLDER SETTINGS LIST...\n");
        return 2;
    }
    database::Databases dbs(args[1]);
    if (database::OpenDatabases(dbs) != 0) return 3;
    config::ConfigStore store(args[2]);
    SystemClock clock;
    SystemRandom random;
    mail::BroadcastRequest request;
    request.lists = args.mid(3);
    request.messageName = QStringLiteral("Driven");
    request.limits = config::GetSendLimits(store);
    if (mail::PrepareSend(
            store, clock, random,
            {QStringLiteral("Driven"), QStringLiteral("A broadcast to be killed."), {}},
            request.send) != 0) {
        return 4;
    }
    mail::BroadcastRun run(
        dbs, clock,
        std::make_unique<mail::SendRun>(std::make_unique<net::MailClient>(), mail::QtTimers()));
    int handed = 0;
    QObject::connect(&run.send(), &mail::SendRun::handing, [&](const QList<int>&) {
        std::printf("handing %d\n", ++handed);
        std::fflush(stdout);
    });
    QObject::connect(&run, &mail::BroadcastRun::finished, [&](const mail::BroadcastOutcome& o) {
        std::printf("end %d\n", static_cast<int>(o.send.end));
        std::fflush(stdout);
        app.quit();
    });
    run.start(request);
    const int status = app.exec();
    database::CloseDatabases(dbs);
    return status;
}
