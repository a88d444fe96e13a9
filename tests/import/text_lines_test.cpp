/*
 * Checks how TextLineReader cuts a device's bytes into lines and which status ends the reading.
 * ReadAll calls next() on a memory buffer until it answers something other than Status::Line, and
 * the tests compare the gathered lines, that last status or both.
 */
#include "import/text_lines.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace kestrom::import {
namespace {

using Status = TextLineReader::Status;

struct Read {
    QStringList lines;
    Status last;
};

Read ReadAll(const QByteArray& bytes, qsizetype maxLength = 100) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer, maxLength);
    Read read;
    QString line;
    while ((read.last = reader.next(line)) == Status::Line) read.lines.push_back(line);
    return read;
}

// A CR ends a line at once, and an LF right after it belongs to the same end. In a CR CR LF b, the
// first CR ends "a", the second CR and the LF together end an empty line, and "b" ends with the
// data.
TEST(TextLineReader, EndsALineAtCrCrLfOrLf) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    const Case cases[] = {
        {"", {}},
        {"a", {a}},
        {"a\r\n", {a}},
        {"a\rb\r\nc\nd", {a, b, QStringLiteral("c"), QStringLiteral("d")}},
        {"a\n\n", {a, QString()}},
        {"\r\r\n", {QString(), QString()}},
        {"a\n\rb", {a, QString(), b}},
        {"a\r\r\nb", {a, QString(), b}},
        {"a\n\r\nb\r", {a, QString(), b}},
    };
    for (const Case& c : cases) {
        const Read read = ReadAll(c.bytes);
        EXPECT_EQ(read.lines, c.lines) << c.bytes.toHex().constData();
        EXPECT_EQ(read.last, Status::End) << c.bytes.toHex().constData();
    }
}

TEST(TextLineReader, KeepsCrLfTogetherAcrossReads) {
    // The device is read in blocks of 64 KiB; this CR is the block's last byte.
    const QByteArray first(64 * 1024 - 1, 'x');
    // The LF opens the next block. Taken as an end of its own it would add an empty line, giving
    // three lines instead of two.
    const Read read = ReadAll(first + "\r\ny", first.size());
    ASSERT_EQ(read.lines.size(), 2);
    EXPECT_EQ(read.lines[0].size(), first.size());
    EXPECT_EQ(read.lines[1], QStringLiteral("y"));
}

TEST(TextLineReader, GivesEachByteItsOwnCode) {
    const Read read = ReadAll("caf\xe9 \xff\x80\r\n");
    ASSERT_EQ(read.lines.size(), 1);
    EXPECT_EQ(read.lines[0], QStringLiteral("caf\u00e9 \u00ff\u0080"));
}

// A UTF-8 byte-order mark at the start of the device is no text of the
// first line; anywhere else its bytes are characters like any others.
TEST(TextLineReader, SkipsAByteOrderMarkAtTheStart) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    const QString mark = QStringLiteral("\u00ef\u00bb\u00bf");
    // Two literals are split after the mark because a hex escape would take in the a or b that
    // follows as further digits.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "a@example.com\nb",
         {QStringLiteral("a@example.com"), QStringLiteral("b")}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBF\r\nb", {QString(), QStringLiteral("b")}},
        {"a\n\xEF\xBB\xBF"
         "b",
         {QStringLiteral("a"), mark + u'b'}},
        {"\xEF\xBB", {QStringLiteral("\u00ef\u00bb")}},
    };
    for (const Case& c : cases) {
        const Read read = ReadAll(c.bytes);
        EXPECT_EQ(read.lines, c.lines) << c.bytes.toHex().constData();
        EXPECT_EQ(read.last, Status::End) << c.bytes.toHex().constData();
    }
}

TEST(TextLineReader, StopsAtALineTooLongOrANul) {
    // The limit counts neither CR nor LF: 10 characters pass at a limit of 10, 11 do not.
    EXPECT_EQ(ReadAll(QByteArray(10, 'x') + "\r\n", 10).last, Status::End);
    EXPECT_EQ(ReadAll(QByteArray(11, 'x') + "\r\n", 10).last, Status::TooLong);
    // A file without line ends stops at the limit, before it is read whole.
    EXPECT_EQ(ReadAll(QByteArray(1 << 20, 'x'), 10).last, Status::TooLong);

    // The explicit length keeps the bytes from the NUL on, where a plain C string would end.
    const Read nul = ReadAll(QByteArray("ab\ncd\0ef\n", 9));
    EXPECT_EQ(nul.lines, QStringList{QStringLiteral("ab")});
    EXPECT_EQ(nul.last, Status::NotText);
}

}  // namespace
}  // namespace kestrom::import
