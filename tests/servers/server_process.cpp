/*
 * Starts and stops child processes for the tests and tells whether they and their ports are alive.
 * Port checks make real loopback connections, while process checks ask the kernel through signal 0
 * and /proc. ServerProcess builds on these: start() first stops what ran before, and stop() ends
 * the child by PID, lets QProcess notice the exit, then saves the remaining output before the
 * QProcess goes. The wait functions block the calling thread and report a timeout as false.
 */
#include "tests/servers/server_process.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace kestrom::test::servers {

// Listening on port 0 lets the kernel choose. The probe closes on return, so the port is only
// likely, not reserved, to be free when a server binds it; 0 means no listen succeeded.
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

namespace {
// Each probe is a real connection that the server sees open and close again.
bool Accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}
}  // namespace

bool WaitForPort(quint16 port, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (Accepts(port)) return true;
        // Checked after the attempt, so even a timeout of 0 makes one try.
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
}

bool WaitForPortFree(quint16 port, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (!Accepts(port)) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
}

bool IsRunning(qint64 pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    // A zombie has exited already; only its parent has not reaped it yet.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or ')', so the state is
    // found from the last ')'. In "42 (a) b) Z 1" that is the one before " Z", and two characters
    // on comes Z.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

bool StopPid(qint64 pid, int timeoutMs) {
    // This also keeps a PID of 0 or below away from kill(), which would signal a whole process
    // group.
    if (!IsRunning(pid)) return true;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    QDeadlineTimer deadline(timeoutMs);
    while (IsRunning(pid)) {
        if (deadline.hasExpired()) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            // SIGKILL takes effect asynchronously, so the process gets a moment to go before the
            // last look.
            QThread::msleep(100);
            return !IsRunning(pid);
        }
        QThread::msleep(20);
    }
    return true;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false, leaving an older file at the path as it was.
    file.write(bytes);
    return file.commit();
}

ServerFolder::ServerFolder() : dir_(QStringLiteral("/tmp/kestrom-server-XXXXXX")) {
    if (dir_.isValid()) {
        // QTemporaryDir creates its folder for the owner alone; this widens it to 0755.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::ExeOther);
    }
}

Certificate MakeCertificate(const QString& folder) {
    const QString cert = folder + QStringLiteral("/cert.pem");
    const QString key = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
         QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return {};
    // Daemons that drop their privileges read the key as another user.
    QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    return {cert, key};
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::start(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment, const QString& workingFolder) {
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setProcessEnvironment(environment);
    if (!workingFolder.isEmpty()) process_->setWorkingDirectory(workingFolder);
    // A test that dies takes its servers with it.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start(program, arguments);
    return process_->waitForStarted(10000);
}

void ServerProcess::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        StopPid(process_->processId());
        process_->waitForFinished(1000);
    }
    // Drains the pipe into output_ while the QProcess still exists; output() can return it
    // afterwards.
    output();
    process_.reset();
}

qint64 ServerProcess::pid() const { return process_ ? process_->processId() : 0; }

bool ServerProcess::isRunning() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

QString ServerProcess::output() {
    // readAll() consumes what it returns, so the bytes are gathered and decoded as a whole; a
    // character split between two reads stays intact. Output of earlier runs stays in front.
    if (process_) output_ += process_->readAll();
    return QString::fromLocal8Bit(output_);
}

}  // namespace kestrom::test::servers
