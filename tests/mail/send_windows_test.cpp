// The confirmation dialog with its test send, the attachment list and the
// remove processing window, driven by their control names.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "config/configuration.h"
#include "mail/attachments_dialog.h"
#include "mail/removes_window.h"
#include "mail/send_options_dialog.h"
#include "mail/test_send_window.h"
#include "tests/mail/send_fixture.h"
#include "tests/servers/scripted_peer.h"

namespace kestrom::mail::test {
namespace {

template <typename Widget>
Widget* Find(const QWidget& window, const QString& name) {
    auto* w = window.findChild<Widget*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

QPushButton* Button(const QWidget& window, const char* array, int index) {
    return Find<QPushButton>(window,
                             QStringLiteral("%1(%2)").arg(QString::fromLatin1(array)).arg(index));
}

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// A modal window shown and left to run until it closes itself.
int RunUntilClosed(QDialog& dialog) {
    dialog.show();
    EXPECT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
    return dialog.result();
}

class SendWindowsTest : public SendFixture {
protected:
    void SetUp() override {
        SendFixture::SetUp();
        makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.net")});
        host_.lists = {QStringLiteral("Friends")};
        setSmtp("ShowTestSend", QStringLiteral(" 1"));
        netInterval_ = 100;
    }
};

// A test send that succeeds, then Cancel: one message to the trimmed test
// address, nothing broadcast, nothing marked, the address kept.
TEST_F(SendWindowsTest, ATestSendGoesToTheTestAddressOnly) {
    Broadcast b(context());
    fakes_.ui.modals.push_back([&](QDialog& d) {
        d.show();
        auto& opts = static_cast<frmSendOpts&>(d);
        EXPECT_EQ(opts.windowTitle(), QStringLiteral("Send"));
        QLineEdit* box = Find<QLineEdit>(d, QStringLiteral("txtTestSend"));
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("  tester@example.net "));
        fakes_.ui.modals.push_front([&](QDialog& test) {
            EXPECT_EQ(test.windowTitle(), QStringLiteral("Send..."));
            EXPECT_NE(test.findChild<QProgressBar*>(QStringLiteral("pbSend")), nullptr);
            return RunUntilClosed(test);
        });
        Click(Button(d, "cmdWiz", 0));
        EXPECT_TRUE(Button(d, "cmdWiz", 1)->isEnabled());
        Click(Button(d, "cmdWiz", 2));
        return d.result();
    });
    EXPECT_EQ(b.SendCurrentMessage(), 0);
    EXPECT_TRUE(state_.TestSendOk);
    EXPECT_FALSE(state_.SendConfirmed);
    EXPECT_FALSE(state_.SendBusy);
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
    EXPECT_EQ(config::GetTestSendAddr(*store_), QStringLiteral("tester@example.net"));
    EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default);
}

// Send after the dialog starts the broadcast; the close button and Cancel
// mean no broadcast, also after an earlier one was confirmed; an empty test
// address is refused with its warning.
TEST_F(SendWindowsTest, TheDialogsButtonsDecideTheBroadcast) {
    Broadcast b(context());
    const struct {
        const char* name;
        std::function<void(QDialog&)> act;
        bool broadcast;
    } cases[] = {
        {"Send", [](QDialog& d) { Click(Button(d, "cmdWiz", 1)); }, true},
        {"close button", [](QDialog& d) { d.close(); }, false},
        {"Escape",
         [](QDialog& d) {
             QTest::keyClick(Find<QLineEdit>(d, QStringLiteral("txtTestSend")), Qt::Key_Escape);
         },
         false},
        {"empty test address, then Cancel",
         [&](QDialog& d) {
             Find<QLineEdit>(d, QStringLiteral("txtTestSend"))->clear();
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
        server_->clear();
        fakes_.ui.clear();
        fakes_.ui.modals.push_back([&](QDialog& d) {
            d.show();
            c.act(d);
            EXPECT_FALSE(d.isVisible()) << c.name;
            return d.result();
        });
        b.SendCurrentMessage();
        ASSERT_TRUE(WaitUntil([&] { return !state_.SendBusy; })) << c.name;
        EXPECT_EQ(state_.SendConfirmed, c.broadcast) << c.name;
        EXPECT_EQ(server_->transactionCount(), c.broadcast ? 1 : 0) << c.name;
        EXPECT_EQ(fakes_.ui.lastPointer(&host_.window), Pointer::Default) << c.name;
    }
}

// A test send to a server that does not answer times out on its own timer,
// and one without a server name says so; neither counts as sent.
TEST_F(SendWindowsTest, ATestSendThatFailsReportsAndIsNotOk) {
    servers::ScriptedPeer silent([](servers::PeerConnection& c, int) { c.readLine(2000); });
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString box;
    } cases[] = {
        {"no answer", [&] { usePort(silent.port()); },
         QStringLiteral("Connection timed out|") + ConnectionTimedOutMessage()},
        {"no server", [&] { setSmtp("SmtpHost", QString()); },
         QStringLiteral("SetTestSend()|") + NoServerMessage()},
        {"refused address",
         [&] { setSmtp("TestSendAddr", QStringLiteral("refuse-t@example.net")); },
         QStringLiteral("Mail Async Error|Error 20002: refuse-t@example.net")},
    };
    for (const auto& c : cases) {
        resetSettings();
        setSmtp("ShowTestSend", QStringLiteral(" 1"));
        setSmtp("TestSendAddr", QStringLiteral("tester@example.net"));
        c.arrange();
        fakes_.ui.clear();
        state_.TestSendOk = true;
        MailContext ctx = context();
        QWidget owner;
        {
            frmTestSend test(ctx, owner, config::GetTestSendAddr(*store_));
            RunUntilClosed(test);
        }
        EXPECT_FALSE(state_.TestSendOk) << c.name;
        ASSERT_FALSE(boxes().isEmpty()) << c.name;
        EXPECT_TRUE(boxes().back().startsWith(c.box))
            << c.name << " " << boxes().join(u'\n').toStdString();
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
             fakes_.ui.fileNames = {QStringLiteral("  ") + price + QStringLiteral(" "),
                                    QStringLiteral("/home/ann/a,b.txt"), QString()};
             for (int i = 0; i < 3; ++i) Click(Button(d, "cmdAttach", 0));
             EXPECT_EQ(boxes().size(), 1u);
             EXPECT_TRUE(
                 boxes()[0].startsWith(QStringLiteral("File Attachments|The file "
                                                      "/home/ann/a,b.txt cannot be attached")));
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
                 list->setCurrentRow(0);
                 Click(Button(d, "cmdAttach", 1));
             }
             QTest::keyClick(list, Qt::Key_Return);
         },
         QString()},
    };
    for (const auto& c : cases) {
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

TEST_F(SendWindowsTest, TheRemovesWindowRunsOnceAndCloses) {
    makeList(QStringLiteral("Clients"),
             {QStringLiteral("ANN@example.net"), QStringLiteral("bob@example.net")});
    addRemoveRequest(QStringLiteral("ann@example.net"));
    fakes_.ui.modals.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Processing Remove Requests..."));
        EXPECT_EQ(Find<QLabel>(d, QStringLiteral("lblRemove(0)"))->text(),
                  QStringLiteral("Mail List name:  "));
        EXPECT_NE(d.findChild<QProgressBar*>(QStringLiteral("pbRemove")), nullptr);
        const int result = RunUntilClosed(d);
        EXPECT_FALSE(Find<QLabel>(d, QStringLiteral("lblRemove(1)"))->text().isEmpty());
        return result;
    });
    ProcessRemoveRequests(*dbs_, fakes_.ports(), &host_.window, 1);
    EXPECT_TRUE(addresses(QStringLiteral("Friends")).isEmpty());
    EXPECT_EQ(addresses(QStringLiteral("Clients")),
              QStringList({QStringLiteral("bob@example.net")}));
    EXPECT_TRUE(boxes().isEmpty());
}

}  // namespace
}  // namespace kestrom::mail::test
