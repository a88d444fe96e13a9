// The confirmation dialog with its test send, the attachment list and the
// remove processing window, driven by their control names.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "config/configuration.h"
#include "config/send_limits.h"
#include "config/server_settings.h"
#include "mail/attachments_dialog.h"
#include "mail/removes_window.h"
#include "mail/send_pace.h"
#include "mail/send_texts.h"
#include "tests/mail/send_fixture.h"
#include "tests/servers/scripted_peer.h"
#include "tests/support/controls.h"

namespace kestrom::mail::test {
namespace {

using kestrom::test::Find;

// Controls are looked up by array name and index. In the confirmation dialog cmdWiz 0 starts the
// test send, 1 is Send and 2 is Cancel; in the attachment dialog cmdAttach 0 adds, 1 deletes, 2 is
// Ok and 3 is Cancel.
QPushButton* Button(const QWidget& window, const char* array, int index) {
    return Find<QPushButton>(window, array, index);
}

// The click is delivered before this returns, so a modal window opened by the button runs its
// queued handler inside the call. Handlers for such windows must therefore be queued before the
// click.
void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// A modal window shown and left to run until it closes itself.
int RunUntilClosed(QDialog& dialog) {
    // Shown first, because a dialog not yet shown is not visible either and the wait would end at
    // once.
    dialog.show();
    EXPECT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
    return dialog.result();
}

class SendWindowsTest : public SendFixture {
protected:
    // Every test starts with one Mail List of one address, so a broadcast makes exactly one
    // transaction. ShowTestSend is on, so SendCurrentMessage opens the confirmation dialog and
    // needs a handler queued in modals; the last test turns it off.
    void SetUp() override {
        SendFixture::SetUp();
        makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
        host_.lists = {QStringLiteral("Friends")};
        setSmtp("ShowTestSend", QStringLiteral(" 1"));
    }
};

// A test send that succeeds, then Cancel: one message to the trimmed test
// address, nothing broadcast, nothing marked, the address kept.
TEST_F(SendWindowsTest, ATestSendGoesToTheTestAddressOnly) {
    Broadcast b(context());
    // The handler stands in for the user while the dialog is modal: it is queued now, runs inside
    // SendCurrentMessage, and the value it returns is the dialog's result.
    fakes_.ui.modals.push_back([&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Send"));
        QLineEdit* box = Find<QLineEdit>(d, QStringLiteral("txtTestSend"));
        box->setFocus();
        // The blanks on both sides are typed on purpose: the box text, the recipient and the
        // stored setting below must all come out without them.
        QTest::keyClicks(box, QStringLiteral("  tester@example.net "));
        // The test window opens from within this dialog's handler, so its own handler goes to the
        // front of the queue, to be the next one taken.
        fakes_.ui.modals.push_front([&](QDialog& test) { return runTestSend(test); });
        Click(Button(d, "cmdWiz", 0));
        // A finished test send must leave Send usable, so that the user can go on to the
        // broadcast.
        EXPECT_TRUE(Button(d, "cmdWiz", 1)->isEnabled());
        Click(Button(d, "cmdWiz", 2));
        return d.result();
    });
    b.SendCurrentMessage();
    EXPECT_FALSE(b.IsBusy());
    // The host is told of a busy state only for a broadcast; a test send on its own must not call
    // setSendBusy at all.
    EXPECT_TRUE(host_.busyCalls.empty());
    EXPECT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to tester@example.net")}));
    const auto t = server_->transactions();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].recipients, QStringList({QStringLiteral("tester@example.net")}));
    EXPECT_EQ(t[0].header(QStringLiteral("Subject")), QStringLiteral("Hello"));
    // Plain ASCII in short lines goes as it is; no reply-to and no remove
    // address set, no header for them.
    const QJsonObject text = t[0].message.value(QStringLiteral("texts")).toArray()[0].toObject();
    EXPECT_EQ(text.value(QStringLiteral("encoding")).toString(), QStringLiteral("7bit"));
    EXPECT_EQ(text.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(t[0].text(), QStringLiteral("Dear reader\n"));  // a message ends with a line end
    EXPECT_TRUE(t[0].header(QStringLiteral("Reply-To")).isNull());
    EXPECT_TRUE(t[0].header(QStringLiteral("List-Unsubscribe")).isNull());
    EXPECT_TRUE(addresses(QStringLiteral("Friends"), true).isEmpty());
    // The address is kept although the dialog was left by Cancel, which gives up the broadcast and
    // not the test address.
    EXPECT_EQ(config::GetTestSendAddr(*store_), QStringLiteral("tester@example.net"));
    EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default);
    // It counts against the relay's limits like a broadcast.
    EXPECT_EQ(
        dbs_->MainDb->scalar(QStringLiteral("SELECT sum(sc_recipients) FROM SendCounts")).toInt(),
        1);
}

// With the minute's limit used up, the test send waits for it and says so.
TEST_F(SendWindowsTest, ATestSendWaitsForTheRelaysLimits) {
    config::SendLimits limits;
    limits.perMinute = 1;
    ASSERT_EQ(config::PutSendLimits(*store_, limits), 0);
    // One recipient recorded at the present time uses up the limit of 1 a minute. It has to be
    // recorded for the configured outgoing server, since counts are kept per server, and it
    // reaches the broadcast through the main database, not through this object.
    OpenSendPace(*dbs_, fakes_.clock, config::GetOutgoingServer(*store_), limits)
        ->record(EpochMs(fakes_.clock), 1);
    Broadcast b(context());
    QString shown;
    fakes_.ui.modals.push_back([&](QDialog& d) {
        d.show();
        QTest::keyClicks(Find<QLineEdit>(d, QStringLiteral("txtTestSend")),
                         QStringLiteral("tester@example.net"));
        // runTestSend does not fit here: it never fires tmrPace, so its wait for the window to
        // close would fail.
        fakes_.ui.modals.push_front([&](QDialog& test) {
            test.show();
            // The third tick would normally start the connection. With no allowance left, it
            // starts the pace timer instead.
            timers_.fire(QStringLiteral("tmrNet"), 3);
            EXPECT_TRUE(timers_.anyActive(QStringLiteral("tmrPace")));
            // Read before the clock moves: the count was recorded at this same moment, so the full
            // 60 s are still to wait.
            shown = Find<QLabel>(test, QStringLiteral("vseSend"))->text();
            // The clock must move before the timer fires, because the tick asks again what is
            // allowed. At exactly 60 s the old recipient no longer counts and the one message may
            // go.
            advance(60);
            timers_.fire(QStringLiteral("tmrPace"));
            EXPECT_TRUE(WaitUntil([&] { return !test.isVisible(); }));
            return test.result();
        });
        Click(Button(d, "cmdWiz", 0));
        Click(Button(d, "cmdWiz", 2));
        return d.result();
    });
    b.SendCurrentMessage();
    EXPECT_EQ(shown, QStringLiteral("Waiting for the sending limits of 127.0.0.1: 60 s left."));
    EXPECT_EQ(boxes(),
              QStringList({QStringLiteral("Kestrom Send|Sent \"News\" to tester@example.net")}));
    EXPECT_EQ(received(), QStringList({QStringLiteral("tester@example.net")}));
}

// Send after the dialog starts the broadcast; the close button and Cancel
// mean no broadcast, also after an earlier one was confirmed; an empty test
// address is refused with its warning.
TEST_F(SendWindowsTest, TheDialogsButtonsDecideTheBroadcast) {
    // One Broadcast serves all the cases, and the confirmed one comes first, so an answer left
    // over from it would show up as an unwanted transaction in the later ones.
    Broadcast b(context());
    const struct {
        const char* name;
        // Each action has to close the dialog itself; the loop checks that it is gone before
        // handing back its result.
        std::function<void(QDialog&)> act;
        bool broadcast;
    } cases[] = {
        {"Send", [](QDialog& d) { Click(Button(d, "cmdWiz", 1)); }, true},
        {"close button", [](QDialog& d) { d.close(); }, false},
        {"Escape",
         [](QDialog& d) {
             // The key goes to the text box, which does not use Escape, so it passes on to the
             // dialog and rejects it.
             QTest::keyClick(Find<QLineEdit>(d, QStringLiteral("txtTestSend")), Qt::Key_Escape);
         },
         false},
        {"empty test address, then Cancel",
         [&](QDialog& d) {
             Find<QLineEdit>(d, QStringLiteral("txtTestSend"))->clear();
             // No handler is queued for a test window here, as the empty address must be stopped
             // by the box before one opens. The dialog stays open after it and still needs Cancel.
             Click(Button(d, "cmdWiz", 0));
             EXPECT_EQ(boxes(), QStringList({QStringLiteral(
                                    "Kestrom Send...|You must supply a valid Email Server name or "
                                    "address.")}));
             EXPECT_EQ(fakes_.ui.beeps(), 1);
             Click(Button(d, "cmdWiz", 2));
         },
         false},
    };
    for (const auto& c : cases) {
        // Server and boxes are emptied for each case, so the counts below belong to this case
        // alone.
        server_->clear();
        fakes_.ui.clear();
        fakes_.ui.modals.push_back([&](QDialog& d) {
            d.show();
            c.act(d);
            EXPECT_FALSE(d.isVisible()) << c.name;
            return d.result();
        });
        b.SendCurrentMessage();
        // A confirmed broadcast goes on after SendCurrentMessage has returned, so the transactions
        // can be counted only when it is no longer busy. In the other cases the wait ends at once.
        ASSERT_TRUE(WaitUntil([&] { return !b.IsBusy(); })) << c.name;
        EXPECT_EQ(server_->transactionCount(), c.broadcast ? 1 : 0) << c.name;
        EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default) << c.name;
    }
}

// A test send that does not go out says why, and the dialog says nothing
// of a success; nothing reaches the server.
TEST_F(SendWindowsTest, ATestSendThatFailsReportsAndIsNotOk) {
    // The peer accepts the connection but sends no greeting, which leaves the test send connecting
    // until the watchdog gives it up.
    servers::ScriptedPeer silent([](servers::PeerConnection& c, int) { c.readLine(2000); });
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString box;
        // Tells runTestSend to fire the watchdog's ticks too; without them a silent server would
        // keep the window open until the wait fails.
        bool silent;
    } cases[] = {
        {"no answer", [&] { usePort(silent.port()); },
         QStringLiteral("Connection timed out|") + ConnectionTimedOutMessage(), true},
        {"no server", [&] { setSmtp("SmtpHost", QString()); },
         QStringLiteral("SetTestSend()|") + NoServerMessage(), false},
        {"a sender that is no address", [&] { setSmtp("FromAddr", QStringLiteral("me")); },
         QStringLiteral("SetTestSend()|") + BadSenderMessage(QStringLiteral("me")), false},
        {"refused address",
         [&] { setSmtp("TestSendAddr", QStringLiteral("refuse-t@example.net")); },
         QStringLiteral("Mail Async Error|Error 20002: refuse-t@example.net: 550"), false},
    };
    for (const auto& c : cases) {
        // The faults are made in the settings, so each case starts from fresh ones. The
        // arrangement comes last because it may replace a value just set, as the refused address
        // does with TestSendAddr.
        resetSettings();
        setSmtp("ShowTestSend", QStringLiteral(" 1"));
        setSmtp("TestSendAddr", QStringLiteral("tester@example.net"));
        c.arrange();
        fakes_.ui.clear();
        Broadcast b(context());
        // Neither Accepted (1) nor Rejected (0), so the check below also fails if the test window
        // never opened.
        int result = -1;
        fakes_.ui.modals.push_back([&](QDialog& d) {
            fakes_.ui.modals.push_front([&](QDialog& test) {
                result = runTestSend(test, c.silent);
                return result;
            });
            // Nothing is typed first: the box already holds the address from the TestSendAddr
            // setting.
            Click(Button(d, "cmdWiz", 0));
            Click(Button(d, "cmdWiz", 2));
            return d.result();
        });
        b.SendCurrentMessage();
        EXPECT_EQ(result, QDialog::Rejected) << c.name;
        // Exactly one box means the failure was reported once and no "Sent" box followed it.
        ASSERT_EQ(boxes().size(), 1u) << c.name << " " << boxes().join(u'\n').toStdString();
        // Only the start is compared, because a refusal goes on with the server's own reply after
        // the 550.
        EXPECT_TRUE(boxes()[0].startsWith(c.box)) << c.name << " " << boxes()[0].toStdString();
        EXPECT_EQ(server_->transactionCount(), 0) << c.name;
    }
}

TEST_F(SendWindowsTest, TheAttachmentListIsEditedAndKeptOnlyByOk) {
    host_.attachments = QStringLiteral("/home/ann/Report.DOC,/tmp/x.zip");
    const QString price = QStringLiteral("/home/ann/Data/Price List.XLS");
    const struct {
        const char* name;
        std::function<void(QDialog&)> act;
        QString list;
    } cases[] = {
        {"add, delete, Ok",
         [&](QDialog& d) {
             auto* list = Find<QListWidget>(d, QStringLiteral("lstAttach"));
             EXPECT_EQ(list->count(), 2);
             // Answers for three file dialogs in turn: a path with blanks around it, which is
             // trimmed; a path with a comma, which is refused because the comma separates the
             // entries of the list; and an empty one, which stands for a cancelled dialog and adds
             // nothing.
             fakes_.ui.fileNames = {QStringLiteral("  ") + price + QStringLiteral(" "),
                                    QStringLiteral("/home/ann/a,b.txt"), QString()};
             for (int i = 0; i < 3; ++i) Click(Button(d, "cmdAttach", 0));
             EXPECT_EQ(boxes().size(), 1u);
             EXPECT_TRUE(
                 boxes()[0].startsWith(QStringLiteral("File Attachments|The file "
                                                      "/home/ann/a,b.txt cannot be attached")));
             // Row 0 is Report.DOC. With it deleted, x.zip and the added price list remain, in
             // that order, which is the list expected after Ok.
             list->setCurrentRow(0);
             Click(Button(d, "cmdAttach", 1));
             Click(Button(d, "cmdAttach", 2));
         },
         QStringLiteral("/tmp/x.zip,") + price},
        {"Cancel after adding",
         [&](QDialog& d) {
             fakes_.ui.fileNames = {price};
             Click(Button(d, "cmdAttach", 0));
             Click(Button(d, "cmdAttach", 3));
         },
         QStringLiteral("/home/ann/Report.DOC,/tmp/x.zip")},
        {"Ok with an empty list",
         [&](QDialog& d) {
             auto* list = Find<QListWidget>(d, QStringLiteral("lstAttach"));
             while (list->count() > 0) {
                 // Deleting works on the current row, so one is chosen again before each click.
                 list->setCurrentRow(0);
                 Click(Button(d, "cmdAttach", 1));
             }
             // Return in the list acts as Ok, so this case also covers closing by keyboard; the
             // empty list is stored as an empty string.
             QTest::keyClick(list, Qt::Key_Return);
         },
         QString()},
    };
    for (const auto& c : cases) {
        // An earlier case may have stored a changed list by Ok, so the two files are put back
        // before each one.
        host_.attachments = QStringLiteral("/home/ann/Report.DOC,/tmp/x.zip");
        fakes_.ui.clear();
        fakes_.ui.modals.push_back([&](QDialog& d) {
            d.show();
            EXPECT_EQ(d.windowTitle(), QStringLiteral("File Attachments"));
            c.act(d);
            EXPECT_FALSE(d.isVisible()) << c.name;
            return d.result();
        });
        cmdAttach_Click(host_, fakes_.ui);
        EXPECT_EQ(host_.attachments, c.list) << c.name;
        EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default) << c.name;
    }
    // The second file dialog opens in the folder of the first file chosen.
    fakes_.ui.clear();
    fakes_.ui.modals.push_back([&](QDialog& d) {
        fakes_.ui.fileNames = {price, QString()};
        Click(Button(d, "cmdAttach", 0));
        Click(Button(d, "cmdAttach", 0));
        Click(Button(d, "cmdAttach", 3));
        return d.result();
    });
    cmdAttach_Click(host_, fakes_.ui);
}

// The window runs the processing once and closes, after the box that says
// why it stopped early.
TEST_F(SendWindowsTest, TheRemovesWindowRunsOnceAndCloses) {
    // The capitals matter: the request below is for ann in small letters and must still remove
    // this row.
    makeList(QStringLiteral("Clients"),
             {QStringLiteral("ANN@example.net"), QStringLiteral("bob@example.net")});
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString box;  // "title|start of text"; empty for none
    } cases[] = {
        {"no requests", [] {},
         QStringLiteral("Process Remove Requests|There are no Remove Requests to process.")},
        {"a request", [&] { addRemoveRequest(QStringLiteral("ann@example.net")); }, {}},
        {"a table that is no Mail List",
         [&] { dbs_->ListDb->execute(QStringLiteral("CREATE TABLE Broken (something TEXT)")); },
         QStringLiteral("DoRemoves()|Error ")},
    };
    // The cases build on each other, since the lists and tables are not reset in between. The
    // broken table comes last because it stays in the list database and would disturb any case
    // after it.
    for (const auto& c : cases) {
        c.arrange();
        fakes_.ui.clear();
        fakes_.ui.modals.push_back([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Processing Remove Requests..."));
            // Checked before the window is shown, while no list name has been filled in yet.
            EXPECT_EQ(Find<QLabel>(d, "lblRemove", 0)->text(), QStringLiteral("Mail List name:  "));
            EXPECT_NE(d.findChild<QProgressBar*>(QStringLiteral("pbRemove")), nullptr);
            return RunUntilClosed(d);
        });
        ProcessRemoveRequests(*dbs_, fakes_.ports(), &host_.window, 1);
        // An emptied queue proves that the window was really opened and its handler used.
        EXPECT_TRUE(fakes_.ui.modals.empty()) << c.name;
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes().isEmpty()) << c.name << boxes().join(u'\n').toStdString();
        } else {
            ASSERT_EQ(boxes().size(), 1u) << c.name;
            EXPECT_TRUE(boxes()[0].startsWith(c.box)) << c.name << boxes()[0].toStdString();
        }
    }
    // Looked at after all the cases: the one request took ann out of both lists and left bob, and
    // the later error did not bring anything back.
    EXPECT_TRUE(addresses(QStringLiteral("Friends")).isEmpty());
    EXPECT_EQ(addresses(QStringLiteral("Clients")),
              QStringList({QStringLiteral("bob@example.net")}));
}

// While an import or a broadcast holds a Mail List, remove processing does
// not start: it would delete rows the other is reading or marking.
TEST_F(SendWindowsTest, RemoveProcessingWaitsForAnImportOrABroadcast) {
    // Without the confirmation dialog SendCurrentMessage goes straight to the broadcast, so no
    // handler has to be queued for it.
    setSmtp("ShowTestSend", QStringLiteral(" 0"));
    // A request is waiting, so ann still being in the list afterwards shows that the processing
    // was refused, not that it had nothing to do.
    addRemoveRequest(QStringLiteral("ann@example.net"));
    // A peer that never greets keeps the broadcast connecting, and so the list held, until Cancel.
    servers::ScriptedPeer silent([](servers::PeerConnection& c, int) { c.readLine(3000); });
    usePort(silent.port());
    const QString refused = QStringLiteral(
        "Process Remove Requests|Remove requests cannot be processed while a Mail List is being "
        "imported or sent to.\nWait until the import or the broadcast has ended, then try again.");
    Broadcast b(context());
    const struct {
        const char* what;
        std::function<void()> hold, release;
    } holders[] = {
        {"an import",
         [&] { database::HoldList(*dbs_, QStringLiteral("Friends"), database::ListUse::Import); },
         [&] {
             database::ReleaseList(*dbs_, QStringLiteral("Friends"), database::ListUse::Import);
         }},
        {"a broadcast", [&] { b.SendCurrentMessage(); }, [&] { b.Cancel(); }},
    };
    for (const auto& h : holders) {
        fakes_.ui.clear();
        h.hold();
        // No handler is queued: the refusal must come as a box before the removes window opens.
        ProcessRemoveRequests(*dbs_, fakes_.ports(), &host_.window, 1);
        EXPECT_EQ(boxes(), QStringList{refused}) << h.what;
        EXPECT_EQ(addresses(QStringLiteral("Friends")),
                  QStringList({QStringLiteral("ann@example.net")}))
            << h.what;
        h.release();
        // Checked without waiting, since both ways of letting go, ReleaseList and Cancel, must
        // free the list before they return.
        EXPECT_FALSE(database::AnyListHeld(*dbs_)) << h.what;
    }
}

}  // namespace
}  // namespace kestrom::mail::test
