#include "platform/text.h"

#include <gtest/gtest.h>

namespace kestrom {
namespace {

struct TrimCase {
    const char16_t* input;
    const char16_t* trimmed;
    const char16_t* left;
    const char16_t* right;
};

TEST(Trim, RemovesBlanksOnlyAtBothEnds) {
    const TrimCase cases[] = {
        {u"", u"", u"", u""},
        {u"   ", u"", u"", u""},
        {u"  a b  ", u"a b", u"a b  ", u"  a b"},
        {u"\ta\t", u"\ta\t", u"\ta\t", u"\ta\t"},
        {u" \r\nx\n ", u"\r\nx\n", u"\r\nx\n ", u" \r\nx\n"},
    };
    for (const TrimCase& c : cases) {
        const QString in = QString::fromUtf16(c.input);
        EXPECT_EQ(Trim(in), QString::fromUtf16(c.trimmed)) << in.toStdString();
        EXPECT_EQ(LTrim(in), QString::fromUtf16(c.left)) << in.toStdString();
        EXPECT_EQ(RTrim(in), QString::fromUtf16(c.right)) << in.toStdString();
    }
}

}  // namespace
}  // namespace kestrom
