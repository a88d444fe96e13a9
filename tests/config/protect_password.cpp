// Protects a password with the key file beside a configuration file, as a
// first save does, once its standard input gives the word: "protect_password
// CONFIG PASSWORD" prints the protected value.
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "config/credential_protection.h"
#include "platform/kestrom_error.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const kestrom::config::CredentialProtection protection(
        kestrom::config::KeyFilePathFor(QString::fromLocal8Bit(argv[1])));
    std::string go;
    std::getline(std::cin, go);
    try {
        std::puts(protection.protect(QString::fromLocal8Bit(argv[2])).toLatin1().constData());
        return 0;
    } catch (const kestrom::KestromError& e) {
        std::printf("error %d\n", e.number());
        return 1;
    }
}
