#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "platform/instance_handover.h"
#include "tests/support/event_loop.h"

namespace kestrom {
namespace {

// Another program holding the lock: what it printed once it tried. With a
// door it answers second starts, and prints a line for each.
class Holder {
public:
    enum Door { NoDoor, WithDoor };
    explicit Holder(const QString& folder, Door door = NoDoor) {
        QStringList arguments = {folder};
        if (door == WithDoor) arguments.append(QStringLiteral("door"));
        process.start(QStringLiteral(HOLD_INSTANCE), arguments);
        answer = line();
    }
    ~Holder() {
        ::kill(static_cast<pid_t>(process.processId()), SIGCONT);
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) process.kill();
        process.waitForFinished(5000);
    }
    QByteArray line() {
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        return process.readLine().trimmed();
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

// What a second start hears from the running program, within the time.
bool HandTurn(const QString& folder, int timeoutMs = 1000) {
    InstanceHandover second(folder);
    std::optional<bool> answer;
    QObject::connect(&second, &InstanceHandover::answered,
                     [&](bool cameForward) { answer = cameForward; });
    second.handTurn(timeoutMs);
    test::WaitUntil([&] { return answer.has_value(); }, timeoutMs + 5000);
    return answer.value_or(false);
}

TEST(InstanceHandoverTest, ASecondStartBringsTheRunningProgramForward) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    Holder first(folder, Holder::WithDoor);
    ASSERT_EQ(first.answer, "locked");
    for (int start = 0; start < 2; ++start) {
        EXPECT_TRUE(HandTurn(folder)) << start;
        EXPECT_EQ(first.line(), "raised") << start;
    }
    // Another data folder is another program's.
    EXPECT_FALSE(HandTurn(dir.filePath(QStringLiteral("other")), 100));
}

// A killed program leaves its socket behind; the next one opens anew.
TEST(InstanceHandoverTest, ADeadProgramsSocketDoesNotKeepTheNextFromAnswering) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    {
        Holder dead(folder, Holder::WithDoor);
        ASSERT_EQ(dead.answer, "locked");
        dead.process.kill();
        dead.process.waitForFinished(5000);
    }
    ASSERT_TRUE(QFileInfo::exists(InstanceHandover(folder).socketPath()));
    EXPECT_FALSE(HandTurn(folder, 100));
    Holder next(folder, Holder::WithDoor);
    ASSERT_EQ(next.answer, "locked");
    EXPECT_TRUE(HandTurn(folder));
    EXPECT_EQ(next.line(), "raised");
}

// The second start then says that one is running, as before.
TEST(InstanceHandoverTest, ARunningProgramThatDoesNotAnswerIsGivenUpInTime) {
    const struct {
        const char* what;
        Holder::Door door;
        bool stopped;
    } cases[] = {
        {"hung", Holder::WithDoor, true},
        {"without a door, as an earlier version", Holder::NoDoor, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        Holder first(folder, c.door);
        ASSERT_EQ(first.answer, "locked") << c.what;
        if (c.stopped) ::kill(static_cast<pid_t>(first.process.processId()), SIGSTOP);
        EXPECT_FALSE(HandTurn(folder, 200)) << c.what;
    }
}

}  // namespace
}  // namespace kestrom
