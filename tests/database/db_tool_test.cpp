/*
 * Runs the compact and repair tool on real database files and checks its label, progress bar,
 * timer and message boxes. run() queues a handler with the fake user interface, builds the dialog
 * and shows it modal. The handler looks at the window while it waits and then fires the timer that
 * sets the work going, so the boxes can be checked once run() returns.
 */
#include "database/db_tool.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "tests/database/database_fixture.h"
#include "tests/support/controls.h"
#include "tests/support/fakes.h"

namespace kestrom::database::test {
namespace {

using kestrom::test::FakeUi;
using kestrom::test::Find;
using kestrom::test::Fire;

class DbToolTest : public DatabaseTest {
protected:
    // Shows the tool modal through the fake, drives its timer tick, and
    // returns what the window showed before the tick.
    QString run(int operation) {
        QString label;
        // Queued before the tool is shown, as showModal() below takes its handler from here. label
        // may be captured by reference because showModal() returns before run() does.
        ui_.modals.push_back([&](QDialog& tool) {
            label = Find<QLabel>(tool, QStringLiteral("lblDB"))->text();
            EXPECT_TRUE(Find<QTimer>(tool, QStringLiteral("tmrDB"))->isActive());
            EXPECT_EQ(ui_.lastPointer(&tool), Pointer::Hourglass);
            Fire(tool, QStringLiteral("tmrDB"));
            // The timer must have stopped after one tick, or the operation would be started again.
            EXPECT_FALSE(Find<QTimer>(tool, QStringLiteral("tmrDB"))->isActive());
            progress_ = Find<QProgressBar>(tool, QStringLiteral("pbDB"))->value();
            return tool.result();
        });
        frmDBTool tool(*dbs_, operation, ui_, &main_);
        EXPECT_EQ(tool.windowTitle(), QStringLiteral("Database Tool"));
        ui_.showModal(tool);
        EXPECT_FALSE(tool.isVisible());
        return label;
    }

    QMainWindow main_;
    FakeUi ui_;
    // Stays at -1 until the handler has read the bar, so a handler that was not called cannot pass
    // for a finished 100.
    int progress_ = -1;
};

TEST_F(DbToolTest, CompactAndRepairReportSuccess) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    struct Case {
        int operation;
        const char* label;
        const char* message;
    };
    const Case cases[] = {
        {kCompact, "Compacting Lists Database.  Please wait...",
         "Lists Database compacted successfully"},
        {kRepair, "Repairing Lists Database.  Please wait...",
         "Lists Database repaired successfully"},
    };
    for (const Case& c : cases) {
        // The fake gathers boxes and beeps, so without this the repair would be checked against
        // those of the compaction as well.
        ui_.clear();
        EXPECT_EQ(run(c.operation), QString::fromLatin1(c.label));
        EXPECT_EQ(progress_, 100);
        const auto boxes = ui_.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(boxes[0].title, QStringLiteral("Database Tool"));
        EXPECT_EQ(boxes[0].icon, Icon::Information);
        EXPECT_EQ(ui_.beeps(), 1);
        // The lists file must be open again after the operation, with its address still in it.
        ASSERT_NE(dbs_->ListDb, nullptr);
        EXPECT_EQ(addresses(QStringLiteral("Friends")),
                  QStringList{QStringLiteral("ann@example.com")});
    }
}

TEST_F(DbToolTest, AFileHeldByAnotherProgramShowsTheInUseBox) {
    // The test's own connection has to go first, or the other process could not get the file
    // exclusively.
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    ExclusiveHolder holder(dbs_->listPath());
    ASSERT_TRUE(holder.holding());
    run(kCompact);
    const auto boxes = ui_.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("The database is already in use by another application.\n"
                             "Make sure the database is closed, then try again."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Database Tool"));
    EXPECT_EQ(boxes[0].icon, Icon::Critical);
    EXPECT_EQ(ui_.beeps(), 1);
}

TEST_F(DbToolTest, OtherErrorsShowTheStandardBox) {
    // A copy left beside a missing original may be all there is of it.
    ASSERT_EQ(CloseDatabases(*dbs_), 0);
    QFile::remove(dbs_->mainPath());
    WriteFile(dbs_->mainCopyPath(), "left over");
    run(kCompact);
    const auto boxes = ui_.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3204: ")))
        << boxes[0].text.toStdString();
    // This title sets the box apart from the in-use one, which bears the tool's own title.
    EXPECT_EQ(boxes[0].title, QStringLiteral("DoDbOperation()"));
    EXPECT_EQ(boxes[0].icon, Icon::Critical);
}

TEST_F(DbToolTest, EscapeDoesNotCloseThePendingTool) {
    // Shown without showModal(), so no handler fires the timer and the work is still pending when
    // the key comes. A QDialog closes on Escape by default, so the tool has to hold the key off.
    frmDBTool tool(*dbs_, kCompact, ui_, &main_);
    tool.show();
    QTest::keyClick(&tool, Qt::Key_Escape);
    EXPECT_TRUE(tool.isVisible());
    EXPECT_TRUE(Find<QTimer>(tool, QStringLiteral("tmrDB"))->isActive());
}

}  // namespace
}  // namespace kestrom::database::test
