/*
 * Puts each pattern through LikePattern and lets the SQLite engine run the resulting LIKE, so the
 * cases check what really matches and not how the translated pattern is spelled.
 */
#include "database/like_pattern.h"

#include <gtest/gtest.h>

#include "tests/database/database_fixture.h"

namespace kestrom::database::test {
namespace {

using LikePatternTest = DatabaseTest;

TEST_F(LikePatternTest, PatternsMatchInTheEngineAsTheyReadWithoutRegardToCase) {
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        bool matches;
    };
    const Case cases[] = {
        {u"*.org", u"ann@example.org", true},
        {u"*.org", u"ann@example.ORG", true},
        {u"*.org", u"ann@example.org.uk", false},
        {u"*.co*", u"bob@shop.co.uk", true},
        {u"*.co*", u"carl.cox@mail.org", true},
        {u"*.co*", u"dora@uni.edu", false},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        // The engine's own wildcards in the text are plain characters.
        {u"50%*", u"50%off", true},
        {u"50%*", u"500", false},
        {u"a_b", u"a_b", true},
        {u"a_b", u"axb", false},
        {u"back\\slash", u"back\\slash", true},
        {u"m\u00fcller*", u"m\u00fcller@example.de", true},
    };
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(pattern.toStdString() + " / " + text.toStdString());
        // The text is bound as ?1 and the translated pattern as ?2. The ESCAPE clause makes the
        // backslash the engine's escape character, which is how a percent sign or underscore can
        // stand for itself: 50%* has to find 50%off but not 500, and a_b must not find axb.
        const QVariant match = dbs_->ListDb->scalar(QStringLiteral("SELECT ?1 LIKE ?2 ESCAPE '\\'"),
                                                    {text, LikePattern(pattern)});
        EXPECT_EQ(match.toInt() == 1, c.matches);
    }
}

}  // namespace
}  // namespace kestrom::database::test
