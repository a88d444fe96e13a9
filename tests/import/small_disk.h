#pragma once

// A full disk on demand: a small tmpfs mounted over a folder in a mount
// namespace of the calling thread alone, so nothing else on the machine
// sees it. Where the machine allows no mount, a test reruns itself in a
// child process whose files may not grow past a size (RLIMIT_FSIZE).

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <chrono>
#include <memory>

#include "database/workspace.h"

namespace kestrom::import::test {

class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes) : folder_(folder) {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mounted_ = unshare(CLONE_NEWNS) == 0 &&
                   mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

// Set in the child process: the size its files may not grow past.
inline constexpr const char* kFileSizeLimit = "KESTROM_TEST_FILE_SIZE_LIMIT";

inline bool InFileSizeChild() { return qEnvironmentVariableIsSet(kFileSizeLimit); }

// In the child: from now on no file grows past the limit; a write that
// would fails instead of ending the process.
inline void LimitFileSizes() {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t bytes = qEnvironmentVariableIntValue(kFileSizeLimit);
    const rlimit limit{bytes, bytes};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// Runs the current test again in a child process with the limit; true when
// it passed there.
inline bool PassesWithFileSizeLimit(qint64 bytes) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFileSizeLimit), QString::number(bytes));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromLatin1(info->test_suite_name()),
                          QString::fromLatin1(info->name()))});
    return child.waitForFinished(120000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

// The small disk of one case over the folder, kept in `disk`: false where
// the machine allows no mount, once the test has run again in a child
// process whose files may not grow past the size.
inline bool SmallDiskOrChild(const QString& folder, qint64 bytes,
                             std::unique_ptr<SmallDisk>& disk) {
    if (InFileSizeChild()) return true;
    disk = std::make_unique<SmallDisk>(folder, bytes);
    if (disk->mounted()) return true;
    EXPECT_TRUE(PassesWithFileSizeLimit(bytes));
    return false;
}

// From now on each write of a batch of the workspace commits it, as if a
// second had passed since the last.
inline void CommitEveryWrite(database::Workspace& workspace) {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    workspace.setTimeSource([now] { return *now += std::chrono::seconds(1); });
}

}  // namespace kestrom::import::test
