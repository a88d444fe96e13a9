// Feeds arbitrary bytes to every address rule and checks what must hold
// whatever the input.
#include <QBuffer>
#include <QSet>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "addresses/address_rules.h"
#include "import/file_get_address.h"
#include "platform/text.h"
#include "tests/support/fakes.h"

namespace {

using namespace kestrom;
using namespace kestrom::addresses;
using namespace kestrom::import;

// Aborts so that the fuzzer records the input as a crash, and unlike assert it stays active when
// NDEBUG is set. The do-while makes it one statement, so "if (valid) CHECK(...);" parses as
// expected.
#define CHECK(condition)                                                                       \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: CHECK(%s) failed\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

class SetTarget final : public AddressTarget {
public:
    bool IsAbsent(const QString& address) override { return !keys.contains(address.toLower()); }
    int Add(const QString& address) override {
        // The rules must judge an address before they hand it over, so an illegal one arriving
        // here is already an error.
        CHECK(IsValidAddress(address));
        keys.insert(address.toLower());
        added.push_back(address);
        return 0;
    }
    QSet<QString> keys;
    QStringList added;
};

// The first two entries turn delimiting off. "<>" has different left and right characters, and
// "::" is longer than one character, so it matches none and only blanks and line ends stop a scan.
// "@" and "." clash with the address itself on purpose of coverage.
const QString kDelimiters[] = {
    QString(QChar(u'\0')), QString(),           QStringLiteral(","), QStringLiteral("\t"),
    QStringLiteral(" "),   QStringLiteral(":"), QStringLiteral(";"), QStringLiteral("<>"),
    QStringLiteral("::"),  QStringLiteral("@"), QStringLiteral("."), QStringLiteral(">"),
};

// The rules on one text: each answer is one the rule can give.
void CheckText(const QString& text) {
    const bool valid = IsValidAddress(text);
    if (valid) CHECK(text.contains(u'@'));
    if (HasAddress(text)) CHECK(text.contains(u'@'));

    const QString sender = GetFromAddress(text);
    // Finding no sender is a proper answer. One that is found must be valid and stand in the text
    // unchanged.
    if (!sender.isEmpty()) {
        CHECK(IsValidAddress(sender));
        CHECK(text.contains(sender));
    }

    SetTarget target;
    const int first = AddAddressFromText(text, target);
    CHECK(first >= -1 && first <= 1);
    CHECK(target.added.size() == (first == 1 ? 1 : 0));
    if (first == 1) {
        CHECK(text.contains(target.added[0]));
        // The target still holds the address from the first call, so the same text must now be
        // refused as a duplicate.
        CHECK(AddAddressFromText(text, target) == 0);
    }
}

// The line scan exactly as the rules state it, 1-based and without the
// shortcuts of the real one; slow on lines full of "@".
class Reference {
public:
    Reference(const QString& delimiter, SetTarget& target, ImportCounters& counters)
        : target_(target), counters_(counters) {
        // A NUL delimiter leaves on_ false and both sides empty, the same state that the empty
        // text gives.
        if (delimiter != QString(QChar(u'\0'))) {
            const bool brackets = delimiter == QStringLiteral("<>");
            on_ = !delimiter.isEmpty();
            left_ = brackets ? QStringLiteral("<") : delimiter;
            right_ = brackets ? QStringLiteral(">") : delimiter;
        }
    }

    // The result FileGetAddress should give; failed is set where it reports.
    int run(const QByteArray& bytes, bool& failed) {
        failed = false;
        int count = 0;
        QString line;
        bool pending = false;
        // A UTF-8 byte-order mark that opens the file is not read.
        const qsizetype first = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        for (qsizetype k = first; k < bytes.size(); ++k) {
            const char b = bytes[k];
            // The line collected so far is dropped unscanned, but the addresses of earlier lines
            // stay in the target, as with the real scan.
            if (b == '\0') return -1;
            if (b == '\r' || b == '\n') {
                count += scanLine(line);
                line.clear();
                pending = false;
                if (b == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') ++k;
                continue;
            }
            // Each byte becomes one code from 0 to 255, whatever encoding the file had.
            line.append(QLatin1Char(b));
            pending = true;
            // A line of 32767 characters passes and the 32768th ends the run. The result is then 0
            // even if earlier lines added addresses.
            if (line.size() > kMaxLineLength) {
                failed = true;
                return 0;
            }
        }
        if (pending) count += scanLine(line);
        return count;
    }

private:
    static bool DigitOrLetter(QChar c) {
        // The second range runs from "A" to "z" without a gap, so the six codes 91 to 96, such as
        // "[" and "_", count as letters too.
        return (c.unicode() >= 48 && c.unicode() <= 57) ||
               (c.unicode() >= 65 && c.unicode() <= 122);
    }
    // An empty or longer delimiter matches no character.
    static bool Is(QChar c, const QString& d) { return d.size() == 1 && d[0] == c; }

    int scanLine(const QString& l) {
        const qsizetype n = l.size();
        auto at = [&](qsizetype i) { return l[i - 1]; };
        int count = 0;
        qsizetype start = 1;
        // A round uses up one "@", so n rounds are enough for a line of n characters.
        for (qsizetype round = 0; round < n; ++round) {
            const qsizetype p = l.indexOf(u'@', start - 1) + 1;
            if (p == 0) break;
            bool leftOk = false;
            qsizetype s = 0;
            for (qsizetype i = p - 1; i >= 1; --i) {
                const QChar c = at(i);
                if (!on_) {
                    if ((DigitOrLetter(c) && i > 1) || c == u'.') continue;
                    leftOk = true;
                    s = DigitOrLetter(c) ? i : i + 1;
                    break;
                }
                if (c == u' ' || Is(c, left_) || i == 1) {
                    leftOk = true;
                    s = DigitOrLetter(c) && !Is(c, left_) ? i : i + 1;
                    break;
                }
            }
            bool rightOk = false;
            bool dot = false;
            qsizetype e = 0;
            for (qsizetype j = p + 1; j <= n; ++j) {
                const QChar c = at(j);
                if (!on_) {
                    if (DigitOrLetter(c) && j < n) continue;
                    if (c == u'.') {
                        dot = true;
                        continue;
                    }
                    rightOk = true;
                    e = DigitOrLetter(c) ? j : j - 1;
                    break;
                }
                if (c == u' ' || Is(c, right_) || j == n) {
                    rightOk = true;
                    e = DigitOrLetter(c) && !Is(c, right_) ? j : j - 1;
                    break;
                }
                // Reached only for characters that did not stop the scan. With "." as the
                // delimiter no dot is ever seen, so nothing becomes a candidate.
                if (c == u'.') dot = true;
            }
            if (leftOk && rightOk && dot) {
                const QString candidate = Trim(l.mid(s - 1, e - s + 1));
                if (!IsValidAddress(candidate)) {
                    ++counters_.duplicateOrIllegal;
                } else {
                    // Counted before the lookup, so a duplicate raises both this and
                    // duplicateOrIllegal, while an illegal candidate raises only the latter.
                    ++counters_.addressesFound;
                    if (target_.IsAbsent(candidate)) {
                        target_.Add(candidate);
                        ++counters_.totalImported;
                    } else {
                        ++counters_.duplicateOrIllegal;
                    }
                }
                ++count;
            }
            start = p + 1;
        }
        return count;
    }

    SetTarget& target_;
    ImportCounters& counters_;
    bool on_ = false;
    QString left_;
    QString right_;
};

// Runs the real scan on a fresh target and fresh counters, checks that its results agree with each
// other, and with compare set also holds them against Reference.
void CheckFile(const QByteArray& bytes, const QString& delimiter, bool compare) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    SetTarget target;
    ImportCounters counters;
    kestrom::test::FakeUi ui;
    int repaints = 0;
    const int count = FileGetAddress(buffer, delimiter, target, counters, ui, [&] {
        // The percentage is asked for after each candidate, so it is also tested on the counters'
        // intermediate values.
        ++repaints;
        CHECK(!DuplicatesPercentage(counters).isEmpty());
    });
    CHECK(count >= -1);
    const size_t boxes = ui.boxes().size();
    CHECK(boxes <= 1);
    if (boxes == 1) CHECK(count == 0);
    // After a failure or a NUL byte the result no longer tells how many candidates were met, so
    // the sums are compared only for a completed scan.
    if (boxes == 0 && count >= 0) {
        CHECK(count == repaints);
        CHECK(count == counters.duplicateOrIllegal + counters.totalImported);
    }
    CHECK(counters.totalImported == target.added.size());
    CHECK(counters.addressesFound >= counters.totalImported);
    for (const QString& address : std::as_const(target.added)) {
        CHECK(bytes.contains(address.toLatin1()));
        // Ties two rules together: what the file scan accepts, the header rule must find again
        // unchanged.
        CHECK(GetFromAddress(QStringLiteral("From: ") + address) == address);
    }

    if (!compare) return;
    SetTarget expectedTarget;
    ImportCounters expectedCounters;
    bool failed = false;
    const int expected = Reference(delimiter, expectedTarget, expectedCounters).run(bytes, failed);
    CHECK(count == expected);
    CHECK((boxes == 1) == failed);
    // Compares spelling and order as well, which equal counters alone would not prove.
    CHECK(target.added == expectedTarget.added);
    CHECK(counters.addressesFound == expectedCounters.addressesFound);
    CHECK(counters.duplicateOrIllegal == expectedCounters.duplicateOrIllegal);
    CHECK(counters.totalImported == expectedCounters.totalImported);
}

}  // namespace

// The first byte steers the run and the rest is the input. Mode 0x46 has 6 in its low six bits,
// which picks ";", and does not stretch; 0xC2 picks "," and stretches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a mode byte there is nothing to run, and size - 1 below would wrap around.
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    // The two high bits stretch the input past the longest line the scanner
    // takes and past the reader's first block.
    const bool stretch = (mode & 0xc0) == 0xc0 && !bytes.isEmpty();
    // Three bytes are repeated 23334 times, giving 70002. The isEmpty test above keeps this from
    // dividing by zero.
    if (stretch) bytes = bytes.repeated(70000 / bytes.size() + 1);
    const QString& delimiter = kDelimiters[(mode & 0x3f) % std::size(kDelimiters)];

    // The reference is too slow for long lines with many "@".
    CheckFile(bytes, delimiter, !stretch || bytes.count('@') <= 50);

    CheckText(QString::fromLatin1(bytes));
    // The same bytes as UTF-16 units, for codes above 255.
    QString wide(bytes.size() / 2, Qt::Uninitialized);
    // An odd last byte is left out: five bytes make two units, and four bytes are copied.
    std::memcpy(wide.data(), bytes.constData(), static_cast<size_t>(wide.size()) * 2);
    CheckText(wide);
    return 0;
}
