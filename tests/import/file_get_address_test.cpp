/*
 * Exercises FileGetAddress, which cuts e-mail address candidates out of a text device line by line
 * and adds the accepted ones to a target, together with its step form FileAddressScan. The
 * fixture's scan helpers feed bytes or a device into the function along with the shared fake
 * target, counters and UI, and the tests then read these back. A normal scan returns its number of
 * candidates, accepted or not, while a NUL in the data gives -1 and a reported error gives 0.
 * State builds up over several scans in one test, so loops over cases reset what they check. The
 * step form works on the same target and counters but throws errors to the caller instead of
 * showing them.
 */
#include "import/file_get_address.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "tests/support/fake_target.h"
#include "tests/support/fakes.h"

namespace kestrom::import {
namespace {

using kestrom::test::FakeTarget;

// A string of one NUL character, so it is not empty, yet it stands for "no delimiter" just as the
// empty string does in the table below.
const QString kNone = QString(QChar(u'\0'));
// The two characters work as an opening and a closing mark, unlike other two-character delimiters
// such as "::", which match nothing.
const QString kBrackets = QStringLiteral("<>");

class FileGetAddressTest : public ::testing::Test {
protected:
    // The data is set before the buffer is opened because QBuffer ignores setData while it is
    // open. The last call picks the device overload below.
    int scan(const QByteArray& bytes, const QString& delimiter) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return scan(buffer, delimiter);
    }
    // The repaint callback stores a copy of the counters at each call, so a test can check the
    // running values after every candidate and not just the final ones.
    int scan(QIODevice& file, const QString& delimiter) {
        return FileGetAddress(file, delimiter, target, counters, ui,
                              [this] { repaints.push_back(counters); });
    }

    FakeTarget target;
    ImportCounters counters;
    kestrom::test::FakeUi ui;
    std::vector<ImportCounters> repaints;
};

struct LineCase {
    QString delimiter;
    QByteArray line;
    // The expected return value. It includes refused candidates, so it can be larger than the size
    // of the added list.
    int candidates;
    QStringList added;
};

TEST_F(FileGetAddressTest, CutsCandidatesOutOfALine) {
    const QString comma = QStringLiteral(",");
    const QString tab = QStringLiteral("\t");
    const QStringList john{QStringLiteral("john@example.com")};
    const QStringList both{QStringLiteral("john@example.com"), QStringLiteral("mary@example.net")};
    const LineCase cases[] = {
        {kNone, "write to john-smith@example.com today", 1, {QStringLiteral("smith@example.com")}},
        {kNone, "Name <john@example.com>", 1, john},
        {kNone, "mail john@example.com.", 0, {}},
        {kNone, "mail john@example.com. Thanks", 1, {}},
        {comma, "john@example.com,mary@example.net", 2, both},
        {comma, "Name:john@example.com", 1, {}},
        {comma, "Name: john@example.com", 1, john},
        {kBrackets, "John Smith <john@example.com>, Mary Jones <mary@example.net>", 2, both},
        // The empty text means no delimiter too.
        {QString(),
         "write to john-smith@example.com today",
         1,
         {QStringLiteral("smith@example.com")}},
        {kNone, "john@example.com mary@example.net", 2, both},
        // Each "@" is examined once, even where both give the same text.
        {comma, "john@example.com;mary@example.net", 2, {}},
        {comma, "john@example.com\tmary@example.net", 2, {}},
        {tab, "john@example.com\tmary@example.net", 2, both},
        {kNone, "john@example.com\tmary@example.net", 2, both},
        // A longer delimiter never matches; only blanks and the line's ends delimit.
        {QStringLiteral("::"), "a::john@example.com::b", 1, {}},
        {QStringLiteral("::"), "a:: john@example.com ::b", 1, john},
        {kNone, "@example.com", 0, {}},
        {comma, "@example.com", 0, {}},
        {kNone, "john@", 0, {}},
        {comma, "x john@", 0, {}},
        // A "." first on the line fails the plain left scan; a delimited one drops it.
        {kNone, ".john@example.com", 0, {}},
        {comma, ".john@example.com", 1, john},
        {kNone, "{john@example.com", 1, john},
        // With a delimiter a "." at the end of the line is dropped, without it
        // the candidate is lost.
        {comma, "john@example.com.", 1, john},
        {comma, "x@y.", 0, {}},
        {comma, "john@example.com,", 1, john},
        {kBrackets, "<john@example.com", 1, john},
        {kBrackets, "john@example.com>", 1, john},
    };
    for (const LineCase& c : cases) {
        // Many rows use the same address, and one left over from an earlier row would be refused
        // as a duplicate. Fresh counters let each row be compared with absolute numbers.
        target = FakeTarget();
        counters = ImportCounters();
        EXPECT_EQ(scan(c.line, c.delimiter), c.candidates) << c.line.constData();
        EXPECT_EQ(target.added, c.added) << c.line.constData();
        // This equality holds because the refused candidates in the table are illegal, and those
        // do not raise addressesFound. A duplicate would raise it, as the counting test below
        // shows.
        EXPECT_EQ(counters.addressesFound, c.added.size()) << c.line.constData();
        EXPECT_EQ(counters.duplicateOrIllegal, c.candidates - c.added.size()) << c.line.constData();
    }
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(FileGetAddressTest, EndsLinesAtCrCrLfAndLf) {
    // With a delimiter a line break inside a line would glue two addresses
    // into one illegal candidate.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("list.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is opened without the Text flag, so these bytes are stored unchanged on every
    // platform. They hold a lone CR, a CR LF, a lone LF and an empty line, which adds no
    // candidate.
    file.write("a@example.com\rb@example.net\r\nc@example.org\nd@example.info\n\ne@example.com");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    EXPECT_EQ(scan(file, QStringLiteral(",")), 5);
    EXPECT_EQ(target.added,
              (QStringList{QStringLiteral("a@example.com"), QStringLiteral("b@example.net"),
                           QStringLiteral("c@example.org"), QStringLiteral("d@example.info"),
                           QStringLiteral("e@example.com")}));
}

TEST_F(FileGetAddressTest, ScansFromTheCurrentPosition) {
    QBuffer buffer;
    buffer.setData("a@example.com\nb@example.net\n");
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(14);
    EXPECT_EQ(scan(buffer, kNone), 1);
    EXPECT_EQ(target.added, QStringList{QStringLiteral("b@example.net")});
}

TEST_F(FileGetAddressTest, CountsEachCandidateAndRepaintsAfterIt) {
    const QByteArray file =
        "From john-doe@example.com\r\n"  // doe@example.com
        "To: JOHN_DOE@example.com, Doe@Example.com\r\n"
        "Cc: mary@example.net\r\n";
    EXPECT_EQ(scan(file, kNone), 4);
    EXPECT_EQ(target.added,
              (QStringList{QStringLiteral("doe@example.com"), QStringLiteral("mary@example.net")}));
    ASSERT_EQ(repaints.size(), 4u);
    // Each row is found, refused, imported. The first candidate is imported. The second is illegal
    // and raises only the refused count. The third repeats the first in different case, so it
    // counts as both found and refused. The fourth is imported, which leaves 2 refused against 3
    // found, or 66.67 percent.
    const int expected[4][3] = {{1, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 2, 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(repaints[i].addressesFound, expected[i][0]) << i;
        EXPECT_EQ(repaints[i].duplicateOrIllegal, expected[i][1]) << i;
        EXPECT_EQ(repaints[i].totalImported, expected[i][2]) << i;
    }
    EXPECT_EQ(DuplicatesPercentage(counters), QStringLiteral("66.67"));
}

TEST_F(FileGetAddressTest, AddsToCountersAlreadyShown) {
    counters = ImportCounters{5, 1, 5};
    // The return value covers this scan alone, while the counters go on from the values they
    // already had.
    EXPECT_EQ(scan("john@example.com\r\n", kNone), 1);
    EXPECT_EQ(counters.addressesFound, 6);
    EXPECT_EQ(counters.duplicateOrIllegal, 1);
    EXPECT_EQ(counters.totalImported, 6);
}

TEST_F(FileGetAddressTest, ScansALineOf32767Characters) {
    const QByteArray address = " john@example.com";
    // The padding is shortened by the 17 bytes of the address and its leading blank, so the line
    // is exactly at the limit. The CR LF added below does not count towards it, and the blank
    // keeps the padding out of the candidate.
    const QByteArray line = QByteArray(kMaxLineLength - address.size(), 'x') + address;
    EXPECT_EQ(scan(line + "\r\nmary@example.net", kNone), 2);
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(FileGetAddressTest, ALongerLineEndsTheScanWithTheErrorReport) {
    const QByteArray address = " john@example.com";
    const QByteArray line = QByteArray(kMaxLineLength + 1 - address.size(), 'x') + address;
    // One character over the limit ends the scan. The result is 0 although the first address was
    // already added and stays in the target, and the line after the long one is not reached.
    EXPECT_EQ(scan("anne@example.org\n" + line + "\nmary@example.net\n", kNone), 0);
    EXPECT_EQ(target.added, QStringList{QStringLiteral("anne@example.org")});
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].kind, kestrom::test::UiEvent::Kind::Beep);
    EXPECT_EQ(ui.events[1].text, QStringLiteral("Error 6: Overflow"));
    EXPECT_EQ(ui.events[1].title, QStringLiteral("FileGetAddress()"));
    EXPECT_EQ(ui.events[1].icon, Icon::Exclamation);
}

TEST_F(FileGetAddressTest, AFailedInsertEndsTheScanWithTheErrorReport) {
    target.failAt = 2;
    target.failWith = 3026;
    EXPECT_EQ(scan("a@example.com\nb@example.com\nc@example.com\n", kNone), 0);
    EXPECT_EQ(target.added, QStringList{QStringLiteral("a@example.com")});
    // The failing address is already counted as found and repainted when its insert fails, but it
    // is not counted as imported.
    EXPECT_EQ(counters.addressesFound, 2);
    EXPECT_EQ(counters.totalImported, 1);
    EXPECT_EQ(repaints.size(), 2u);
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error 3026: The disk is full."));
    EXPECT_EQ(boxes[0].title, QStringLiteral("FileGetAddress()"));
}

// A list refuses an address longer than its field; that address is counted
// as refused and the next lines are still read. Other insert failures end
// the scan.
TEST_F(FileGetAddressTest, AnAddressTooLongForTheListIsRefusedAndTheScanGoesOn) {
    const struct {
        int error;
        int result;
        QStringList added;
        size_t boxes;
    } cases[] = {
        {3163, 3, {QStringLiteral("a@example.com"), QStringLiteral("c@example.com")}, 0},
        {3026, 0, {QStringLiteral("a@example.com")}, 1},
    };
    for (const auto& c : cases) {
        target = FakeTarget();
        target.failAt = 2;
        target.failWith = c.error;
        counters = ImportCounters();
        ui.clear();
        EXPECT_EQ(scan("a@example.com\nb@example.com\nc@example.com\n", kNone), c.result);
        EXPECT_EQ(target.added, c.added) << c.error;
        EXPECT_EQ(ui.boxes().size(), c.boxes) << c.error;
        if (c.error == 3163) {
            EXPECT_EQ(counters.addressesFound, 3);
            EXPECT_EQ(counters.duplicateOrIllegal, 1);
            EXPECT_EQ(counters.totalImported, 2);
        }
    }
}

// The step form reads one line a step, ends with the same result, and
// throws what the whole scan would report.
TEST_F(FileGetAddressTest, TheStepFormScansALineAStep) {
    QBuffer buffer;
    buffer.setData("a@example.com b@example.net\r\nno address\nc@example.org\n");
    buffer.open(QIODevice::ReadOnly);
    FileAddressScan steps(buffer, kNone, target, counters,
                          [this] { repaints.push_back(counters); });
    std::vector<int> seen;
    while (steps.Step()) seen.push_back(steps.result());
    // The result is a running total: the first line holds two addresses, the second none and the
    // third one. Repaints follow candidates, not steps, so there are three of them even though one
    // step found nothing.
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(steps.result(), 3);
    EXPECT_FALSE(steps.Step());
    EXPECT_EQ(repaints.size(), 3u);

    static const char binary[] = "a@example.com\n\0";
    buffer.close();
    // The explicit size keeps the embedded NUL, which a conversion from a plain C string would cut
    // off. Subtracting 1 leaves out only the terminator that the compiler adds.
    buffer.setData(QByteArray(binary, sizeof binary - 1));
    buffer.open(QIODevice::ReadOnly);
    FileAddressScan notText(buffer, kNone, target, counters);
    while (notText.Step()) {
    }
    EXPECT_EQ(notText.result(), -1);

    buffer.close();
    buffer.setData(QByteArray(kMaxLineLength + 1, 'x'));
    buffer.open(QIODevice::ReadOnly);
    FileAddressScan tooLong(buffer, kNone, target, counters);
    try {
        tooLong.Step();
        ADD_FAILURE() << "no error";
    } catch (const KestromError& e) {
        EXPECT_EQ(e.number(), 6);
    }
    // After throwing, the scan counts as finished, so another call returns false and does not
    // throw again.
    EXPECT_FALSE(tooLong.Step());
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(FileGetAddressTest, AFileHoldingNulIsNoTextFile) {
    // The blank after "\x04" matters: a hex escape takes every hex digit that follows, so a "b"
    // directly behind it would become part of the escape. The address before the NUL is still
    // added, the one after it is not.
    static const char bytes[] = "a@example.com\r\nPK\0\0\x03\x04 b@example.com\r\n";
    EXPECT_EQ(scan(QByteArray(bytes, sizeof bytes - 1), kNone), -1);
    EXPECT_EQ(target.added, QStringList{QStringLiteral("a@example.com")});
    EXPECT_TRUE(ui.events.empty());
}

TEST_F(FileGetAddressTest, AFileWithoutAddressesGivesNoCandidates) {
    EXPECT_EQ(scan("", kNone), 0);
    EXPECT_EQ(scan("Dear all,\r\nno addresses here.\r\n", kNone), 0);
    EXPECT_TRUE(ui.events.empty());
    EXPECT_TRUE(repaints.empty());
}

// A device whose reads fail after its first bytes.
class FailingDevice final : public QIODevice {
protected:
    // The first call hands out one complete line, limited to the space the caller offers, and
    // later calls return -1, which QIODevice uses to signal an error.
    qint64 readData(char* data, qint64 maxSize) override {
        if (served_) return -1;
        served_ = true;
        const QByteArray first = "a@example.com\n";
        const qint64 n = std::min<qint64>(maxSize, first.size());
        std::copy_n(first.constData(), n, data);
        return n;
    }
    // QIODevice declares this pure virtual, so it must be defined even though the device is only
    // read.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool served_ = false;
};

TEST_F(FileGetAddressTest, AReadErrorEndsTheScanWithTheErrorReport) {
    FailingDevice device;
    // Unbuffered mode makes QIODevice pass reads on to readData without filling its own buffer
    // first.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    EXPECT_EQ(scan(device, kNone), 0);
    EXPECT_EQ(target.added, QStringList{QStringLiteral("a@example.com")});
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start is compared, so the test fixes the error number but not the wording after it.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 57: ")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].title, QStringLiteral("FileGetAddress()"));
}

}  // namespace
}  // namespace kestrom::import
