#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <optional>

namespace kestrom {
namespace {

// Another program holding the lock: what it printed once it tried.
class Holder {
public:
    explicit Holder(const QString& folder) {
        process.start(QStringLiteral(HOLD_INSTANCE), {folder});
        while (process.waitForReadyRead(10000)) {
            answer += process.readAllStandardOutput();
            if (answer.contains('\n')) break;
        }
        answer = answer.trimmed();
    }
    ~Holder() {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    QByteArray answer;
};

TEST(InstanceLockTest, OneProgramAtATimeAndADeadHolderIsTakenOver) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    {
        Holder first(folder);
        ASSERT_EQ(first.answer, "locked");
        InstanceLock second(folder);
        EXPECT_FALSE(second.acquire());
        EXPECT_FALSE(second.held());

        first.process.kill();  // dies without removing its lock
        first.process.waitForFinished(5000);
        EXPECT_TRUE(second.acquire());
        EXPECT_TRUE(second.held());

        Holder third(folder);
        EXPECT_EQ(third.answer, "busy");
    }
    // Released when its holder ends normally.
    std::optional<InstanceLock> mine(std::in_place, folder);
    ASSERT_TRUE(mine->acquire());
    mine.reset();
    Holder after(folder);
    EXPECT_EQ(after.answer, "locked");
}

}  // namespace
}  // namespace kestrom
