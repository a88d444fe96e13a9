#pragma once

// A full device for the tests of what an export does when its writes fail.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <csignal>
#include <memory>

namespace kestrom::exports::test {

// While it lives, no file of the process may grow past the size; writes
// beyond it fail as on a full device.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit saved_{};
};

// A folder on a device that holds the bytes, and with nodes set only so
// many files: a tmpfs of its own, mounted where this test process may mount
// one (in a mount namespace of its own thread, so nothing outlives it).
// Where it may not, the test runs again in a child process, and there the
// folder is a plain one whose writes fail past the size while limitWrites()
// holds a file-size limit.
class SmallDevice {
public:
    SmallDevice(const QString& folder, qint64 bytes, int nodes = 0)
        : folder_(folder), bytes_(bytes) {
        EXPECT_TRUE(QDir().mkpath(folder));
        if (isChild() || !PrivateMounts()) return;
        QByteArray options = "mode=0777,size=" + QByteArray::number(bytes);
        if (nodes > 0) options += ",nr_inodes=" + QByteArray::number(nodes);
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                           MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallDevice() {
        if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallDevice(const SmallDevice&) = delete;
    SmallDevice& operator=(const SmallDevice&) = delete;

    const QString& folder() const { return folder_; }
    bool mounted() const { return mounted_; }

    // True when the device could not be had here: the test has run in a
    // child process instead, and its result is this test's.
    bool ranInChild() const {
        if (mounted_ || isChild()) return false;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KESTROM_SMALL_DEVICE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2")
                         .arg(QString::fromLatin1(test->test_suite_name()),
                              QString::fromLatin1(test->name()))});
        EXPECT_TRUE(child.waitForFinished(300000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return true;
    }

    // Around the writes that fill the device.
    std::unique_ptr<FileSizeLimit> limitWrites() const {
        if (mounted_) return nullptr;
        return std::make_unique<FileSizeLimit>(static_cast<rlim_t>(bytes_));
    }
    // The system's words for a write to the full device.
    QString fullText() const {
        return mounted_ ? QStringLiteral("No space left on device")
                        : QStringLiteral("File too large");
    }

private:
    static bool isChild() { return qEnvironmentVariableIsSet("KESTROM_SMALL_DEVICE_CHILD"); }
    static bool PrivateMounts() {
        static const bool ok = ::unshare(CLONE_NEWNS) == 0 &&
                               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return ok;
    }

    QString folder_;
    qint64 bytes_;
    bool mounted_ = false;
};

}  // namespace kestrom::exports::test
