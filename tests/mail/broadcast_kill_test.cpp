// A broadcast in a process of its own, killed with SIGKILL at random
// moments and resumed from its journal each time: checked against the
// server's own record, nobody is left out and nobody gets the message twice
// but those the journal said were in doubt.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <random>

#include "config/send_limits.h"
#include "database/refused_addresses.h"
#include "platform/clock.h"
#include "tests/mail/resume_fixture.h"

namespace kestrom::mail::test {
namespace {

class BroadcastKillTest : public ResumeFixture {};

TEST_F(BroadcastKillTest, AKilledBroadcastResumesToThoseTheServerDidNotTake) {
    constexpr int kTransactions = 12;
    constexpr int kPer = 5;
    QStringList members = Numbered("member%1@example.net", kTransactions * kPer - 2);
    members.insert(7, QStringLiteral("refuse-seven@example.net"));
    members.insert(31, QStringLiteral("Refuse-Late@example.net"));
    // Each reply to the data comes a little after the server recorded it,
    // so some kills fall between the two.
    setSmtp("FromAddr", QStringLiteral("slow12@example.org"));
    config::SendLimits limits;
    limits.perTransaction = kPer;
    ASSERT_EQ(config::PutSendLimits(*store_, limits), 0);

    std::mt19937 random(20261222);
    SystemClock clock;
    for (int round = 0; round < 20; ++round) {
        const std::string what = "round " + std::to_string(round);
        const QString folder = folder_.filePath(QStringLiteral("round%1").arg(round));
        {
            database::Databases dbs(folder);
            ASSERT_EQ(database::OpenDatabases(dbs), 0);
            kestrom::test::MakeMailList(*dbs.ListDb, QStringLiteral("Members"), members);
            database::SetProperties(dbs, fakes_.ui, fakes_.clock, QStringLiteral("Members"));
            database::CloseDatabases(dbs);
        }
        server_->clear();
        const int afterHanding = std::uniform_int_distribution<int>(1, kTransactions)(random);
        const int delayMs = std::uniform_int_distribution<int>(0, 25)(random);
        QProcess driver;
        driver.start(QStringLiteral(BROADCAST_DRIVER),
                     {folder, store_->path(), QStringLiteral("Members")});
        ASSERT_TRUE(driver.waitForStarted()) << what;
        QByteArray said;
        ASSERT_TRUE(WaitUntil([&] {
            said += driver.readAllStandardOutput();
            return said.count("handing") >= afterHanding || said.contains("end") ||
                   driver.state() == QProcess::NotRunning;
        })) << what;
        kestrom::test::RunEventsFor(delayMs);
        ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
        driver.waitForFinished();

        database::Databases dbs(folder);
        ASSERT_EQ(database::OpenDatabases(dbs), 0) << what;
        const std::vector<JournalEntry> left = UnfinishedBroadcasts(dbs);
        QStringList inDoubt;
        const bool inDoubtToo = round % 2 == 0;
        if (!left.empty()) {
            ASSERT_EQ(left.size(), 1u) << what;
            const JournalEntry& e = left.front();
            EXPECT_EQ(e.problem, 0) << what;
            EXPECT_EQ(e.counts.total, members.size()) << what;
            EXPECT_LE(e.counts.inDoubt, kPer) << what;
            inDoubt = JournalAddresses(dbs, e.id, RecipientState::InFlight);
            auto run = makeRun(dbs, clock);
            const BroadcastOutcome o = toEnd([&] { run->resume(resumeOf(e.id, inDoubtToo)); });
            // Nobody left but those in doubt, left out: nothing to send.
            EXPECT_TRUE(o.send.end == SendEnd::Sent || o.send.end == SendEnd::Empty)
                << what << o.send.description.toStdString();
            EXPECT_EQ(o.journalId, 0) << what;
        }
        EXPECT_TRUE(UnfinishedBroadcasts(dbs).empty()) << what;

        // The server's own record, address by address.
        const QHash<QString, int> taken = takenCounts();
        for (const QString& a : members) {
            const QString key = a.toLower();
            const int n = taken.value(key);
            if (key.startsWith(u"refuse")) {
                EXPECT_EQ(n, 0) << what << ' ' << a.toStdString();
            } else if (inDoubt.contains(a)) {
                // Sent again only when asked; then perhaps twice.
                EXPECT_TRUE(inDoubtToo ? n == 1 || n == 2 : n <= 1)
                    << what << ' ' << a.toStdString() << ' ' << n;
            } else {
                EXPECT_EQ(n, 1) << what << ' ' << a.toStdString();
            }
        }
        QStringList marked;
        {
            auto rows = dbs.ListDb->openQuery(
                QStringLiteral("SELECT email_address FROM Members WHERE email_sent = -1"),
                database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
            for (; !rows->isEOF(); rows->moveNext())
                marked << rows->field(QStringLiteral("email_address")).toString();
        }
        for (const QString& a : members) {
            if (taken.value(a.toLower()) > 0 && !inDoubt.contains(a)) {
                EXPECT_TRUE(marked.contains(a)) << what << ' ' << a.toStdString();
            }
        }
        // Refused for good and kept, unless left in doubt and not sent again.
        QStringList expectRefused;
        for (const QString& a : members) {
            if (a.startsWith(u"refuse", Qt::CaseInsensitive) &&
                (inDoubtToo || !inDoubt.contains(a)))
                expectRefused << a;
        }
        QStringList refused;
        for (const database::RefusedAddress& r : database::ListRefused(dbs)) refused << r.address;
        expectRefused.sort(Qt::CaseInsensitive);
        EXPECT_EQ(refused, expectRefused) << what;
        database::CloseDatabases(dbs);
    }
}

}  // namespace
}  // namespace kestrom::mail::test
