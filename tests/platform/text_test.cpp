/*
 * Compares the string helpers with tables of inputs and their expected results, one row per rule
 * or edge case. Inputs are built as QString, passed to the helper and compared for exact equality,
 * and the input is printed on failure where the check streams it.
 */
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

// Only the space character counts as a blank here: "\ta\t" comes back whole, and in " \r\nx\n "
// the line ends stay while the outer spaces go.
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

// Spaces go at both ends, but only one leading newline goes with them: "\n\nabc" keeps its second
// one, and " \nabc" becomes "abc". Tabs and inner newlines stay.
TEST(TextHelpers, LStrip) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"\nabc", u"abc"}, {u"\n\nabc", u"\nabc"}, {u" \nabc", u"abc"},  {u"  abc  ", u"abc"},
        {u"", u""},         {u"    ", u""},         {u"\tabc", u"\tabc"}, {u"ab\ncd", u"ab\ncd"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(LStrip(QString::fromUtf16(in)), QString::fromUtf16(out));
    }
}

// The file name comes back in lower case while the folder keeps its case. A file directly under
// the root gives an empty folder, not "/", and a trailing slash gives an empty file name.
TEST(TextHelpers, PathParts) {
    struct Case {
        const char* path;
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"/home/Ann/Mail/List.TXT", "/home/Ann/Mail", "list.txt"},
        {" Name.TXT ", "", "name.txt"},
        {"/List.txt", "", "list.txt"},
        {"Mail/List.txt", "Mail", "list.txt"},
        {"/home/ann/", "/home/ann", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(GetPathFolder(path), QString::fromLatin1(c.folder)) << c.path;
        EXPECT_EQ(GetPathFileName(path), QString::fromLatin1(c.file)) << c.path;
    }
}

}  // namespace
}  // namespace kestrom
