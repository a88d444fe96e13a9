/*
 * Checks how an outgoing mail is put together from the stored SMTP settings and the user's input,
 * up to the header text that goes on the wire. Most tests walk a table of cases: they write
 * settings or fill an OutgoingMessage by hand, call one assembly function and compare what it set.
 * The settings store outlives a case, so a value from the case before must be overwritten or
 * removed first, while messages and requests are made anew. The fake clock and random numbers make
 * identifiers and boundaries predictable.
 */
#include "mail/message_assembly.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTimeZone>

#include "config/server_settings.h"
#include "mail/mail_errors.h"
#include "mail/outgoing.h"
#include "mail/wire_message.h"
#include "net/mime_text.h"
#include "platform/error_catalogue.h"
#include "tests/mail/mail_fixture.h"

namespace kestrom::mail::test {
namespace {

using MessageAssemblyTest = MailFixture;

// Index 0 asks for the sender and 1 for the reply address. Name and address are joined by two
// blanks, which stay when the name is empty; without a stored address the sender line is empty,
// even though the name Ann is there. A reply address stored as empty gives <>, while one that is
// not stored gives nothing, so the two states must stay distinct.
TEST_F(MessageAssemblyTest, SenderLinesFollowTheStoredValues) {
    const struct {
        const char* name;  // nullptr: not stored
        const char* address;
        const char* replyTo;
        const char* sender;
        const char* reply;
    } cases[] = {
        {"Ann Example", "ann@example.org", "r@example.org", "Ann Example  <ann@example.org>",
         "<r@example.org>"},
        {"", "ann@example.org", "", "  <ann@example.org>", "<>"},
        {nullptr, "ann@example.org", nullptr, "  <ann@example.org>", ""},
        {"Ann", nullptr, "r@example.org", "", "<r@example.org>"},
    };
    for (const auto& c : cases) {
        QSettings settings(store_->path(), QSettings::IniFormat);
        // The whole group goes first: a name or reply address left over from the case before would
        // hide what a missing key gives.
        settings.remove(QStringLiteral("SMTP"));
        settings.setValue(QStringLiteral("SMTP/SmtpHost"), QStringLiteral("x"));
        if (c.name) settings.setValue(QStringLiteral("SMTP/FromName"), QString::fromUtf8(c.name));
        if (c.address)
            settings.setValue(QStringLiteral("SMTP/FromAddr"), QString::fromUtf8(c.address));
        if (c.replyTo)
            settings.setValue(QStringLiteral("SMTP/ReplyTo"), QString::fromUtf8(c.replyTo));
        // Written out before the store is asked, so the result does not depend on when QSettings
        // would flush by itself.
        settings.sync();
        EXPECT_EQ(GetSenderLine(*store_, 0), QString::fromUtf8(c.sender)) << c.sender;
        EXPECT_EQ(GetSenderLine(*store_, 1), QString::fromUtf8(c.reply)) << c.reply;
    }
}

// The identifier is year, month, day and seconds since midnight, run together without padding: 5
// March 1999 at 10:00:05 gives 1999, 3, 5 and 10 * 3600 + 5 = 36005. The mailer line carries the
// same seconds.
TEST_F(MessageAssemblyTest, TheHeaderCarriesIdentifierMailerAndOrganization) {
    setSmtp("SmtpHost", QStringLiteral(" mail.example.org "));
    setSmtp("FromAddr", QStringLiteral("ann@example.org"));
    const struct {
        QDate date;
        QTime time;
        const char* organization;
        const char* identifier;
        const char* mailer;
        const char* organizationLine;
    } cases[] = {
        {{1999, 3, 5},
         {10, 0, 5},
         "  Example Club ",
         "19993536005",
         "X-Mailer: 36005",
         "Organization: Example Club"},
        {{2026, 12, 22}, {0, 0, 7}, "   ", "202612227", "X-Mailer: 7", ""},
    };
    for (const auto& c : cases) {
        setSmtp("Organization", QString::fromUtf8(c.organization));
        fakes_.clock.date = c.date;
        fakes_.clock.time = c.time;
        OutgoingMessage m;
        ASSERT_EQ(
            SetMessageHeader(*store_, fakes_.clock, fakes_.random, QStringLiteral("  Hello  "), m),
            0);
        EXPECT_EQ(m.subject, QStringLiteral("Hello"));
        EXPECT_EQ(m.identifier, QString::fromLatin1(c.identifier));
        EXPECT_EQ(m.extraHeaders[0], QString::fromLatin1(c.mailer) + kMailerTag);
        // An organization of blanks trims to nothing and leaves an empty entry at index 1, not a
        // field name without a value.
        EXPECT_EQ(m.extraHeaders[1], QString::fromLatin1(c.organizationLine));
    }
    EXPECT_TRUE(fakes_.ui.events.empty());
}

// The server is read once, from the settings, with the sender's domain as
// the client's name; without a server, or without a sender address that
// passes the address rules, nothing is set up and nothing is shown here.
TEST_F(MessageAssemblyTest, PrepareSendNeedsAServerAndAValidSender) {
    // The refused senders differ in kind: none at all, no @ sign, a domain without a dot, two @
    // signs, and a line break that would carry a second SMTP command into the session.
    const struct {
        const char* host;  // nullptr: not stored
        const char* sender;
        int result;
    } cases[] = {
        {" mail.example.org ", " ann@example.org ", 0},
        {"   ", "ann@example.org", kNoServer},
        {nullptr, "ann@example.org", kNoServer},
        {"mail.example.org", "", kNoSenderAddress},
        {"mail.example.org", "owner at lists", kBadSenderAddress},
        {"mail.example.org", "owner@lists", kBadSenderAddress},
        {"mail.example.org", "ann@@example.org", kBadSenderAddress},
        {"mail.example.org", "ann@example.org>\r\nRCPT TO:<x@example.org", kBadSenderAddress},
    };
    for (const auto& c : cases) {
        // setSmtp would leave an empty value behind; removing the key is what makes the nullptr
        // case a host that was never stored.
        QSettings(store_->path(), QSettings::IniFormat).remove(QStringLiteral("SMTP/SmtpHost"));
        if (c.host) setSmtp("SmtpHost", QString::fromLatin1(c.host));
        setSmtp("FromAddr", QString::fromLatin1(c.sender));
        SendRequest r;
        EXPECT_EQ(PrepareSend(*store_, fakes_.clock, fakes_.random, {}, r), c.result) << c.sender;
        if (c.result == 0) {
            EXPECT_EQ(r.server.host, QStringLiteral("mail.example.org"));
            // The client name is the part of the trimmed sender address after the @, not the host
            // that is connected to.
            EXPECT_EQ(r.server.clientName, QStringLiteral("example.org"));
            EXPECT_EQ(r.message.fromAddr, QStringLiteral("ann@example.org"));
        }
    }
    EXPECT_TRUE(fakes_.ui.events.empty());
}

// A header is followed by three line feeds, which show as two blank lines, and a footer is
// preceded by two, which show as one. An empty header or footer brings no line feeds of its own,
// so the first case leaves the text unchanged.
TEST_F(MessageAssemblyTest, TheBodyLiesBetweenHeaderAndFooterWithBareLineFeeds) {
    const struct {
        const char* header;
        const char* footer;
        const char* body;
    } cases[] = {
        {"", "", "Text\nmore"},
        {"H", "", "H\n\n\nText\nmore"},
        {"", "F", "Text\nmore\n\nF"},
        {"H1\nH2", "F", "H1\nH2\n\n\nText\nmore\n\nF"},
    };
    for (const auto& c : cases) {
        setSmtp("MsgHeader", QString::fromUtf8(c.header));
        setSmtp("MsgFooter", QString::fromUtf8(c.footer));
        OutgoingMessage m;
        ASSERT_EQ(SetMessageBody(*store_, QStringLiteral("Text\nmore"), m), 0);
        EXPECT_EQ(m.body, QString::fromUtf8(c.body));
    }
}

// The list is separated by commas; blanks around an entry and empty entries after trailing commas
// are dropped. An empty list succeeds with no parts, whereas a missing file and a folder given as
// a file have different error numbers.
TEST_F(MessageAssemblyTest, AttachmentsKeepThePathsCaseAndNameTheirPartsInLowerCase) {
    const QString docs = folder_.filePath(QStringLiteral("Docs"));
    QDir().mkpath(docs);
    for (const char* name : {"Report.DOC", "x.zip", "Notes.TXT"}) {
        QFile f(docs + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        QString list;
        QStringList names;
        int result;
    } cases[] = {
        {docs + QStringLiteral("/Report.DOC,") + docs + QStringLiteral("/x.zip"),
         {QStringLiteral("report.doc"), QStringLiteral("x.zip")},
         0},
        {QStringLiteral(" ") + docs + QStringLiteral("/Notes.TXT ,,"),
         {QStringLiteral("notes.txt")},
         0},
        {QString(), {}, 0},
        {docs + QStringLiteral("/missing.txt"), {}, err::FileMissing},
        {docs, {}, err::FileAccess},
    };
    for (const auto& c : cases) {
        // Refilled for each case, because the draws decide the boundary: 0.25 gives
        // 25000000000_boundary, and a second part draws 0.5 and replaces it with
        // 50000000000_boundary.
        fakes_.random.values = {0.25, 0.5};
        OutgoingMessage m;
        EXPECT_EQ(SetAttachments(c.list, fakes_.random, m), c.result) << c.list.toStdString();
        if (c.result != 0) continue;
        QStringList names;
        for (const AttachmentPart& a : m.attachments) {
            names << a.name;
            // Only the part's name is put in lower case. A path changed the same way would not be
            // found on a file system that tells Docs from docs.
            EXPECT_TRUE(QFile::exists(a.path)) << a.path.toStdString();
        }
        EXPECT_EQ(names, c.names);
        if (!c.names.isEmpty()) {
            // Every part draws a new boundary; the last one is the message's.
            EXPECT_EQ(m.boundary, c.names.size() == 2 ? QStringLiteral("50000000000_boundary")
                                                      : QStringLiteral("25000000000_boundary"));
        }
    }
}

// Whatever a user types, each header stays one line: a CR or LF becomes a
// blank, names are quoted where they need it, non-ASCII text is encoded.
TEST_F(MessageAssemblyTest, HeaderValuesNeverStartAnotherHeader) {
    // The fields are filled by hand, past the functions that read the settings, so WireHeaders
    // alone has to deal with the line breaks.
    OutgoingMessage m;
    m.fromName = QStringLiteral("Smith, John\r\nBcc: victim@example.net");
    m.fromAddr = QStringLiteral("john@example.org");
    m.replyTo = QStringLiteral("reply@example.org\nX-Evil: 1");
    m.subject = QStringLiteral("Grüße\r\nBcc: victim@example.net");
    m.extraHeaders = {QStringLiteral("X-Mailer: 1") + kMailerTag,
                      QStringLiteral("Organization: Straße\nX-Evil: 2")};
    m.identifier = QStringLiteral("2026122234200");
    m.messageIdRandom = QStringLiteral("77");
    m.date = QDateTime(QDate(2026, 12, 22), QTime(9, 30), QTimeZone(3600));
    m.removeAddress = QStringLiteral("remove@example.org>\r\nX-Evil: 3");
    const QStringList lines = QString::fromUtf8(WireHeaders(m)).split(QStringLiteral("\r\n"));
    // The list is compared whole and in order, so a Bcc or X-Evil that began a line of its own
    // would show up as an extra name.
    const QStringList names = {QStringLiteral("Date"),
                               QStringLiteral("From"),
                               QStringLiteral("Reply-To"),
                               QStringLiteral("To"),
                               QStringLiteral("Subject"),
                               QStringLiteral("Message-ID"),
                               QStringLiteral("X-Mailer"),
                               QStringLiteral("Organization"),
                               QStringLiteral("List-Unsubscribe"),
                               QStringLiteral("MIME-Version")};
    QStringList seen;
    for (const QString& line : lines) {
        // Lines that begin with a blank or a tab continue the header above them and have no name
        // of their own.
        if (line.isEmpty() || line.startsWith(u' ') || line.startsWith(u'\t')) continue;
        seen << line.left(line.indexOf(u':'));
    }
    EXPECT_EQ(seen, names);
    EXPECT_TRUE(lines.contains(QStringLiteral("Date: Tue, 22 Dec 2026 09:30:00 +0100")));
    EXPECT_TRUE(lines.contains(QStringLiteral("To: undisclosed-recipients:;")));
    // Built from the identifier, a dot, the random part and the domain of the sender address.
    EXPECT_TRUE(lines.contains(QStringLiteral("Message-ID: <2026122234200.77@example.org>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MIME-Version: 1.0")));
    // Two bare line feeds could be read as the empty line that ends the headers, and splitting at
    // CR LF above would not reveal them.
    EXPECT_FALSE(WireHeaders(m).contains("\n\n"));
    for (const QString& line : lines) {
        for (QChar ch : line) EXPECT_LT(ch.unicode(), 0x80) << line.toStdString();
    }
}

// Text that cannot fold at a blank goes as encoded words on short lines,
// which a reader joins to the text again; text that can fold keeps its
// words as they are.
TEST_F(MessageAssemblyTest, LongHeadersFoldOrGoAsEncodedPieces) {
    // One word too long for a line is enough to have the subject encoded, even in plain ASCII, as
    // the 200 y show. The last subject is 300 * 5 - 1 = 1499 characters long but has a blank after
    // every fourth letter, so it only folds.
    const struct {
        QString subject;
        bool encoded;
    } cases[] = {
        {QString(5000, u'x'), true},
        {QString(QStringLiteral("Grüße")).repeated(400), true},
        {QStringLiteral("Short ") + QString(200, u'y') + QStringLiteral(" words"), true},
        {QString(QStringLiteral("word ")).repeated(300).trimmed(), false},
    };
    for (const auto& c : cases) {
        OutgoingMessage m;
        m.fromAddr = QStringLiteral("ann@example.org");
        m.subject = c.subject;
        const QByteArray headers = WireHeaders(m);
        int lines = 0;
        for (const QByteArray& line : headers.split('\n')) {
            // The limit of 78 leaves out the line end; splitting at the line feed keeps the CR,
            // which is therefore taken off the count.
            EXPECT_LE(line.size() - (line.endsWith('\r') ? 1 : 0), 78) << line.left(30).constData();
            ++lines;
        }
        // Without this, output with hardly any lines would pass the length check.
        EXPECT_GT(lines, 9);
        EXPECT_EQ(headers.contains("=?"), c.encoded);
        const QString decoded = net::DecodedHeaderText(headers + "\r\nBody\r\n");
        // The line ends on both sides make the match exact: the subject must come back on one
        // line, with nothing lost or added where the pieces were joined.
        EXPECT_TRUE(
            decoded.contains(QStringLiteral("\r\nSubject: ") + c.subject + QStringLiteral("\r\n")))
            << c.subject.left(20).toStdString();
    }
}

}  // namespace
}  // namespace kestrom::mail::test
