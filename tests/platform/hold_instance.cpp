// Holds the instance lock of a folder, as a running program would, until
// its standard input closes: "hold_instance FOLDER" prints "locked" or "busy".
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/instance_lock.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    kestrom::InstanceLock lock(QString::fromLocal8Bit(argv[1]));
    std::puts(lock.acquire() ? "locked" : "busy");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
