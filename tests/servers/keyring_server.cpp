/*
 * Brings up a private D-Bus session bus and a gnome-keyring-daemon on it, both working in one
 * folder of their own. The constructor starts the bus first, because the daemon is told its
 * address through environment(), the same environment that test programs are given. Whether the
 * keyring is up or gone is judged by asking the bus who owns the Secret Service name, so starting
 * and stopping wait on that answer. The daemon can be restarted, frozen and stopped while the bus
 * keeps running.
 */
#include "tests/servers/keyring_server.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace kestrom::test::servers {

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
const QByteArray kKeyringPassword = "keyring-Secret";

// A session bus that starts no services: a keyring that is not running
// stays away, instead of being started by the bus.
QByteArray BusConfig(const QString& socket) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" +
           QFile::encodeName(socket) +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

template <typename Done>
bool WaitUntil(Done&& done, int timeoutMs = 10000) {
    // The condition is asked before the clock, so it is tried at least once even with a timeout of
    // 0.
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

KeyringServer::KeyringServer() {
    // Each early return leaves running_ false, which is how a caller learns that the setup failed.
    if (!folder_.isValid()) return;
    for (const char* sub : {"home", "run"}) {
        const QString path = folder_.file(QString::fromLatin1(sub));
        QDir().mkpath(path);
        // Owner-only access (0700) is what the XDG rules demand of a runtime folder.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString socket = folder_.file(QStringLiteral("bus"));
    address_ = QStringLiteral("unix:path=") + socket;
    // The order matters: dbus-daemon reads bus.conf as it starts, so the file has to be written
    // before the last condition runs.
    if (!WriteFile(folder_.file(QStringLiteral("bus.conf")), BusConfig(socket)) ||
        !WriteFile(folder_.file(QStringLiteral("password")), kKeyringPassword) ||
        !bus_.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--nofork"), QStringLiteral("--config-file=") +
                                                     folder_.file(QStringLiteral("bus.conf"))})) {
        return;
    }
    // A bus that dies early ends the wait too, instead of costing the full ten seconds; the next
    // line then tells the two outcomes apart.
    if (!WaitUntil([&] { return QFileInfo::exists(socket) || !bus_.isRunning(); })) return;
    running_ = bus_.isRunning() && startKeyring();
}

KeyringServer::~KeyringServer() {
    stopKeyring();
    bus_.stop();
}

QString KeyringServer::output() {
    // readAll() empties the process's buffer, so what it gives is gathered in keyringOutput_;
    // repeated calls return the whole text, earlier daemons included.
    if (keyring_) keyringOutput_ += keyring_->readAll();
    return bus_.output() + QString::fromLocal8Bit(keyringOutput_);
}

QProcessEnvironment KeyringServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder_.file(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.file(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder_.file(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.file(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    // A desktop named here would have QtKeychain look for its own wallet.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "DISPLAY", "WAYLAND_DISPLAY"}) {
        env.remove(QString::fromLatin1(name));
    }
    return env;
}

bool KeyringServer::startKeyring(bool unlocked) {
    // The old daemon must have left the bus first, or keyringOnBus() would take its name for the
    // new daemon's.
    stopKeyring();
    keyring_ = std::make_unique<QProcess>();
    keyring_->setProcessChannelMode(QProcess::MergedChannels);
    keyring_->setProcessEnvironment(environment());
    // The password on standard input unlocks the login keyring (making it
    // on the first start); without it the keyring stays locked.
    keyring_->setStandardInputFile(unlocked ? folder_.file(QStringLiteral("password"))
                                            : QProcess::nullDevice());
    // Runs in the child before the daemon's program replaces it, asking the kernel for a SIGTERM
    // when the thread that started it ends.
    keyring_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList arguments = {QStringLiteral("--foreground"),
                             QStringLiteral("--components=secrets")};
    if (unlocked) arguments.append(QStringLiteral("--unlock"));
    keyring_->start(QStringLiteral("gnome-keyring-daemon"), arguments);
    if (!keyring_->waitForStarted(10000)) return false;
    // The wait also ends when the daemon exits, so the name is asked for once more to tell success
    // from an early exit.
    return WaitUntil([&] { return keyringOnBus() || keyring_->state() == QProcess::NotRunning; }) &&
           keyringOnBus();
}

void KeyringServer::freezeKeyring(bool frozen) {
    // SIGSTOP cannot be caught: the daemon keeps its connection and bus name but answers nothing
    // until SIGCONT.
    if (keyring_) ::kill(static_cast<pid_t>(keyring_->processId()), frozen ? SIGSTOP : SIGCONT);
}

void KeyringServer::stopKeyring() {
    if (!keyring_) return;
    // A stopped process does not act on SIGTERM until it is continued, so a frozen daemon is woken
    // before it is told to end.
    freezeKeyring(false);
    if (keyring_->state() != QProcess::NotRunning) {
        StopPid(keyring_->processId());
        keyring_->waitForFinished(1000);
    }
    // The last output has to be taken before reset() destroys the process object.
    keyringOutput_ += keyring_->readAll();
    keyring_.reset();
    // Gone from the bus too, before the next program asks for it.
    WaitUntil([&] { return !keyringOnBus(); });
}

bool KeyringServer::keyringOnBus() const {
    const QString name = QStringLiteral("kestrom-keyring-probe");
    bool owned = false;
    {
        // The inner block ends this handle before disconnectFromBus() drops the named connection,
        // which should not be in use by then. A bus that cannot be reached counts as having no
        // keyring.
        QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
        owned = bus.isConnected() && bus.interface()->isServiceRegistered(kSecretService).value();
    }
    QDBusConnection::disconnectFromBus(name);
    return owned;
}

}  // namespace kestrom::test::servers
