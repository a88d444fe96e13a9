// "Import remove requests" and its download window, through clicks and
// keys, against dovecot and a scripted mailbox.
#include <sqlite3.h>

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "config/server_settings.h"
#include "database/refused_addresses.h"
#include "requests/remove_list_dialog.h"
#include "tests/requests/requests_fixture.h"
#include "tests/support/controls.h"
#include "tests/support/event_loop.h"

namespace kestrom::requests::test {
namespace {

using kestrom::test::Click;
using kestrom::test::Find;
using kestrom::test::Indexed;
using kestrom::test::UiEvent;

// Waits, answering events, until the dialog is done; its own timer drives
// the download meanwhile.
bool WaitForEnd(QDialog& dialog, int timeoutMs = 20000) {
    // A dialog that is already done has sent its finished signal, and waiting for another would
    // last until the timeout. Hidden with a result other than -1 is taken as done.
    if (dialog.isHidden() && dialog.result() != -1) return true;
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&dialog, &QDialog::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // On a timeout the loop quits with ended still false, so a dialog that hangs fails the
    // caller's check instead of blocking the run. The timer is tied to the loop and lapses with
    // it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
}

// Drives the real dialogs through the fake user interface: a test queues one handler for each
// modal window it expects, and each handler plays the user and returns the dialog's result. Boxes,
// beeps and pointer changes are recorded as events, which onlyBox and onlyIcon read afterwards.
class RequestWindowsTest : public RequestsTest {
protected:
    void SetUp() override {
        RequestsTest::SetUp();
        main_.setGeometry(100, 80, 1000, 700);
    }

    RequestsContext context() {
        // The transport is made when the download asks for it, and silence_ is read at that
        // moment, so a test can shorten the wait after the fixture is set up.
        return {*dbs_, *store_, fakes_.ports(), [this] { return transport(silence_); }};
    }

    // Opens the dialog: `choose` sets it up and clicks; the download window,
    // if one opens, runs to its end.
    void importRemoves(const std::function<void(QDialog&)>& choose) {
        // Handlers are used up in the order they were queued: first the choice dialog, then the
        // download window. The names gathered here tell a test which of the two really opened.
        dialogs_.clear();
        fakes_.ui.modals.push_back([&](QDialog& dialog) {
            dialogs_ << dialog.objectName();
            choose(dialog);
            return dialog.result();
        });
        fakes_.ui.modals.push_back([&](QDialog& download) {
            dialogs_ << download.objectName();
            EXPECT_EQ(download.windowTitle(), QStringLiteral("Contacting Mail Server..."));
            EXPECT_EQ(Find<QLabel>(download, QStringLiteral("vsePop"))->text(),
                      QStringLiteral("Downloading  \"Remove\"  requests from the mail server.  "
                                     "Please wait..."));
            // Showing the window returns at once, unlike a modal exec, so the handler can act on
            // the window while the download runs and then wait for its end itself.
            download.show();
            // Runs before the wait, so a test can step in while the download is still going on.
            if (duringDownload_) duringDownload_(download);
            EXPECT_TRUE(WaitForEnd(download));
            // The bar must be read here, as the window need not outlive its handler.
            bar_ = Find<QProgressBar>(download, QStringLiteral("pbPop"))->value();
            return download.result();
        });
        ImportRemoveRequests(context(), &main_);
        // When the first dialog is cancelled, the second handler is never used. It refers to this
        // call's fixture state and would otherwise answer a window of the next import.
        fakes_.ui.modals.clear();
    }
    void global() {
        importRemoves([](QDialog& d) {
            Click(d, Indexed("optRemove", 0));
            Click(d, Indexed("cmdRemove", 0));
        });
    }
    void unsubscribe(const QString& list) {
        importRemoves([list](QDialog& d) {
            // The choice, the list and the start are set in the order a user would take; the list
            // has to be picked before the last click, which starts the import.
            Click(d, Indexed("optRemove", 1));
            Find<QComboBox>(d, QStringLiteral("cboRemove"))->setCurrentText(list);
            Click(d, Indexed("cmdRemove", 0));
        });
    }

    // "title|text" of the one box shown, after its beep.
    QString onlyBox() {
        const auto boxes = fakes_.ui.boxes();
        // Anything but exactly one box comes back as text, such as "2 boxes", so a failed
        // comparison says what went wrong. "no beep first" works the same way.
        if (boxes.size() != 1) return QStringLiteral("%1 boxes").arg(boxes.size());
        const auto& e = fakes_.ui.events;
        const auto box = std::find_if(
            e.begin(), e.end(), [](const UiEvent& u) { return u.kind == UiEvent::Kind::Box; });
        // One box is known to exist here, so the search cannot reach the end; the test for begin
        // keeps std::prev from stepping before the first event.
        if (box == e.begin() || std::prev(box)->kind != UiEvent::Kind::Beep) {
            return QStringLiteral("no beep first");
        }
        return boxes[0].title + u'|' + boxes[0].text;
    }
    Icon onlyIcon() const {
        const auto boxes = fakes_.ui.boxes();
        // With no box there is no icon to read, so None is returned and the comparison fails
        // without touching an empty list.
        return boxes.empty() ? Icon::None : boxes[0].icon;
    }

    QWidget main_;
    // How long a silent server is borne before the transport gives up: long by default, so that a
    // slow machine does not fail a test, and cut down only where silence is the point.
    std::chrono::milliseconds silence_{20000};
    std::function<void(QDialog&)> duringDownload_;
    QStringList dialogs_;
    // Stays -1 until a download window has run to its end, a value that a bar starting at 0 would
    // not show.
    int bar_ = -1;
};

TEST_F(RequestWindowsTest, WithoutProfilesOnlyGlobalRequestsAreOffered) {
    importRemoves([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Import remove requests"));
        EXPECT_EQ(Find<QLabel>(d, QStringLiteral("vseCaption"))->text(),
                  QStringLiteral("You can choose from two types of Import;  Global or "
                                 "Unsubscribe. Global means Remove Requests are stored for "
                                 "removal from all Mail Lists. Unsubscribe Request addresses are "
                                 "removed now, but only from a single Subscription List."));
        EXPECT_TRUE(Find<QRadioButton>(d, "optRemove", 0)->isChecked());
        EXPECT_FALSE(Find<QRadioButton>(d, "optRemove", 1)->isEnabled());
        EXPECT_EQ(Find<QComboBox>(d, QStringLiteral("cboRemove"))->currentText(),
                  QStringLiteral("(No Subscription Lists available)"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // A single name proves that Escape closed the choice dialog without a download window opening
    // after it.
    EXPECT_EQ(dialogs_, QStringList{QStringLiteral("frmRemoveList")});
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

TEST_F(RequestWindowsTest, GlobalRequestsAreStoredAndTheirMessagesDeleted) {
    server_->setMessages({Mail("ann@example.com", "Please REMOVE me"),
                          Mail("bob@example.com", "Hello there"),
                          Mail("carl@example.com", "unsubscribe")});
    global();
    EXPECT_EQ(dialogs_,
              QStringList({QStringLiteral("frmRemoveList"), QStringLiteral("frmPopImport")}));
    EXPECT_EQ(onlyBox(),
              QStringLiteral("Import remove requests|2 new  \"Remove\"  requests were received."));
    EXPECT_EQ(onlyIcon(), Icon::Information);
    EXPECT_EQ(bar_, 100);
    EXPECT_EQ(removeRequests(),
              QStringList({QStringLiteral("ann@example.com"), QStringLiteral("carl@example.com")}));
    EXPECT_EQ(subjectsLeft(), QStringList{QStringLiteral("Hello there")});

    // The events of the first import must go, as onlyBox counts every box since the last clear.
    fakes_.ui.clear();
    global();
    // The message without a request is still on the server and is read again, so the result is "0
    // new" and not "There are no new", which is kept for an empty mailbox.
    EXPECT_EQ(onlyBox(),
              QStringLiteral("Import remove requests|0 new  \"Remove\"  requests were received."));
    server_->setMessages({});
    fakes_.ui.clear();
    global();
    EXPECT_EQ(onlyBox(),
              QStringLiteral("Import remove requests|There are no new  \"Remove\"  requests."));
    EXPECT_EQ(onlyIcon(), Icon::Information);
}

// The list's own mailbox is read with its profile's login; its properties
// are stored afresh at the end.
TEST_F(RequestWindowsTest, UnsubscribeRequestsUseTheListsProfile) {
    makeList(QStringLiteral("Club"),
             {QStringLiteral("bob@example.com"), QStringLiteral("eve@example.com")});
    makeList(QStringLiteral("Choir"), {QStringLiteral("bob@example.com")});
    // Only Club's login is valid. Reading with Choir's or the global one would be refused by the
    // server, so a successful import proves whose profile was used.
    setProfile(QStringLiteral("Choir"), QStringLiteral("nobody"), QStringLiteral("wrong"));
    setProfile(QStringLiteral("Club"), servers::Pop3Server::kUser, servers::Pop3Server::kPassword);
    setGlobalMailbox(QStringLiteral("nobody"), QStringLiteral("wrong"));
    server_->setMessages({Mail("Bob <bob@example.com>", "unsubscribe"),
                          Mail("ann@example.com", "remove"), Mail("eve@example.com", "Hi")});
    unsubscribe(QStringLiteral("Club"));
    // Ann is not on the list, yet her request is counted; the number tells requests received, not
    // addresses removed.
    EXPECT_EQ(onlyBox(),
              QStringLiteral("Import remove requests|2 new  \"Remove\"  requests were received."));
    EXPECT_EQ(listAddresses(QStringLiteral("Club")),
              QStringList{QStringLiteral("eve@example.com")});
    EXPECT_EQ(listAddresses(QStringLiteral("Choir")),
              QStringList{QStringLiteral("bob@example.com")});
    EXPECT_EQ(storedCount(QStringLiteral("Club")), 1);
    EXPECT_TRUE(removeRequests().isEmpty());
    EXPECT_EQ(subjectsLeft(), QStringList{QStringLiteral("Hi")});
}

// Each failure beeps, says why and closes both windows; the server keeps
// every message.
TEST_F(RequestWindowsTest, FailuresAreToldAndLeaveTheMailbox) {
    const QList<QByteArray> mailbox = {Mail("ann@example.com", "remove"),
                                       Mail("bob@example.com", "remove")};
    const auto answersPass = [](const QByteArray& reply) {
        // The reply is captured by value because the returned handler outlives this call; a
        // reference would dangle.
        return [reply](servers::PeerConnection& c, int) {
            c.send("+OK ready\r\n");
            // A null line means that the client has closed the connection, which ends the session.
            for (QByteArray line = c.readLine(); !line.isNull(); line = c.readLine()) {
                c.send(line.startsWith("PASS") ? reply : QByteArray("+OK\r\n"));
            }
        };
    };
    servers::ScriptedPeer refusesUser([](servers::PeerConnection& c, int) {
        c.send("+OK ready\r\n");
        c.readLine();
        c.send("-ERR no such mailbox\r\n");
        // Waits for the next line or the close before leaving, so that the refusal can be read
        // before the peer ends the connection.
        c.readLine();
    });
    servers::ScriptedPeer locked(
        answersPass("-ERR [IN-USE] Mailbox is locked by another POP3 session.\r\n"));
    // Never greets. It holds the connection for up to 3000 ms, far longer than the 300 ms the case
    // allows, so the client's own limit must end the wait.
    servers::ScriptedPeer silent([](servers::PeerConnection& c, int) { c.readLine(3000); });
    servers::ScriptedPeer drops(ScriptedMailbox{mailbox, ScriptedMailbox::DropAt("RETR 2")});
    // The title is part of the expected text because it differs with the failure: missing settings
    // and an unknown host speak under the download window's title, a refused login under that of
    // the import.
    const QString contacting = QStringLiteral("Contacting Mail Server...|");
    const QString importing = QStringLiteral("Import remove requests|");
    // The box holds only the beginning of the text, since the words after a number such as "Error
    // 10061: " are left open. What is stored is empty by default; only the drop in the second
    // fetch comes late enough for ann's request to be kept.
    const struct {
        const char* what;
        std::function<void()> set;
        QString box;
        Icon icon;
        QStringList stored = {};
    } cases[] = {
        {"no server name", [&] { setServer(QStringLiteral(""), server_->port()); },
         contacting +
             QStringLiteral("You must enter a valid POP3 mail server name on the\nOptions Screen "
                            "before you can use this feature."),
         Icon::Exclamation},
        {"no user name", [&] { setGlobalMailbox({}, {}); },
         contacting + QStringLiteral("You must enter a valid POP3 user name on the Options\n"
                                     "Screen before you can use this feature."),
         Icon::Exclamation},
        {"remove handling never saved",
         [&] { setGlobalMailbox(servers::Pop3Server::kUser, servers::Pop3Server::kPassword, {}); },
         contacting + QStringLiteral("Error 2: "), Icon::Critical},
        {"unknown host", [&] { setServer(QStringLiteral("no-such-host.invalid"), 110); },
         contacting + QStringLiteral("Mail host no-such-host.invalid does not respond. If "
                                     "this\nHost Name Is correct, try again later."),
         Icon::Exclamation},
        {"nobody listens", [&] { setServer(QStringLiteral("127.0.0.1"), servers::FreePort()); },
         QStringLiteral("Mail Async Error|Error 10061: "), Icon::Critical},
        {"no answer",
         [&] {
             usePeer(silent);
             silence_ = std::chrono::milliseconds(300);
         },
         importing + QStringLiteral("No response from mail server"), Icon::Exclamation},
        {"wrong password",
         [&] { setGlobalMailbox(servers::Pop3Server::kUser, QStringLiteral("x")); },
         importing + QStringLiteral("Invalid POP3 password"), Icon::Exclamation},
        {"user refused", [&] { usePeer(refusesUser); },
         importing + QStringLiteral("Invalid POP3 user name"), Icon::Exclamation},
        {"mailbox locked", [&] { usePeer(locked); },
         importing + QStringLiteral("The mail server cannot open the mailbox now:\n[IN-USE] "
                                    "Mailbox is locked by another POP3 session."),
         Icon::Exclamation},
        {"dropped in a fetch",
         [&] { usePeer(drops); },
         QStringLiteral("Mail Async Error|Error 10054: "),
         Icon::Critical,
         {QStringLiteral("ann@example.com")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.ui.clear();
        server_->setMessages(mailbox);
        // Everything a case may have changed, be it server, login or wait, is put back before its
        // own change is applied by c.set(). In the other order the reset would undo the case.
        useDovecot();
        setGlobalMailbox(servers::Pop3Server::kUser, servers::Pop3Server::kPassword);
        silence_ = std::chrono::milliseconds(20000);
        c.set();
        global();
        // Compared as a prefix, to match the open endings in the table.
        EXPECT_TRUE(onlyBox().startsWith(c.box)) << onlyBox().toStdString();
        EXPECT_EQ(onlyIcon(), c.icon);
        EXPECT_EQ(server_->messages().size(), 2);
        EXPECT_EQ(removeRequests(), c.stored);
        // Cleared after the check, since the drop case leaves a row behind and each case expects
        // only its own.
        dbs_->MainDb->execute(QStringLiteral("DELETE FROM Remove"));
        // The waiting pointer must be taken back on each of these ways out, or the user would be
        // left with it after the box.
        EXPECT_EQ(fakes_.ui.lastPointer(nullptr), Pointer::Default);
    }
    // The mailbox counted above is dovecot's, which a scripted peer never touches. For the dropped
    // session the proof is therefore in the commands: the first message was marked for deletion,
    // but no QUIT confirmed it.
    EXPECT_TRUE(drops.received().contains("DELE 1"));
    EXPECT_FALSE(drops.received().contains("QUIT"));
}

// Another program holds the database: no request can be stored, so every
// message stays for the next download.
TEST_F(RequestWindowsTest, ARequestThatCannotBeStoredKeepsItsMessage) {
    server_->setMessages({Mail("ann@example.com", "remove")});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbs_->mainPath().toUtf8().constData(), &other), SQLITE_OK);
    // Takes the write lock at once without changing anything, so any other connection that tries
    // to write is turned away while this one holds it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    global();
    // The lock is given up only after the import has ended, so it covers every attempt to store;
    // the checks below then read an ordinary, unlocked database.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The download itself goes well, so this is a normal end with a count of 0. The message stays
    // because a request that was not stored is not counted or deleted.
    EXPECT_EQ(onlyBox(),
              QStringLiteral("Import remove requests|0 new  \"Remove\"  requests were received."));
    EXPECT_EQ(server_->messages().size(), 1);
    EXPECT_TRUE(removeRequests().isEmpty());
}

// Escape while the download waits for the server stops it: no QUIT, so
// nothing is deleted, and what was stored stays.
TEST_F(RequestWindowsTest, EscapeStopsTheDownload) {
    // Set by the peer's callback and polled by the test, hence the atomic.
    std::atomic<bool> stalled{false};
    servers::ScriptedPeer stalls(
        ScriptedMailbox{{Mail("ann@example.com", "remove"), Mail("bob@example.com", "remove")},
                        [&](const QByteArray& command) {
                            if (command != "RETR 2") return ScriptedMailbox::Answer;
                            stalled = true;
                            // The command is left unanswered with the connection open, so the
                            // download is truly waiting when Escape comes; a drop would end it as
                            // a failure instead.
                            return ScriptedMailbox::Ignore;
                        }});
    usePeer(stalls);
    duringDownload_ = [&](QDialog& download) {
        // Escape must not come sooner: once RETR 2 has arrived, the first message has been judged,
        // so ann's row can be expected below.
        ASSERT_TRUE(kestrom::test::WaitUntil([&] { return stalled.load(); }));
        QTest::keyClick(&download, Qt::Key_Escape);
    };
    global();
    // A stop the user asked for is no failure, so neither an error nor a count is shown.
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_EQ(removeRequests(), QStringList{QStringLiteral("ann@example.com")});
    EXPECT_FALSE(stalls.received().contains("QUIT"));
}

// "Import bounces" reads the bounce mailbox with its own login in the same
// download window, and says what it recorded and what it kept.
TEST_F(RequestWindowsTest, ImportBouncesSaysWhatItRecordedAndKept) {
    const auto setBounceMailbox = [this](const QString& host, const QString& user) {
        // An ASSERT macro returns from the function it stands in and so needs one returning void,
        // which this lambda is. A failure here ends only the lambda, not the test.
        ASSERT_EQ(config::PutBounceHost(*store_, host), 0);
        config::ServerConnection c;
        c.port = server_->port();
        c.user = user;
        c.password = servers::Pop3Server::kPassword;
        ASSERT_EQ(config::PutServerConnection(*store_, config::Server::Bounce, c), 0);
    };
    const QString mailbox = QStringLiteral("localhost");
    const QString user = servers::Pop3Server::kUser;
    // The field opens tells whether the bounce mailbox is reached, not whether the window appears:
    // the window opens in each case and reports a missing setting itself.
    const struct {
        const char* what;
        QString host, user;
        bool opens;
        QString box;
        bool empty = false;  // the mailbox holds nothing
    } cases[] = {
        {"no bounce mailbox",
         {},
         user,
         false,
         QStringLiteral("Contacting Mail Server...|You must enter a bounce mailbox on the "
                        "Options\nScreen before you can use this feature.")},
        {"no user name",
         mailbox,
         {},
         false,
         QStringLiteral("Contacting Mail Server...|You must enter a bounce user name on the "
                        "Options\nScreen before you can use this feature.")},
        {"empty", mailbox, user, true, QStringLiteral("Import bounces|There are no new bounces."),
         true},
        {"read", mailbox, user, true,
         QStringLiteral("Import bounces|Bounces read: 1\nAddresses refused for good: 1\nSoft "
                        "bounces counted: 0 (0 of them reached the limit)\nAutomatic replies "
                        "deleted: 1\nOther messages kept on the server: 1")},
    };
    // One of each kind: a failure notice, a reply written by a person and an automatic answer.
    // They match the last case's text, with 1 bounce read, 1 automatic reply deleted and 1 message
    // kept.
    const QList<QByteArray> bounces = {BounceMail("x_failed_recipients_only.eml"),
                                       BounceMail("human_reply.eml"),
                                       BounceMail("x_autoreply.eml")};
    // The global mailbox's login is never the bounce mailbox's.
    setGlobalMailbox(QStringLiteral("nobody"), QStringLiteral("wrong"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakes_.ui.clear();
        server_->setMessages(c.empty ? QList<QByteArray>{} : bounces);
        setBounceMailbox(c.host, c.user);
        // Reset for each case, so a window opened by an earlier one cannot satisfy the check.
        bool opened = false;
        fakes_.ui.modals.push_back([&](QDialog& download) {
            opened = true;
            EXPECT_EQ(Find<QLabel>(download, QStringLiteral("vsePop"))->text(),
                      QStringLiteral("Downloading bounces from the bounce mailbox.  Please "
                                     "wait..."));
            download.show();
            EXPECT_TRUE(WaitForEnd(download));
            return download.result();
        });
        ImportBounces(context(), &main_);
        fakes_.ui.modals.clear();
        EXPECT_TRUE(opened);
        EXPECT_EQ(onlyBox(), c.box);
        // Nothing is left of an empty mailbox; where a setting is missing all 3 messages stay, and
        // after a full import only the personal reply does.
        EXPECT_EQ(CasesLeft(*server_).size(), c.empty ? 0 : c.opens ? 1 : 3);
    }
    // Looks at what the last case left behind, so the case that reads the bounces has to stay at
    // the end of the table.
    EXPECT_EQ(CasesLeft(*server_), QStringList{QStringLiteral("human_reply.eml")});
    // Asserted because the next line takes the first entry. One entry in all also shows that the
    // cases before the last recorded nobody.
    ASSERT_EQ(database::ListRefused(*dbs_).size(), 1u);
    EXPECT_EQ(database::ListRefused(*dbs_)[0].address, QStringLiteral("lost@example.net"));
}

}  // namespace
}  // namespace kestrom::requests::test
