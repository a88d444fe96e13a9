#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace kestrom::test {
namespace {

// The superuser's processes are always dumpable to the superuser; the
// program then runs as this ordinary user.
constexpr uid_t kNobody = 65534;

// The program started in a home of its own, as an ordinary user; it waits
// at its first-run question until it is stopped.
class StartedProgram {
public:
    // A second program may share the first one's home.
    explicit StartedProgram(std::shared_ptr<QTemporaryDir> shared = {})
        : home(shared ? std::move(shared) : std::make_shared<QTemporaryDir>()) {
        const QStringList folders = {home->path(), home->filePath(QStringLiteral("config")),
                                     home->filePath(QStringLiteral("data")),
                                     home->filePath(QStringLiteral("runtime"))};
        for (const QString& folder : folders) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (asRoot) {
                EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
            }
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folders[0]);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folders[1]);
        env.insert(QStringLiteral("XDG_DATA_HOME"), folders[2]);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders[3]);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Never the keyring of the desktop the tests run on.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + folders[3] + QStringLiteral("/no-bus"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folders[0]);
        if (asRoot) {
            process.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0) {
                    ::_exit(127);
                }
            });
        }
        process.start(QStringLiteral(KESTROM_PROGRAM), {});
    }
    ~StartedProgram() {
        process.kill();
        process.waitForFinished(10000);
    }

    // True once the program has got as far as its settings.
    bool waitUntilRunning() {
        const QString settings = home->filePath(QStringLiteral("config/Dunmarsh/Kestrom.conf"));
        const QDeadlineTimer deadline(60000);
        while (!QFileInfo::exists(settings)) {
            if (deadline.hasExpired() || process.state() != QProcess::Running) return false;
            QThread::msleep(20);
        }
        return process.state() == QProcess::Running;
    }

    QString procFile(const char* name) const {
        return QStringLiteral("/proc/%1/%2")
            .arg(process.processId())
            .arg(QString::fromLatin1(name));
    }

    const bool asRoot = ::geteuid() == 0;
    std::shared_ptr<QTemporaryDir> home;
    QProcess process;
};

TEST(StartTest, TheStartedProgramCannotBeDumped) {
    StartedProgram program;
    ASSERT_TRUE(program.process.waitForStarted(10000));
    ASSERT_TRUE(program.waitUntilRunning()) << program.process.readAllStandardError().toStdString();

    QFile limits(program.procFile("limits"));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    QByteArray core;
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size")) core = line.mid(26).simplified();
    }
    EXPECT_EQ(core.toStdString(), "0 0 bytes");

    // The kernel gives the /proc files of a process that may not be dumped
    // to the superuser; the program runs as an ordinary user.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(program.procFile("status")).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
}

// The first program waits at its first-run question; a second start that
// showed a box of its own would wait there too, and not end.
TEST(StartTest, ASecondStartHandsItsTurnToTheRunningProgramAndEnds) {
    StartedProgram first;
    ASSERT_TRUE(first.process.waitForStarted(10000));
    ASSERT_TRUE(first.waitUntilRunning()) << first.process.readAllStandardError().toStdString();
    StartedProgram second(first.home);
    ASSERT_TRUE(second.process.waitForFinished(30000))
        << second.process.readAllStandardError().toStdString();
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

}  // namespace
}  // namespace kestrom::test
