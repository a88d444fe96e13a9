#pragma once

// A real desktop keyring (gnome-keyring-daemon's Secret Service) on a
// private D-Bus session bus, with a home and runtime folder of its own, for
// the programs a test starts with its environment.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

#include "tests/servers/server_process.h"

namespace kestrom::test::servers {

class KeyringServer {
public:
    KeyringServer();  // the bus and an unlocked keyring
    ~KeyringServer();
    KeyringServer(const KeyringServer&) = delete;
    KeyringServer& operator=(const KeyringServer&) = delete;

    bool isRunning() const { return running_; }
    QString output();

    // The environment of a program that uses this keyring, and no desktop.
    QProcessEnvironment environment() const;

    // The keyring's daemon, started again over the same keyring files:
    // unlocked with the keyring's password, or left locked.
    bool startKeyring(bool unlocked = true);
    void stopKeyring();
    // A keyring that hangs: its daemon stopped (SIGSTOP) or going on again.
    void freezeKeyring(bool frozen);

private:
    bool keyringOnBus() const;

    ServerFolder folder_;
    QString address_;
    ServerProcess bus_;
    std::unique_ptr<QProcess> keyring_;
    QByteArray keyringOutput_;
    bool running_ = false;
};

}  // namespace kestrom::test::servers
