// Runs calls of the configuration store with the desktop keyring, as the
// program makes them: "keyring_store CONFIG BOUND_MS" reads one call a line
// from standard input and prints one line of answer for each:
//   save SECTION/NAME [PASSWORD]  "ok", or "error N"
//   read SECTION/NAME             the password
//   unopened                      "KEY OPENING ..." for each value not opened
//   rename OLD NEW, drop LIST     a list's profile moved or dropped: "ok" or "error N"
#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "config/config_store.h"
#include "config/configuration.h"
#include "config/desktop_keyring.h"
#include "platform/kestrom_error.h"
#include "tests/support/fakes.h"

namespace {

using namespace kestrom;

QString Call(config::ConfigStore& store, const QStringList& words) {
    const QString& what = words.value(0);
    const QString key = words.value(1);
    const QString section = key.section(u'/', 0, -2);
    const QString name = key.section(u'/', -1);
    test::FakeUi ui;
    const auto status = [](int number) {
        return number == 0 ? QStringLiteral("ok") : QStringLiteral("error %1").arg(number);
    };
    try {
        if (what == u"save") {
            store.writePassword(section, name, words.value(2),
                                config::ConfigStore::Section::CreateIfMissing);
            return status(0);
        }
        if (what == u"read") return store.readPassword(section, name, config::kValueBuffer);
        if (what == u"unopened") {
            QStringList found;
            for (const config::UnopenedPassword& u : store.unopenedPasswords()) {
                found.append(u.key + u' ' + QString::number(static_cast<int>(u.opening)));
            }
            return found.join(u' ');
        }
        if (what == u"rename")
            return status(config::RenameSubscribeProfile(store, ui, key, words.value(2)));
        if (what == u"drop") return status(config::PutSubscribeProfile(store, key, {}, {}));
    } catch (const KestromError& e) {
        return status(e.number());
    }
    return QStringLiteral("unknown call");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    config::ConfigStore store(QString::fromLocal8Bit(argv[1]));
    config::DesktopKeyring keyring(QStringLiteral("Kestrom"),
                                   std::chrono::milliseconds(std::stoi(argv[2])));
    store.setKeyring(&keyring);
    store.EnsureInstalledSections();
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromLocal8Bit(line).split(u' ', Qt::SkipEmptyParts);
        std::puts(Call(store, words).toLocal8Bit().constData());
        std::fflush(stdout);
    }
    return 0;
}
