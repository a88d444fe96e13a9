// A newcomer's round of bounces and signatures through the windows: the
// bounce address, the bounce mailbox and a DKIM key set in Options, a
// broadcast to a list with bad addresses, the relay's bounces imported from
// the mailbox, and the next broadcast that leaves the refused out.
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <set>

#include "addresses/address_rules.h"
#include "config/options_dialog.h"
#include "mail/dkim_settings.h"
#include "tests/mail/dkim_fixture.h"
#include "tests/servers/pop3_server.h"
#include "tests/shell/commands_fixture.h"
#include "tests/support/controls.h"
#include "tests/support/event_loop.h"

namespace kestrom::shell::test {
namespace {

using kestrom::test::Find;
using kestrom::test::WaitUntil;

// A bounce fixture as a real server writes it.
QByteArray Bounce(const char* name) {
    QFile f(QStringLiteral(BOUNCES_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class BounceRoundTest : public CommandsTest {
protected:
    static void SetUpTestSuite() {
        CommandsTest::SetUpTestSuite();
        pop3_ = new servers::Pop3Server;
    }
    static void TearDownTestSuite() {
        delete pop3_;
        pop3_ = nullptr;
        CommandsTest::TearDownTestSuite();
    }
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_TRUE(pop3_->isRunning()) << pop3_->output().toStdString();
        // The day the relay wrote its bounces.
        fakes_.clock.date = QDate(2026, 12, 25);
    }

    // The main window with Options opening the real dialog.
    void openWithOptions() {
        AvailableWindows windows = allWindows();
        windows.showOptions = [this] {
            config::ShowOptionsDialog(state_->store, fakes_.ui, fakes_.help, *main_,
                                      addresses::IsMailboxAddress, mail::CheckDkimKey);
        };
        openWired(std::move(windows));
    }
    void retype(QDialog& dialog, int box, const QString& text) {
        auto* edit = Find<QLineEdit>(dialog, "txtOpt", box);
        erase(edit);
        type(edit, text);
    }
    // Sends the message in the editor to the lists in the recipients box.
    std::vector<servers::SmtpTransaction> broadcast() {
        server_->clear();
        fakes_.ui.clear();
        trigger("mnuFile(6)");
        EXPECT_TRUE(waitForBroadcastEnd()) << boxes().join(u'\n').toStdString();
        return server_->transactions();
    }
    static QStringList sent(int recipients) {
        return {QStringLiteral("Kestrom Send|Sent \"untitled\" to %1 recipients").arg(recipients)};
    }
    static std::set<QString> taken(const std::vector<servers::SmtpTransaction>& sent) {
        std::set<QString> out;
        for (const auto& t : sent) out.insert(t.recipients.begin(), t.recipients.end());
        return out;
    }

    static inline servers::Pop3Server* pop3_ = nullptr;
};

// The relay takes every recipient and bounces the bad ones later: a
// delivery report, an X-Failed-Recipients notice and a delay warning, with
// a person's answer and a vacation reply beside them. The hard bounces are
// refused and left out of the next broadcast, the soft one is only counted,
// the mailbox keeps only the person's answer, and every message of both
// broadcasts leaves from the bounce address and verifies against the DNS
// record that Check showed.
TEST_F(BounceRoundTest, BouncesImportedFromTheMailboxAreLeftOutOfTheNextSignedBroadcast) {
    const QString bounceAddress = QStringLiteral("bounces@example.org");
    const QString key =
        kestrom::test::MakeKey(folder_.filePath(QStringLiteral("dkim.pem")), QStringLiteral("RSA"));
    const QString nobody = QStringLiteral("nobody@example.net");
    const QString lost = QStringLiteral("lost@example.net");
    const QString slow = QStringLiteral("slow@example.net");
    const QString carol = QStringLiteral("carol@example.net");
    const QString dave = QStringLiteral("dave@example.net");
    makeList(QStringLiteral("Members"), {carol, nobody, dave, lost, slow});
    openWithOptions();

    // What Check shows is what the newcomer publishes in DNS.
    QString shown;
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        dialog.show();
        QTabBar* pages = Find<QTabWidget>(dialog, QStringLiteral("vstOpts"))->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(4).center());
        retype(dialog, 20, bounceAddress);
        retype(dialog, 21, QStringLiteral("127.0.0.1"));
        retype(dialog, 22, QString::number(pop3_->port()));
        retype(dialog, 23, servers::Pop3Server::kUser);
        retype(dialog, 24, servers::Pop3Server::kPassword);
        retype(dialog, 25, QStringLiteral("example.org"));
        retype(dialog, 26, QStringLiteral("k2026"));
        retype(dialog, 27, key);
        kestrom::test::Click(dialog, QStringLiteral("cmdDkimCheck"));
        shown = Find<QPlainTextEdit>(dialog, QStringLiteral("txtDkimRecord"))->toPlainText();
        kestrom::test::Click(dialog, QStringLiteral("cmdOpts(0)"));
        return dialog.result();
    });
    trigger("mnuTools(5)");
    ASSERT_EQ(modalsShown_, QStringList{QStringLiteral("frmOptions")});
    ASSERT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();

    type(subject(), QStringLiteral("Club news"));
    type(body(), QStringLiteral("Dear members,"));
    pressKey(body(), Qt::Key_Return);
    // Dot-stuffing gone wrong on the way would break the signature.
    type(body(), QStringLiteral(".a line with a dot"));
    addRecipients({QStringLiteral("Members")});
    const auto first = broadcast();
    EXPECT_EQ(boxes(), sent(5));
    EXPECT_EQ(taken(first), (std::set<QString>{carol, nobody, dave, lost, slow}));

    pop3_->setMessages({Bounce("postfix_user_unknown.eml"), Bounce("human_reply.eml"),
                        Bounce("x_failed_recipients_only.eml"),
                        Bounce("vacation_auto_submitted.eml"), Bounce("postfix_delayed.eml")});
    fakes_.ui.clear();
    modalsShown_.clear();
    showPage(2);
    fakes_.ui.modals.push_back([](QDialog& download) {
        download.show();
        EXPECT_TRUE(WaitUntil([&] { return download.isHidden(); }, 20000));
        return download.result();
    });
    click(QStringLiteral("cmdImportBounces"));
    EXPECT_EQ(modalsShown_, QStringList{QStringLiteral("frmPopImport")});
    EXPECT_EQ(boxes(), QStringList{QStringLiteral(
                           "Import bounces|Bounces read: 3\nAddresses refused for good: 2\nSoft "
                           "bounces counted: 1 (0 of them reached the limit)\nAutomatic replies "
                           "deleted: 1\nOther messages kept on the server: 1")});
    const QList<QByteArray> left = pop3_->messages();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].contains("From: Hank Reader <hank@example.net>"));

    QStringList listed;
    fakes_.ui.modals.push_back([&](QDialog& dialog) {
        auto* list = Find<QTreeWidget>(dialog, QStringLiteral("lvRefused"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            listed << list->topLevelItem(i)->text(0);
            // The reporting server's words, with the status.
            EXPECT_TRUE(list->topLevelItem(i)->text(1).contains(u"550 5.1.1"))
                << list->topLevelItem(i)->text(1).toStdString();
        }
        return dialog.result();
    });
    click(QStringLiteral("cmdRefusedAddresses"));
    listed.sort();
    EXPECT_EQ(listed, QStringList({lost, nobody}));

    // The recipients box still holds the list.
    ASSERT_EQ(entries(*recipients()), QStringList{QStringLiteral("Members")});
    const auto second = broadcast();
    EXPECT_EQ(boxes(), sent(3));
    EXPECT_EQ(taken(second), (std::set<QString>{carol, dave, slow}));

    const QStringList lines = shown.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << shown.toStdString();
    QString published;
    for (const auto& m : QRegularExpression(QStringLiteral("\"([^\"]*)\"")).globalMatch(lines[2]))
        published += m.captured(1);
    QStringList files;
    for (const auto* round : {&first, &second}) {
        for (const auto& t : *round) {
            EXPECT_EQ(t.mailFrom, bounceAddress);
            files << writeFile(QStringLiteral("sent%1.eml").arg(files.size()), t.data);
        }
    }
    EXPECT_EQ(mail::test::DkimVerdicts({{lines[0].section(u' ', -1), published}}, files,
                                       folder_.filePath(QStringLiteral("records.txt"))),
              QStringList(files.size(), QStringLiteral("pass")));
}

}  // namespace
}  // namespace kestrom::shell::test
