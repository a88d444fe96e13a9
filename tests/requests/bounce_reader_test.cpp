/*
 * Feeds stored and generated mails to ReadBounce and checks how it classifies them and which
 * failed recipients it extracts. Fixture loads the raw bytes, WithCrLf gives them the line ends of
 * the wire, and KindName and Described turn the reading into plain strings that compare easily and
 * print well on failure. The first test pins exact results, the second uses very large mails, and
 * the third only demands that damaged input is survived. The fixture folder and the table of the
 * first test have to grow together.
 */
#include "requests/bounce_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

namespace kestrom::requests::test {
namespace {

// BOUNCES_DIR has to be a string literal macro, since it is joined to "/" at compile time. A file
// that can't be opened is reported as a failure but doesn't stop the test, which goes on with
// empty bytes.
QByteArray Fixture(const char* name) {
    QFile f(QStringLiteral(BOUNCES_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// As a POP3 server hands it over: CR LF line ends.
QByteArray WithCrLf(QByteArray lf) { return lf.replace("\r\n", "\n").replace("\n", "\r\n"); }

// The switch has no default, so a compiler can warn when a new kind is added. Neither leaves the
// switch and shares the final return with a value outside the enum.
const char* KindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Bounce:
            return "bounce";
        case MessageKind::AutomaticReply:
            return "automatic reply";
        case MessageKind::Neither:
            break;
    }
    return "neither";
}

// "address hard|soft status" for each recipient, in order.
std::vector<std::string> Described(const BounceReading& r) {
    std::vector<std::string> out;
    for (const FailedRecipient& f : r.recipients) {
        out.push_back(
            (f.address + (f.hard ? QStringLiteral(" hard ") : QStringLiteral(" soft ")) + f.status)
                .trimmed()
                .toStdString());
    }
    return out;
}

using Recipients = std::vector<std::string>;
constexpr MessageKind kBounce = MessageKind::Bounce;
constexpr MessageKind kReply = MessageKind::AutomaticReply;
constexpr MessageKind kNeither = MessageKind::Neither;
// The sender and the bounce address of the broadcast the fixtures answer.
const QStringList kOwn = {QStringLiteral("ann@example.org"), QStringLiteral("bounces@example.org")};

TEST(BounceReaderTest, FixturesReadAsTheirServersMeantThem) {
    const struct {
        const char* file;
        MessageKind kind;
        Recipients recipients;
        // Rows that leave this out get the empty string, which skips the check of the server text.
        const char* text = "";  // part of the first recipient's server text
    } cases[] = {
        // Delivery status reports in several servers' styles.
        {"postfix_user_unknown.eml",
         kBounce,
         {"nobody@example.net hard 5.1.1"},
         "Recipient address rejected: User unknown in virtual mailbox table"},
        {"postfix_delayed.eml", kBounce, {"slow@example.net soft 4.4.1"}, "Connection timed out"},
        {"exim_dsn.eml", kBounce, {"nosuch@example.com hard 5.0.0"}},
        {"sendmail_dsn.eml", kBounce, {"student@example.edu hard 5.1.1"}, "User unknown"},
        {"gmail_dsn.eml", kBounce, {"gone@example.com hard 5.1.1"}, "does not exist"},
        {"exchange_online_ndr.eml",
         kBounce,
         {"former@contoso.net hard 5.1.10"},
         "RecipientNotFound"},
        {"yahoo_mailbox_full.eml", kBounce, {"crowded@yahoo.example soft 5.2.2"}},
        {"dsn_quota_coded_permanent.eml", kBounce, {"hoarder@example.info soft 5.0.0"}},
        {"dsn_several_recipients.eml",
         kBounce,
         {"alpha@example.net hard 5.1.1", "beta@example.net soft 4.2.2",
          "gamma@example.com soft 4.4.7", "epsilon@example.com hard 5.7.1"}},
        {"dsn_original_recipient.eml", kBounce, {"alias@example.net hard 5.1.1"}},
        {"dsn_not_on_any_list.eml", kBounce, {"stranger@example.biz hard 5.1.1"}},
        {"dsn_delivered.eml", kNeither, {}},
        {"dsn_address_against_rules.eml", kBounce, {}},
        {"dsn_global_utf8.eml", kBounce, {"verzogen@example.de hard 5.1.1"}, "Empfänger unbekannt"},
        {"dsn_status_missing.eml",
         kBounce,
         {"nouser@example.co hard 550", "puzzled@example.co soft"},
         "mailbox unavailable"},
        {"dsn_base64_report.eml", kBounce, {"weg@example.com hard 5.1.1"}},
        // Bounces without a report part.
        {"qmail.eml", kBounce, {"gone@example.net hard 5.1.1"}, "no mailbox here"},
        {"qmail_two_addresses.eml",
         kBounce,
         {"first@example.net hard 5.1.1", "second@example.invalid hard 5.1.2"}},
        {"exim_plain.eml", kBounce, {"absent@example.com hard 5.1.1"}, "User unknown"},
        {"exim_retry_timeout.eml", kBounce, {"stale@example.com hard"}, "retry timeout"},
        {"exim_delay_warning.eml", kBounce, {"tardy@example.com soft 451"}},
        {"sendmail_old_text.eml", kBounce, {"alumnus@example.edu hard 5.1.1"}},
        {"exchange2003_text.eml", kBounce, {"leaver@example.com hard 5.1.1"}},
        {"domino.eml", kBounce, {"dropout@example.com hard"}, "not listed"},
        {"yahoo_old_text.eml", kBounce, {"vanished@yahoo.example hard 554"}},
        {"x_failed_recipients_only.eml", kBounce, {"lost@example.net hard 5.1.1"}},
        {"x_failed_no_reason.eml", kNeither, {}},
        {"returned_headers_part.eml", kBounce, {"hidden@example.net hard 5.1.1"}},
        {"returned_message_part.eml", kBounce, {"closed@example.com hard 550"}},
        {"isp_prose.eml", kBounce, {"someone@example.net hard 5.1.1"}},
        // Bounces forwarded by a person.
        {"forwarded_dsn_attached.eml", kBounce, {"moved@example.net hard 5.1.1"}},
        {"forwarded_inline.eml", kBounce, {"missing@example.net hard 5.1.1"}},
        {"forwarded_quoted.eml", kBounce, {"quoted@example.net hard 5.1.1"}},
        // Automatic replies.
        {"vacation_auto_submitted.eml", kReply, {}},
        {"outlook_automatic_reply.eml", kReply, {}},
        {"abwesenheitsnotiz.eml", kReply, {}},
        {"out_of_office_text_only.eml", kReply, {}},
        {"x_autoreply.eml", kReply, {}},
        // Neither: they stay for a person to read.
        {"human_reply.eml", kNeither, {}},
        {"list_notice.eml", kNeither, {}},
        {"broken_no_boundary.eml", kNeither, {}},
        {"broken_truncated.eml", kNeither, {}},
        {"broken_garbage.eml", kNeither, {}},
        {"broken_nested.eml", kNeither, {}},
    };
    // A wrong or nearly empty folder fails here. The next check compares the number of files with
    // the number of rows, so a fixture added without a row fails too, and a row without its file
    // also fails when it is loaded.
    EXPECT_GE(QDir(QStringLiteral(BOUNCES_DIR)).entryList(QDir::Files).size(), 30);
    EXPECT_EQ(QDir(QStringLiteral(BOUNCES_DIR)).entryList(QDir::Files).size(),
              static_cast<qsizetype>(std::size(cases)));
    for (const auto& c : cases) {
        const QByteArray stored = Fixture(c.file);
        // Each mail is read with CR LF line ends and as stored, and both readings must give the
        // same result. The trace names the form by whether the bytes contain a CR.
        for (const QByteArray& bytes : {WithCrLf(stored), stored}) {
            SCOPED_TRACE(std::string(c.file) + (bytes.contains('\r') ? " (CR LF)" : " (LF)"));
            const BounceReading r = ReadBounce(bytes, kOwn);
            EXPECT_STREQ(KindName(r.kind), KindName(c.kind));
            EXPECT_EQ(Described(r), c.recipients);
            // The recipient list is checked for emptiness because front() on an empty vector is
            // undefined; a missing recipient has already failed the comparison above.
            if (*c.text != '\0' && !r.recipients.empty()) {
                EXPECT_TRUE(r.recipients.front().text.contains(QString::fromUtf8(c.text)))
                    << r.recipients.front().text.toStdString();
                // The line ends of the wire must not leak into the kept text, even when the mail
                // came with CR LF.
                EXPECT_FALSE(r.recipients.front().text.contains(u'\r'));
            }
        }
    }
    // Empty input is a valid call and counts as neither kind. The list of own addresses is left to
    // its default here.
    EXPECT_EQ(ReadBounce(QByteArray()).kind, kNeither);
}

// The returned message carries a large attachment; the reading stops at
// what it needs.
TEST(BounceReaderTest, TwentyMegabyteBounces) {
    // Lines of 78 bytes are added until 20 MiB is reached: 268,866 lines make 20,971,548 bytes, 28
    // over the limit. The reserved 21 MiB hold that without the array being moved while it grows.
    QByteArray attachment;
    attachment.reserve(21 * 1024 * 1024);
    // 76 characters are 19 full groups of four, so each line is well-formed base64.
    const QByteArray line = QByteArray(76, 'Q') + "\r\n";
    while (attachment.size() < 20 * 1024 * 1024) attachment += line;
    // The inner boundary differs from the outer one used below, so the parts of the returned mail
    // can't be taken for parts of the report.
    const QByteArray returned =
        "From: Ann Example <ann@example.org>\r\nTo: undisclosed-recipients:;\r\nSubject: News\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"IN\"\r\n\r\n"
        "--IN\r\nContent-Type: text/plain\r\n\r\nSee the file.\r\n"
        "--IN\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        attachment + "--IN--\r\n";
    // The delivery status part stands before the returned message, so the address and status can
    // be found without going through the attachment.
    const QByteArray report =
        "From: MAILER-DAEMON@relay.example.org\r\nTo: bounces@example.org\r\n"
        "Subject: Undelivered Mail Returned to Sender\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/report; report-type=delivery-status; boundary=\"OUT\"\r\n\r\n"
        "--OUT\r\nContent-Type: text/plain\r\n\r\nIt could not be delivered.\r\n"
        "--OUT\r\nContent-Type: message/delivery-status\r\n\r\nReporting-MTA: dns; "
        "relay.example.org\r\n\r\nFinal-Recipient: rfc822; big@example.net\r\nAction: "
        "failed\r\nStatus: 5.1.1\r\n\r\n"
        "--OUT\r\nContent-Type: message/rfc822\r\n\r\n" +
        returned + "--OUT--\r\n";
    EXPECT_EQ(Described(ReadBounce(report)), Recipients{"big@example.net hard 5.1.1"});

    // This form has no MIME structure: the address stands in angle brackets on its own line, and
    // the status comes from the "(#5.1.1)" in the prose after it. The copy of the mail follows the
    // marker line.
    const QByteArray qmail =
        "From: MAILER-DAEMON@mail.example.net\r\nTo: bounces@example.org\r\n"
        "Subject: failure notice\r\n\r\nThis is a permanent error; I've given up.\r\n\r\n"
        "<large@example.net>:\r\nSorry, no mailbox here by that name. (#5.1.1)\r\n\r\n"
        "--- Below this line is a copy of the message.\r\n\r\n" +
        returned;
    EXPECT_EQ(Described(ReadBounce(qmail)), Recipients{"large@example.net hard 5.1.1"});

    // The failed address only after the first megabyte of text is not looked for.
    const QByteArray late =
        "From: MAILER-DAEMON@mail.example.net\r\nTo: bounces@example.org\r\n"
        "Subject: failure notice\r\n\r\n" +
        attachment + "\r\n<late@example.net>:\r\n550 5.1.1 unknown\r\n";
    // The sender and subject match the mail above that was read as a bounce, but they are not
    // enough by themselves: with the address behind 20 MiB of text, the result is neither.
    EXPECT_EQ(ReadBounce(late).kind, kNeither);
}

// Cut and damaged copies of every fixture are read without a crash (the
// sanitizers watch).
TEST(BounceReaderTest, DamagedCopiesNeverCrash) {
    // The fixed seed makes the damage repeatable for the same set of fixtures, so a crash can be
    // reproduced by running the test again.
    std::mt19937 random(11);
    const QStringList files = QDir(QStringLiteral(BOUNCES_DIR)).entryList(QDir::Files);
    for (const QString& file : files) {
        const QByteArray whole = WithCrLf(Fixture(file.toLatin1().constData()));
        // Cuts at each twelfth from 1/12 to 11/12, so a mail of 1,200 bytes is read at 100, 200
        // and so on up to 1,100 bytes. Multiplying before dividing keeps the integer result from
        // becoming zero.
        for (int cut = 1; cut < 12; ++cut) ReadBounce(whole.left(whole.size() * cut / 12));
        for (int round = 0; round < 12; ++round) {
            // Each round starts from the undamaged mail, so damage doesn't pile up and at most
            // eight bytes differ.
            QByteArray damaged = whole;
            for (int k = 0; k < 8; ++k) {
                // The remainder needs a size above zero, so a fixture must not be empty.
                const auto at = static_cast<qsizetype>(random() % damaged.size());
                // The replacements are bytes with a meaning in mail syntax, such as line ends,
                // boundary dashes and address brackets, plus a null and a byte outside ASCII. The
                // literal holds twelve of them, so indexes 0 to 11 reach each one but not the
                // terminating null.
                damaged[at] = "\0\r\n-:;<>@.=\xff"[random() % 12];
            }
            // The result is ignored because damaged input has no fixed right reading; returning
            // normally is what counts.
            ReadBounce(damaged);
        }
    }
}

}  // namespace
}  // namespace kestrom::requests::test
