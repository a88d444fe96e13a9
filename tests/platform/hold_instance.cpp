// Holds the instance lock of a folder, as a running program would, until
// its standard input closes: "hold_instance FOLDER [door]" prints "locked"
// or "busy"; with "door" it also answers second starts, printing "raised"
// for each.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>

#include "platform/instance_handover.h"
#include "platform/instance_lock.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    kestrom::InstanceLock lock(folder);
    kestrom::InstanceHandover door(folder);
    const bool locked = lock.acquire();
    if (locked && argc == 3 && !door.listen()) return 3;
    QObject::connect(&door, &kestrom::InstanceHandover::turnHandedOver, [] {
        std::puts("raised");
        std::fflush(stdout);
    });
    std::puts(locked ? "locked" : "busy");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
