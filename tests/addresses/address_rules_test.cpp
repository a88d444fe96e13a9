#include "addresses/address_rules.h"

#include <gtest/gtest.h>

#include "tests/support/fake_target.h"

namespace kestrom::addresses {
namespace {

using kestrom::test::FakeTarget;

// Shared by the tables of the tests that answer yes or no about a text.
struct TextCase {
    QString text;
    bool expected;
};

TEST(IsValidAddress, JudgesByTheCharacterRules) {
    // Compare neighbouring rows to read the rules. One dot after the "@" passes, a second dot
    // anywhere fails, and so does none at all. A dot touching the "@" fails on either side.
    // Hyphen, underscore, space and comma are refused, but "{" is taken.
    const TextCase cases[] = {
        {QStringLiteral("john@example.com"), true},
        {QStringLiteral("JOHN@EXAMPLE.COM"), true},
        {QStringLiteral("john.smith@example.com"), false},
        {QStringLiteral("john@mail.example.com"), false},
        {QStringLiteral("john@example"), false},
        {QStringLiteral("john-doe@example.com"), false},
        {QStringLiteral("john_doe@example.com"), false},
        {QStringLiteral("{john@example.com"), true},
        // "spam" in any case; an address without it passes.
        {QStringLiteral("user@example.com"), true},
        {QStringLiteral("Spam@example.com"), false},
        {QStringLiteral("xspamx@example.com"), false},
        {QStringLiteral("john@antiSPAM.com"), false},
        {QStringLiteral("@example.com"), false},
        {QStringLiteral("john.@example.com"), false},
        {QStringLiteral("john@.example.com"), false},
        // The same where that "." is the only one.
        {QStringLiteral("john.@examplecom"), false},
        {QStringLiteral("john@.examplecom"), false},
        {QStringLiteral("john @example.com"), false},
        {QStringLiteral("john,@example.com"), false},
        {QStringLiteral("john@@example.com"), false},
        {QStringLiteral("john@example.com@"), false},
        {QStringLiteral("jo|hn@example.com"), false},
        {QStringLiteral("john@example.com "), false},
        {QStringLiteral("john\t@example.com"), false},
        {QStringLiteral("john@example.com\r"), false},
        {QString(), false},
        // An "@" at the end has nothing after it to be wrong.
        {QStringLiteral("jo.hn@"), true},
        // Codes above 127 belong to no class, whether Latin-1 or wider.
        {QStringLiteral("j\u00f6hn@example.com"), false},
        {QStringLiteral("j\u0100hn@example.com"), false},
    };
    // EXPECT_EQ carries on after a failure, so one run reports each wrong row, and the streamed
    // text tells which row it was.
    for (const TextCase& c : cases)
        EXPECT_EQ(IsValidAddress(c.text), c.expected) << c.text.toStdString();
}

// A sender need only be a mailbox a server takes; the harvesting rules
// above would refuse most real ones.
TEST(IsMailboxAddress, TakesWhatAServerTakesAsASender) {
    // The refused rows cover missing or doubled "@", dots at an edge or in a row, labels that
    // begin or end with a hyphen, and quoted names. The row with "\r\n" matters because a line
    // break ends an SMTP command: what follows it would be read as a command of its own.
    const std::pair<const char*, bool> cases[] = {
        {"ann@example.org", true},
        {"john.doe@mail.example.org", true},
        {"list-owner+news@x-y.example", true},
        {"o'brien@example.ie", true},
        {"owner at lists", false},
        {"owner@lists", false},
        {"ann@@example.org", false},
        {"@example.org", false},
        {"ann@", false},
        {"ann.@example.org", false},
        {".ann@example.org", false},
        {"an..n@example.org", false},
        {"ann@example..org", false},
        {"ann@-example.org", false},
        {"ann@example-.org", false},
        {"ann@exa_mple.org", false},
        {"ann@example.org>\r\nRCPT TO:<x@example.org", false},
        {"ann example@example.org", false},
        {"\"ann\"@example.org", false},
    };
    for (const auto& [text, mailbox] : cases) {
        EXPECT_EQ(IsMailboxAddress(QString::fromLatin1(text)), mailbox) << text;
    }
    // SMTP allows 64 characters before the "@", so 64 is the last length that passes and 65 the
    // first that fails.
    EXPECT_TRUE(IsMailboxAddress(QString(64, u'a') + QStringLiteral("@example.org")));
    EXPECT_FALSE(IsMailboxAddress(QString(65, u'a') + QStringLiteral("@example.org")));
    // A label of a domain name may have 63 characters at most, so this one of 64 is one too long.
    EXPECT_FALSE(
        IsMailboxAddress(QStringLiteral("ann@") + QString(64, u'a') + QStringLiteral(".org")));
    // Kept out of the table because fromLatin1 would read the two UTF-8 bytes of the "ö" as two
    // separate characters.
    EXPECT_FALSE(IsMailboxAddress(QStringLiteral("jörg@example.org")));
}

TEST(HasAddress, NeedsADotBeforeTheNextRightStopper) {
    const TextCase cases[] = {
        {QStringLiteral("joe@example.com"), true},
        {QStringLiteral("Joe <joe@example.com>"), true},
        {QStringLiteral("joe@exa_mple.com"), true},
        {QStringLiteral("joe@example"), false},
        {QStringLiteral("no address here."), false},
        {QStringLiteral("joe.x@example"), false},
        {QStringLiteral("joe@example com.org"), false},
        {QStringLiteral("joe@example\tcom.org"), false},
        {QStringLiteral("joe@example\"com.org"), false},
        {QStringLiteral("<joe@example>.com"), false},
        {QStringLiteral("joe@example mary@example.net"), false},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(HasAddress(c.text), c.expected) << c.text.toStdString();
}

// An empty sender means that no address is expected from the header.
struct FromCase {
    QString header;
    QString sender;
};

TEST(GetFromAddress, TakesTheSenderOutOfAHeader) {
    const FromCase cases[] = {
        {QStringLiteral("From: joe@example.com"), QStringLiteral("joe@example.com")},
        {QStringLiteral("From:joe@example.com"), QString()},
        {QStringLiteral("Fromjoe@example.com"), QString()},
        {QStringLiteral("Subject: joe@example.com"), QString()},
        {QStringLiteral("from: joe@example.com"), QString()},
        {QStringLiteral("From: \"Joe\" <joe@example.com>"), QStringLiteral("joe@example.com")},
        {QStringLiteral("From:\tjoe@example.com"), QStringLiteral("joe@example.com")},
        {QStringLiteral("From: joe.bloggs@example.com"), QString()},
        {QStringLiteral("From: joe@example"), QString()},
        // The first "@" after "From" counts, not one before it.
        {QStringLiteral("To: list@example.org\r\nFrom: joe@example.com"),
         QStringLiteral("joe@example.com")},
        // A line break ends the address, so the next header line stays out.
        {QStringLiteral("Received: by mx\r\nFrom: joe@example.com\r\nSubject: remove\r\n"),
         QStringLiteral("joe@example.com")},
        {QStringLiteral("From: Joe <joe@example.com>\nTo: list@example.org\n"),
         QStringLiteral("joe@example.com")},
        {QStringLiteral("From: joe@example.com\rTo: list@example.org"),
         QStringLiteral("joe@example.com")},
        // On the left a line break is no stopper.
        {QStringLiteral("Reply From:\r\njoe@example.com"), QString()},
    };
    for (const FromCase& c : cases)
        EXPECT_EQ(GetFromAddress(c.header), c.sender) << c.header.toStdString();
}

TEST(AddAddressFromText, AddsOnceThenCountsTheDuplicate) {
    FakeTarget target;
    const QString text = QStringLiteral("Joe Bloggs <joe@example.com>");
    // The same target serves all three calls, since the later ones depend on what the first added.
    EXPECT_EQ(AddAddressFromText(text, target), 1);
    EXPECT_EQ(AddAddressFromText(text, target), 0);
    // Upper case makes no new address. The list keeps the spelling that came first.
    EXPECT_EQ(AddAddressFromText(QStringLiteral("JOE@EXAMPLE.COM"), target), 0);
    EXPECT_EQ(target.added, QStringList{QStringLiteral("joe@example.com")});
}

TEST(AddAddressFromText, AnswersByWhatTheTextHolds) {
    struct Case {
        QString text;
        int result;
        QString added;
    };
    const Case cases[] = {
        {QStringLiteral("no address"), -1, {}},
        {QStringLiteral("joe@example"), -1, {}},
        {QStringLiteral("joe@exa_mple.com"), -1, {}},
        {QStringLiteral("joe.@example.com"), 0, {}},
        // Everything back to the stopper belongs to the candidate.
        {QStringLiteral("Name:joe@example.com"), 0, {}},
        // The right scan stops at the first character that is no field character.
        {QStringLiteral("\"mary@example.net\""), 1, QStringLiteral("mary@example.net")},
        {QStringLiteral("anne@example.org-list"), 1, QStringLiteral("anne@example.org")},
        {QStringLiteral("bob@example.net."), 0, {}},
        {QStringLiteral("subscribe\tJ.Doe@example.com"), 0, {}},
        {QStringLiteral("subscribe\tJDoe@example.com please"), 1,
         QStringLiteral("JDoe@example.com")},
    };
    for (const Case& c : cases) {
        // A new target for each row, so that no address counts as a duplicate of one from an
        // earlier row.
        FakeTarget target;
        EXPECT_EQ(AddAddressFromText(c.text, target), c.result) << c.text.toStdString();
        // Compares the whole list, so an extra address fails the row too. An empty added stands
        // for an empty list, not for a list with one empty string.
        EXPECT_EQ(target.added, c.added.isEmpty() ? QStringList() : QStringList{c.added})
            << c.text.toStdString();
    }
}

TEST(AddAddressFromText, AFailedInsertAddsNothing) {
    FakeTarget target;
    target.failAt = 1;
    // A failed insert gives 0, the same as a duplicate or a refused candidate. The result can't
    // tell them apart, so the list is checked as well.
    EXPECT_EQ(AddAddressFromText(QStringLiteral("joe@example.com"), target), 0);
    EXPECT_TRUE(target.added.isEmpty());
}

}  // namespace
}  // namespace kestrom::addresses
