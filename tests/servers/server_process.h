#pragma once

// What every real server of the test suite needs: a free loopback port, a
// state folder the daemons' own users can reach, a certificate for TLS, and
// a process started and stopped by its PID.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kestrom::test::servers {

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
quint16 FreePort();

// Polls 127.0.0.1:port every 50 ms until a connection is accepted; false
// when none is within the time.
bool WaitForPort(quint16 port, int timeoutMs = 10000);
// Polls until nothing accepts connections on the port any more.
bool WaitForPortFree(quint16 port, int timeoutMs = 10000);

// True while the process exists and is no zombie.
bool IsRunning(qint64 pid);
// SIGTERM, then SIGKILL after the time; true once the process is gone.
bool StopPid(qint64 pid, int timeoutMs = 10000);

// Writes the whole file at once (a reader never sees half of it); false
// when it cannot be written.
bool WriteFile(const QString& path, const QByteArray& bytes);

// Debian's own Python, with Debian's modules (a python3 on PATH may lack them).
inline const QString kDebianPython = QStringLiteral("/usr/bin/python3");

// A folder for a server's files, removed with the object. It and every
// folder above it can be searched by others, so daemons that drop their
// privileges (nobody, news, postgres) reach their files.
class ServerFolder {
public:
    ServerFolder();
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// A self-signed certificate for "localhost" and 127.0.0.1, made with openssl
// in the folder: cert.pem and key.pem. Empty paths when openssl failed.
struct Certificate {
    QString certificate;
    QString key;
};
Certificate MakeCertificate(const QString& folder);

// A server that stays in the foreground, stopped by its PID when the object
// goes (or by stop()). Its output is kept for a failing test to show.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the program; false when it could not be started.
    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               const QString& workingFolder = {});
    void stop();
    qint64 pid() const;
    bool isRunning() const;
    // Everything it wrote so far, standard output and error merged.
    QString output();

private:
    std::unique_ptr<QProcess> process_;
    QByteArray output_;
};

}  // namespace kestrom::test::servers
