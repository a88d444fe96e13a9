// Broadcasts that survive, as a user meets them in the main window: the
// relay's limits kept across a quit and a new start, the resume offered at
// start and in the File menu, and the refused addresses in the List Manager.
#include <QCheckBox>
#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "config/send_limits.h"
#include "database/list_database.h"
#include "database/refused_addresses.h"
#include "tests/shell/commands_fixture.h"
#include "tests/support/controls.h"
#include "tests/support/event_loop.h"

namespace kestrom::shell::test {
namespace {

using kestrom::test::Find;
using kestrom::test::WaitUntil;

// What the server had taken whenever the broadcast waited, at the fake time.
struct Taken {
    QDateTime at;
    // A running total, not the amount since the previous wait; mostInAnHour() takes the
    // differences.
    int count;
};

// Runs broadcasts against the fake clock: the clock is moved and the pace timer fired by hand, so
// hours of waiting need not pass in real time. The samples in taken_ live as long as the fixture
// and so span a quit and a new start within one test.
class SurviveTest : public CommandsTest {
protected:
    QDateTime now() const { return QDateTime(fakes_.clock.date, fakes_.clock.time); }
    // Goes through QDateTime so that a step past midnight moves the date as well: 23:58 plus 300
    // seconds becomes 00:03 on the next day.
    void advance(qint64 seconds) {
        const QDateTime t = now().addSecs(seconds);
        fakes_.clock.date = t.date();
        fakes_.clock.time = t.time();
    }
    int received() const {
        int n = 0;
        // One transaction can carry several recipients, so these are added up and not the
        // transactions.
        for (const auto& t : server_->transactions()) n += static_cast<int>(t.recipients.size());
        return n;
    }
    bool waiting() const {
        // Looked up afresh at each call; no timer found counts as not waiting.
        auto* timer = broadcast_->findChild<QTimer*>(QStringLiteral("tmrPace"));
        return timer != nullptr && timer->isActive();
    }
    // Lets the broadcast run through its waits, the clock moving on by the
    // step at each, until it ends or, at a wait, stop() holds. False when
    // neither came.
    bool runThroughWaits(const std::function<bool()>& stop, qint64 step = 300) {
        for (int i = 0; i < 1000; ++i) {
            if (!WaitUntil([&] { return !broadcast_->IsBusy() || waiting(); }, 30000)) return false;
            if (!broadcast_->IsBusy()) return true;
            // Sampled before the clock moves, so that the count is paired with the time at which
            // the mail went out.
            taken_.push_back({now(), received()});
            if (stop()) return true;
            // The clock moves before the timer fires, so the broadcast finds the new time when it
            // wakes.
            advance(step);
            kestrom::test::Fire(*broadcast_, QStringLiteral("tmrPace"));
        }
        return false;
    }
    // The most the server took within any hour.
    int mostInAnHour() const {
        std::vector<Taken> all = taken_;
        // One more sample for what was sent after the last wait, which runThroughWaits() does not
        // log.
        all.push_back({now(), received()});
        int most = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            // What went out at all[i] is what came since the wait before.
            int inHour = 0;
            for (size_t k = 0; k <= i; ++k) {
                const int sent = all[k].count - (k == 0 ? 0 : all[k - 1].count);
                // With counts of 499 at 10:00 and 998 at 11:00, 499 went out each time. Seen from
                // 11:00 the first batch is exactly 3600 seconds old and no longer counts, so the
                // result is 499; had the second come at 10:59, it would be 998.
                if (all[k].at.secsTo(all[i].at) < 3600) inHour += sent;
            }
            most = std::max(most, inHour);
        }
        return most;
    }
    // Needs an open window and lists that already exist. The answer to the name dialog is queued
    // before the save command that brings the dialog up, and sending comes last.
    void startBroadcast(const QStringList& lists) {
        addRecipients(lists);
        type(body(), QStringLiteral("Dear members"));
        // A saved message: no question about changes at the quit.
        answerNameDialog(QStringLiteral("Club news"));
        trigger("mnuFile(3)");
        trigger("mnuFile(6)");
    }

    std::vector<Taken> taken_;
};

// "500 an hour" for the relay, a broadcast to 2,000 addresses, the program
// quit halfway and started again: the resume is offered at start, and the
// server's record shows every address once, never more than 500 in an
// hour; those refused are listed in the List Manager.
TEST_F(SurviveTest, ABroadcastQuitHalfwayIsResumedAtTheNextStartWithinTheLimits) {
    config::SendLimits limits;
    limits.perHour = 500;
    ASSERT_EQ(config::PutSendLimits(state_->store, limits), 0);
    QStringList members;
    // The remainder 5 falls on 5, 705 and 1405, so three of the 2,000 addresses are to be refused,
    // the third of them beyond the point where the first run is stopped.
    for (int i = 0; i < 2000; ++i) {
        members << (i % 700 == 5 ? QStringLiteral("refuse-%1@example.net")
                                 : QStringLiteral("member%1@example.net"))
                       .arg(i);
    }
    makeList(QStringLiteral("Members"), members);
    openWired();
    EXPECT_FALSE(action("mnuFile(9)")->isEnabled());
    startBroadcast({QStringLiteral("Members")});
    ASSERT_TRUE(broadcast_->IsBusy());
    EXPECT_FALSE(action("mnuFile(9)")->isEnabled());
    // Each of the first two batches of 500 holds one refused address, so the server has 499 and
    // then 998; the second batch is the first to pass 900.
    ASSERT_TRUE(runThroughWaits([&] { return received() >= 900; }));
    ASSERT_TRUE(broadcast_->IsBusy());
    const int before = received();

    fakes_.ui.clear();
    // The Yes has to be in place before the quit command, which asks while a broadcast is running.
    fakes_.ui.answers = {Answer::Yes};
    trigger("mnuFile(8)");
    EXPECT_FALSE(main_->isVisible());
    EXPECT_FALSE(broadcast_->IsBusy());
    // Quitting sends nothing further, so the count taken at the wait still holds for the resume
    // window below.
    EXPECT_EQ(received(), before);

    // Queued before reopen(), because the resume window comes up during the start.
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.objectName(), QStringLiteral("frmResume"));
        EXPECT_EQ(Find<QLabel>(dialog, QStringLiteral("lblCounts"))->text(),
                  QStringLiteral("Accepted: %1\nRefused for good: 2\nRefused for now (tried "
                                 "again): 0\nLeft to send: %2\nIn doubt: 0")
                      .arg(QLocale().toString(before), QLocale().toString(2000 - 2 - before)));
        // The first 1,000 addresses were tried and numbers 5 and 705 refused: 998 accepted, 2
        // refused, 1,000 left.
        EXPECT_EQ(before, 998);
        // With nothing in doubt there is nothing to decide, so the box is hidden within the
        // dialog.
        EXPECT_FALSE(Find<QCheckBox>(dialog, QStringLiteral("chkInDoubt"))->isVisibleTo(&dialog));
        kestrom::test::Click(dialog, QStringLiteral("cmdResume(0)"));
        return dialog.result();
    });
    reopen();
    ASSERT_TRUE(WaitUntil([&] { return broadcast_->IsBusy(); }));
    EXPECT_EQ(modalsShown_, QStringList{QStringLiteral("frmResume")});
    // This stop() never holds, so true here can only mean that the broadcast ended.
    ASSERT_TRUE(runThroughWaits([] { return false; }));
    ASSERT_TRUE(waitForBroadcastEnd());

    QHash<QString, int> taken;
    for (const auto& t : server_->transactions()) {
        for (const QString& a : t.recipients) ++taken[a];
    }
    QStringList accepted = members;
    accepted.removeIf([](const QString& a) { return a.startsWith(u"refuse-"); });
    // Equal sizes together with a count of 1 for each accepted address rule out a repeat after the
    // restart, a missed address and a delivery to a refused one.
    EXPECT_EQ(taken.size(), accepted.size());
    for (const QString& a : accepted) EXPECT_EQ(taken.value(a), 1) << a.toStdString();
    EXPECT_LE(mostInAnHour(), 500);
    // The comparison includes the order: the remaining members stand as the list was made, without
    // the three refused.
    EXPECT_EQ(addresses(QStringLiteral("Members"), true), accepted);
    EXPECT_FALSE(action("mnuFile(9)")->isEnabled());

    showPage(2);
    QStringList listed;
    // The handler fills listed while the click below runs the dialog, so the list is compared only
    // after that click.
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        auto* list = Find<QTreeWidget>(dialog, QStringLiteral("lvRefused"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            listed << list->topLevelItem(i)->text(0);
            EXPECT_TRUE(list->topLevelItem(i)->text(1).startsWith(u"550")) << i;
        }
        return dialog.result();
    });
    click(QStringLiteral("cmdRefusedAddresses"));
    // The order is that of text and not of numbers: 1405 comes before 5, and 5 before 705.
    EXPECT_EQ(listed, QStringList({QStringLiteral("refuse-1405@example.net"),
                                   QStringLiteral("refuse-5@example.net"),
                                   QStringLiteral("refuse-705@example.net")}));
}

// File, "Resume broadcast..." is there while the journal holds a broadcast
// that did not end; Cancel in its window leaves it there.
TEST_F(SurviveTest, TheResumeCommandFollowsTheJournal) {
    config::SendLimits limits;
    // One a minute with two recipients forces a wait after the first address, so the second is
    // still unsent when the broadcast is cancelled.
    limits.perMinute = 1;
    ASSERT_EQ(config::PutSendLimits(state_->store, limits), 0);
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net")});
    openWired();
    startBroadcast({QStringLiteral("Friends")});
    ASSERT_TRUE(runThroughWaits([] { return true; }));
    ASSERT_NE(progressWindow(), nullptr);
    kestrom::test::Click(*progressWindow(), QStringLiteral("cmdCancel"));
    ASSERT_TRUE(waitForBroadcastEnd());
    EXPECT_TRUE(action("mnuFile(9)")->isEnabled());
    const auto file = main_->findChild<QMenu*>(QStringLiteral("mnuFile"))->actions();
    // indexOf() gives -1 for a missing action, and 0 would leave no entry before it; either must
    // stop the test before the next line indexes the list.
    ASSERT_GE(file.indexOf(action("mnuFile(9)")), 1);
    EXPECT_EQ(file[file.indexOf(action("mnuFile(9)")) - 1], action("mnuFile(6)"));
    EXPECT_EQ(action("mnuFile(9)")->text(), QStringLiteral("&Resume broadcast\u2026"));

    fakes_.ui.modals.push_back([](QDialog& dialog) {
        dialog.show();
        kestrom::test::Click(dialog, QStringLiteral("cmdResume(2)"));
        return dialog.result();
    });
    trigger("mnuFile(9)");
    EXPECT_EQ(modalsShown_.last(), QStringLiteral("frmResume"));
    // Leaving the window by cmdResume(2) neither starts sending nor settles the broadcast in the
    // journal.
    EXPECT_FALSE(broadcast_->IsBusy());
    EXPECT_TRUE(action("mnuFile(9)")->isEnabled());

    // This Yes confirms cmdResume(1), which gives the broadcast up: the command is disabled
    // afterwards, and the server's count stays at the one address sent before the cancel.
    fakes_.ui.answers = {Answer::Yes};
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        dialog.show();
        kestrom::test::Click(dialog, QStringLiteral("cmdResume(1)"));
        return dialog.result();
    });
    trigger("mnuFile(9)");
    EXPECT_FALSE(action("mnuFile(9)")->isEnabled());
    EXPECT_EQ(received(), 1);
}

// The refused addresses window acts on the selection, all of it at first,
// each command in one step; a list in use keeps its addresses.
TEST_F(SurviveTest, TheRefusedAddressesWindowActsOnTheSelectionInOneStep) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.net"), QStringLiteral("Gone@Example.net"),
              QStringLiteral("bob@example.net")});
    makeList(QStringLiteral("Clients"),
             {QStringLiteral("gone@example.net"), QStringLiteral("lost@example.net")});
    database::RecordRefusal(state_->dbs, {QStringLiteral("gone@example.net"), 550,
                                          QStringLiteral("550 5.1.1 no such user"),
                                          QDate(2026, 12, 1), QStringLiteral("Friends")});
    database::RecordRefusal(state_->dbs, {QStringLiteral("lost@example.net"), 553,
                                          QStringLiteral("553 mailbox name not allowed"),
                                          QDate(2026, 12, 2), QStringLiteral("Clients")});
    openWired();
    showPage(2);
    // Taken in the order the boxes appear: No to the first delete, Yes to the second and Ok to the
    // notice that a list is in use, then Yes to the third. The other commands show no box and use
    // up no answer.
    fakes_.ui.answers = {Answer::No, Answer::Yes, Answer::Ok, Answer::Yes};
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Refused Addresses"));
        auto* list = Find<QTreeWidget>(dialog, QStringLiteral("lvRefused"));
        auto* status = Find<QLabel>(dialog, QStringLiteral("lblRefused"));
        EXPECT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("550 5.1.1 no such user"));
        EXPECT_EQ(list->topLevelItem(1)->text(2),
                  QLocale().toString(QDate(2026, 12, 2), QLocale::ShortFormat));
        EXPECT_EQ(status->text(), QStringLiteral("2 addresses refused for good; 2 selected."));

        kestrom::test::Click(dialog, QStringLiteral("cmdRefused(1)"));
        EXPECT_EQ(status->text(),
                  QStringLiteral("The 2 addresses were stored as remove requests."));

        // No keeps the lists; while a list is imported nothing is deleted.
        kestrom::test::Click(dialog, QStringLiteral("cmdRefused(0)"));
        EXPECT_EQ(addresses(QStringLiteral("Clients")).size(), 2);
        // The hold spans the second delete only; it is released before the third, which then goes
        // through.
        database::HoldList(state_->dbs, QStringLiteral("Clients"), database::ListUse::Import);
        kestrom::test::Click(dialog, QStringLiteral("cmdRefused(0)"));
        database::ReleaseList(state_->dbs, QStringLiteral("Clients"), database::ListUse::Import);
        EXPECT_EQ(addresses(QStringLiteral("Clients")).size(), 2);
        kestrom::test::Click(dialog, QStringLiteral("cmdRefused(0)"));
        EXPECT_EQ(status->text(),
                  QStringLiteral("The 2 addresses were deleted from every Mail List."));

        // Only the one clicked is cleared.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(1)).center());
        EXPECT_EQ(status->text(), QStringLiteral("2 addresses refused for good; 1 selected."));
        kestrom::test::Click(dialog, QStringLiteral("cmdRefused(2)"));
        EXPECT_EQ(list->topLevelItemCount(), 1);
        kestrom::test::Click(dialog, QStringLiteral("cmdRefused(3)"));
        return dialog.result();
    });
    click(QStringLiteral("cmdRefusedAddresses"));
    EXPECT_EQ(modalsShown_, QStringList{QStringLiteral("frmRefused")});
    const auto boxes = fakes_.ui.boxes();
    // Three delete questions and one notice make four; the indexes below rely on that number.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Delete the 2 selected addresses from every Mail "
                                            "List? They stay refused."));
    EXPECT_EQ(boxes[2].text, QStringLiteral("A Mail List is being imported or sent to.\nWait "
                                            "until it has ended, then try again."));
    EXPECT_EQ(addresses(QStringLiteral("Friends")),
              QStringList({QStringLiteral("ann@example.net"), QStringLiteral("bob@example.net")}));
    EXPECT_TRUE(addresses(QStringLiteral("Clients")).isEmpty());
    // The requests stored by cmdRefused(1) outlast the later deletion from the lists.
    EXPECT_EQ(removeRequests(), QStringList({QStringLiteral("gone@example.net"),
                                             QStringLiteral("lost@example.net")}));
    QStringList refused;
    for (const auto& r : database::ListRefused(state_->dbs)) refused << r.address;
    // Deleting from the lists left both refusals on record; only clearing the selected row removed
    // one.
    EXPECT_EQ(refused, QStringList{QStringLiteral("gone@example.net")});
}

}  // namespace
}  // namespace kestrom::shell::test
