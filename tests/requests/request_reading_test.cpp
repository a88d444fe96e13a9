// How a message is read as a request: the keyword tests over its header
// text, and the sender taken from its From header.
#include <gtest/gtest.h>

#include "requests/message_sender.h"
#include "requests/request_keywords.h"

namespace kestrom::requests::test {
namespace {

TEST(RequestKeywords, AreSearchedFromTheSubjectLineToTheEnd) {
    // Both answers are given for each text, as one keyword contains the other: "unsubscribe" holds
    // "subscribe" and must count as a removal only. The misspelt "unsuscribe" is neither, for it
    // rules out subscribing without being a removal keyword. Spaces before a leading subject line
    // do not turn the text into a request.
    const struct {
        const char* text;
        bool remove;
        bool subscribe;
    } cases[] = {
        {"From: a@example.com\r\nSubject: Please REMOVE me", true, false},
        {"From: a@example.com\r\nSubject: unsubscribe", true, false},
        {"From: a@example.com\r\nSUBJECT: Subscribe", false, true},
        {"From: a@example.com\r\nSubject: suscribe me", false, true},
        {"From: a@example.com\r\nSubject: subscibe", false, true},
        {"From: a@example.com\r\nSubject: suscibe", false, true},
        {"From: a@example.com\r\nSubject: subsribe", false, true},
        // The exclusion is searched to the end, past the subject line.
        {"From: a@example.com\r\nSubject: subscribe\r\nX-Note: unsubscribe later", true, false},
        {"From: a@example.com\r\nSubject: suscribe\r\nX-Note: unsuscribe", false, false},
        // A keyword before the subject line does not count.
        {"From: remove-subscribe@example.com\r\nSubject: hello", false, false},
        {"From: a@example.com\r\nTo: b@example.com", false, false},
        // A text that begins with its subject line is no request.
        {"Subject: remove me", false, false},
        {"   Subject: subscribe", false, false},
        {"From: a@example.com\r\nSubject: Grüße, REMOVE", true, false},
        {"From: İlker@example.com\r\nSUBJECT: İ SUBSCRIBE", false, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // The literals are UTF-8 and must be decoded as such. The capital İ can grow to two
        // characters when lower-cased, so a position found in a lower-cased copy need not fit the
        // original text; the case with İ before and after the subject line guards against mixing
        // the two.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(IsRemoveMessage(text), c.remove) << c.text;
        EXPECT_EQ(IsSubscribeMessage(text), c.subscribe) << c.text;
    }
}

TEST(RequestKeywords, OnePairIsTheKeywordFromThePositionWithoutTheExclusion) {
    // In "subject: subscribe" the keyword begins at 9 counted from 0, or at 10 counted from 1, so
    // a start of 11 lies past its first letter either way. A start of 0 finds nothing although the
    // keyword follows, and so does 40, beyond the 18 characters of the text.
    const struct {
        const char* text;
        qsizetype start;
        bool found;
    } cases[] = {
        {"subject: subscribe", 1, true},
        {"subject: subscribe", 11, false},      // the keyword begins before the start
        {"unsub subject: subscribe", 7, true},  // so does the exclusion
        {"subject: subscribe unsub", 1, false},
        {"subject: subscribe", 0, false},
        {"subject: subscribe", 40, false},
        {"subject: Subscribe", 1, false},  // compared exactly
    };
    for (const auto& c : cases) {
        // Case counts here, while IsRemoveMessage and IsSubscribeMessage accept capitals; a caller
        // that wants to ignore case has to lower-case the text first.
        EXPECT_EQ(HasKeywordWithout(QString::fromUtf8(c.text), u"subscribe", u"unsub", c.start),
                  c.found)
            << c.text << " " << c.start;
    }
}

TEST(SenderAddress, IsTheOneMailboxOfTheFromHeader) {
    // With the domain this makes 82 characters, which is over-long but still returned whole. The
    // later case of 262 characters yields nothing, so the upper limit lies somewhere between the
    // two.
    const QByteArray longLocal(70, 'x');
    // An empty sender stands for "no single usable address". Where the header leaves a choice, as
    // with two From headers, several addresses or a group, the answer is empty rather than the
    // first one found, since a wrong pick would remove somebody who never asked. An address inside
    // a display name is no choice: the one in angle brackets counts.
    const struct {
        const char* what;
        QByteArray message;
        const char* sender;
    } cases[] = {
        {"plain", "From: joe@example.com\r\nSubject: remove\r\n\r\nbody\r\n", "joe@example.com"},
        {"display name", "From: Joe Bloggs <joe@example.com>\r\n\r\n", "joe@example.com"},
        {"angle only", "From: <joe@example.com>\r\n\r\n", "joe@example.com"},
        {"no space after the colon", "From:joe@example.com\r\n\r\n", "joe@example.com"},
        {"header name in capitals", "FROM: joe@example.com\r\n\r\n", "joe@example.com"},
        {"LF line ends", "From: joe@example.com\nSubject: x\n\nbody\n", "joe@example.com"},
        {"folded", "From: Joe Bloggs\r\n <joe@example.com>\r\n\r\n", "joe@example.com"},
        {"encoded display name", "From: =?UTF-8?B?SsO2cmc=?= <jorg@example.com>\r\n\r\n",
         "jorg@example.com"},
        {"8-bit display name", "From: J\xf6rg M\xfcller <jorg@example.com>\r\n\r\n",
         "jorg@example.com"},
        {"address in the display name", "From: \"boss@example.com\" <joe@example.net>\r\n\r\n",
         "joe@example.net"},
        {"From in the subject first",
         "Subject: From me, remove\r\nTo: list@example.org\r\nFrom: joe@example.com\r\n\r\n",
         "joe@example.com"},
        {"another header ending in From",
         "X-Original-From: ann@example.org\r\nFrom: joe@example.com\r\n\r\n", "joe@example.com"},
        {"only in the body", "Subject: remove\r\n\r\nFrom: joe@example.com\r\n", ""},
        {"no From", "To: list@example.org\r\nSubject: remove\r\n\r\n", ""},
        {"empty From", "From:\r\nSubject: remove\r\n\r\n", ""},
        {"two From headers", "From: joe@example.com\r\nFrom: ann@example.org\r\n\r\n", ""},
        {"several addresses", "From: joe@example.com, ann@example.org\r\n\r\n", ""},
        {"a group", "From: friends: joe@example.com;\r\n\r\n", ""},
        {"an address the rules refuse", "From: john.smith@example.com\r\n\r\n", ""},
        {"no address", "From: Joe Bloggs\r\n\r\n", ""},
        {"over-long", "From: " + longLocal + "@example.com\r\n\r\n",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx@example.com"},
        {"longer than any address", "From: " + QByteArray(250, 'x') + "@example.com\r\n\r\n", ""},
        {"no message", "", ""},
    };
    for (const auto& c : cases) {
        // The address is compared exactly, so a display name, a bracket or a stray space left in
        // the result fails the case.
        EXPECT_EQ(SenderAddress(c.message), QString::fromLatin1(c.sender)) << c.what;
    }
}

}  // namespace
}  // namespace kestrom::requests::test
