// The download of the bounce mailbox against dovecot, seeded with bounces
// in the forms real servers send: what is recorded in the refused
// addresses, what goes from the server and what stays.
#include <QDateTime>
#include <QTimeZone>

#include "database/refused_addresses.h"
#include "requests/bounce_judge.h"
#include "requests/bounce_store.h"
#include "tests/requests/download_fixture.h"

namespace kestrom::requests::test {
namespace {

class BounceDownloadTest : public DownloadTest {
protected:
    // Downloads the mailbox with the judge on that day.
    BounceCounters download(const QDate& day, config::SoftBounceRule rule = {}) {
        const std::unique_ptr<BounceRecorder> store = RefusedAddressBounces(*dbs_, rule);
        BounceJudge judge(*store, {QStringLiteral("ann@example.org")}, day);
        const DownloadOutcome outcome = run(judge);
        EXPECT_EQ(outcome.end, DownloadEnd::Completed);
        return judge.counters();
    }
    // "address code reply" of each refused address.
    QStringList refused() {
        QStringList out;
        for (const database::RefusedAddress& r : database::ListRefused(*dbs_)) {
            out << r.address + u' ' + QString::number(r.code) + u' ' + r.reply;
        }
        return out;
    }
    QStringList refusedAddresses() {
        QStringList out;
        for (const database::RefusedAddress& r : database::ListRefused(*dbs_)) out << r.address;
        return out;
    }
};

// Hard bounces are refused with the server's words, a soft bounce only
// counted; bounces and automatic replies go, everything else stays.
TEST_F(BounceDownloadTest, BouncesAreRecordedAndOnlyWhatWasReadGoes) {
    server_->setMessages(
        {BounceMail("postfix_user_unknown.eml"), BounceMail("human_reply.eml"),
         BounceMail("sendmail_dsn.eml"), BounceMail("exim_dsn.eml"),
         BounceMail("postfix_delayed.eml"), BounceMail("vacation_auto_submitted.eml"),
         BounceMail("x_failed_recipients_only.eml"), BounceMail("returned_headers_part.eml"),
         BounceMail("dsn_address_against_rules.eml"), BounceMail("list_notice.eml"),
         BounceMail("dsn_several_recipients.eml")});
    const BounceCounters c = download(QDate(2026, 12, 1));
    EXPECT_EQ(CasesLeft(*server_), QStringList({QStringLiteral("human_reply.eml"),
                                                QStringLiteral("dsn_address_against_rules.eml"),
                                                QStringLiteral("list_notice.eml")}));
    EXPECT_EQ(c.bounces, 7);
    EXPECT_EQ(c.replies, 1);
    EXPECT_EQ(c.kept, 3);
    EXPECT_EQ(c.soft, 3);
    EXPECT_EQ(c.softToHard, 0);
    QStringList addresses = refusedAddresses();
    addresses.sort();
    EXPECT_EQ(
        addresses,
        QStringList({QStringLiteral("alpha@example.net"), QStringLiteral("epsilon@example.com"),
                     QStringLiteral("hidden@example.net"), QStringLiteral("lost@example.net"),
                     QStringLiteral("nobody@example.net"), QStringLiteral("nosuch@example.com"),
                     QStringLiteral("student@example.edu")}));
    EXPECT_EQ(c.hard, addresses.size());
    const QStringList rows = refused();
    const auto row = [&](const QString& address) {
        for (const QString& r : rows) {
            if (r.startsWith(address + u' ')) return r;
        }
        return QString();
    };
    EXPECT_TRUE(row(QStringLiteral("nobody@example.net"))
                    .contains(u"Recipient address rejected: User unknown"))
        << row(QStringLiteral("nobody@example.net")).toStdString();
    EXPECT_TRUE(row(QStringLiteral("student@example.edu")).contains(u"5.1.1"));
    EXPECT_TRUE(row(QStringLiteral("nobody@example.net")).startsWith(u"nobody@example.net 550 "));
}

// The delay warning of slow@example.net, written on that day.
QByteArray DelayedOn(const QDate& day) {
    return BounceMail("postfix_delayed.eml")
        .replace(
            "Date: Fri, 25 Dec 2026 14:10:11 +0000 (UTC)",
            "Date: " +
                QDateTime(day, QTime(9, 0), QTimeZone::utc()).toString(Qt::RFC2822Date).toLatin1());
}

// Soft bounces of one address count as a hard one when enough of them were
// written within the days of the rule; a bounce met again, or one for an
// address refused before, is recorded and counted once.
TEST_F(BounceDownloadTest, SoftBouncesBecomeHardAtTheThreshold) {
    const QDate first(2026, 11, 1), today(2027, 1, 15);
    const struct {
        const char* what;
        std::vector<int> days;  // after the first, one download each
        bool refused;
    } cases[] = {
        {"three within 30 days", {0, 9, 29}, true},
        {"the first two too long ago", {0, 9, 45}, false},
        {"one read three times", {9, 9, 9}, false},
        {"a fourth after the threshold", {0, 9, 29, 30}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(database::ClearRefused(*dbs_, {QStringLiteral("slow@example.net")}), 0);
        int softToHard = 0;
        for (int day : c.days) {
            server_->setMessages({DelayedOn(first.addDays(day))});
            softToHard += download(today, {3, 30}).softToHard;
            EXPECT_TRUE(server_->messages().isEmpty());
        }
        EXPECT_EQ(softToHard, c.refused ? 1 : 0);
        EXPECT_EQ(refusedAddresses().contains(QStringLiteral("slow@example.net")), c.refused);
    }
    // An address refused before, by the broadcast or a bounce, is no new one.
    server_->setMessages(
        {BounceMail("postfix_user_unknown.eml"), BounceMail("postfix_user_unknown.eml")});
    EXPECT_EQ(download(today).hard, 1);
    EXPECT_EQ(refusedAddresses().count(QStringLiteral("nobody@example.net")), 1);
    server_->setMessages({BounceMail("postfix_user_unknown.eml")});
    const BounceCounters again = download(today);
    EXPECT_EQ(again.bounces, 1);
    EXPECT_EQ(again.hard, 0);
}

// A download that fails after a soft bounce was counted leaves it on the
// server; reading it again next time counts nothing more.
TEST_F(BounceDownloadTest, ASoftBounceReadAgainAfterAFailureCountsOnce) {
    const QByteArray delayed = DelayedOn(QDate(2026, 12, 20));
    servers::ScriptedPeer drops(ScriptedMailbox{{delayed}, ScriptedMailbox::DropAt("DELE 1")});
    usePeer(drops);
    const std::unique_ptr<BounceRecorder> store = RefusedAddressBounces(*dbs_, {2, 30});
    BounceJudge judge(*store, {}, QDate(2026, 12, 21));
    EXPECT_EQ(run(judge).end, DownloadEnd::Failed);
    EXPECT_EQ(judge.counters().soft, 1);
    useDovecot();
    server_->setMessages({delayed});
    EXPECT_EQ(download(QDate(2026, 12, 22), {2, 30}).softToHard, 0);
    EXPECT_TRUE(refusedAddresses().isEmpty());
}

}  // namespace
}  // namespace kestrom::requests::test
