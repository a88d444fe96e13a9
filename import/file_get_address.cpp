#include "import/file_get_address.h"

#include <QIODevice>

#include "import/text_lines.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"

// Every scan below stops at a blank, so a candidate cut out of a text never
// has blanks at its ends to trim.

namespace kestrom::import {

using addresses::AddressTarget;
using addresses::IsDigitOrLetterRange;
using addresses::IsValidAddress;

// Named rather than anonymous: FileAddressScan::State holds these types.
namespace file_scan {

// How FileGetAddress delimits a candidate.
struct Delimiters {
    bool on = false;  // off: an address is cut out of the letters, digits and dots around the "@"
    int left = -1;    // the single character that delimits on the left; -1 none
    int right = -1;

    explicit Delimiters(const QString& d) {
        if (d.isEmpty() || d == QStringView(u"\0", 1)) return;
        on = true;
        if (d == u"<>") {
            left = u'<';
            right = u'>';
        } else if (d.size() == 1) {
            left = right = d[0].unicode();
        }
    }

    bool isLeftStop(QChar c) const {
        return on ? c == u' ' || c.unicode() == left : !IsDigitOrLetterRange(c) && c != u'.';
    }
    bool isRightStop(QChar c) const {
        return on ? c == u' ' || c.unicode() == right : !IsDigitOrLetterRange(c) && c != u'.';
    }
};

// Scans one line. Each "@" costs a left and a right scan; both remember how
// far they got, so that a line with many "@" between two stoppers is still
// read only once.
class LineScanner {
public:
    LineScanner(const Delimiters& d, AddressTarget& target, ImportCounters& counters,
                const std::function<void()>& repaint)
        : d_(d), target_(target), counters_(counters), repaint_(repaint) {}

    int scan(QStringView line);

private:
    void judge(QStringView candidate);

    const Delimiters& d_;
    AddressTarget& target_;
    ImportCounters& counters_;
    const std::function<void()>& repaint_;
    QString address_;  // reused from one candidate to the next
};

int LineScanner::scan(QStringView line) {
    const qsizetype n = line.size();
    int count = 0;
    qsizetype leftScanned = 0;  // positions below this were looked at for a left stopper
    qsizetype leftStop = -1;    // the last left stopper among them
    qsizetype rightStop = -1;   // the stopper the last right scan ended at; n for the line end
    qsizetype lastDot = -1;     // the last "." that scan passed
    qsizetype previousAt = -1;
    qsizetype at = line.indexOf(u'@');
    while (at >= 0) {
        const qsizetype nextAt = line.indexOf(u'@', at + 1);

        for (; leftScanned < at; ++leftScanned) {
            if (d_.isLeftStop(line[leftScanned])) leftStop = leftScanned;
        }
        qsizetype s = -1;
        if (at == 0) {
            // nothing to scan
        } else if (leftStop >= 0) {
            s = leftStop + 1;
        } else if (IsDigitOrLetterRange(line[0])) {
            s = 0;
        } else if (d_.on) {
            s = 1;
        }  // else a "." at the start of the line: the left scan fails

        qsizetype e = -1;
        if (at < n - 1) {
            if (rightStop <= at) {
                lastDot = -1;
                qsizetype j = at + 1;
                for (; j < n && !d_.isRightStop(line[j]); ++j) {
                    // A "." in the last position ends the line, it is not passed.
                    if (line[j] == u'.' && j < n - 1) lastDot = j;
                }
                rightStop = j;
            }
            if (rightStop < n) {
                e = rightStop - 1;
            } else if (IsDigitOrLetterRange(line[n - 1])) {
                e = n - 1;
            } else if (d_.on) {
                e = n - 2;
            }  // else the line ends in a ".": the right scan fails
        }

        if (s >= 0 && e >= 0 && lastDot > at) {
            ++count;
            // A candidate that takes in another "@" is illegal; saying so
            // without reading it keeps a line full of "@" linear.
            const bool onlyAt = previousAt < s && (nextAt < 0 || nextAt > e);
            judge(onlyAt ? line.sliced(s, e - s + 1) : QStringView());
        }
        previousAt = at;
        at = nextAt;
    }
    return count;
}

void LineScanner::judge(QStringView candidate) {
    if (!IsValidAddress(candidate)) {
        ++counters_.duplicateOrIllegal;
    } else {
        ++counters_.addressesFound;
        address_.resize(0);
        address_.append(candidate);
        if (target_.IsAbsent(address_)) {
            const int status = target_.Add(address_);
            if (status == err::FieldTooSmall) {
                // Longer than the list's field: refused like an illegal one.
                ++counters_.duplicateOrIllegal;
            } else if (status != 0) {
                if (repaint_) repaint_();
                RaiseIfFailed(status);
            } else {
                ++counters_.totalImported;
            }
        } else {
            ++counters_.duplicateOrIllegal;
        }
    }
    if (repaint_) repaint_();
}

}  // namespace file_scan

using file_scan::Delimiters;
using file_scan::LineScanner;

struct FileAddressScan::State {
    State(QIODevice& f, const QString& delimiter, AddressTarget& target, ImportCounters& counters,
          std::function<void()> paint)
        : file(f),
          d(delimiter),
          repaint(std::move(paint)),
          scanner(d, target, counters, repaint),
          reader(f, kMaxLineLength) {}

    QIODevice& file;
    const Delimiters d;
    const std::function<void()> repaint;
    LineScanner scanner;
    TextLineReader reader;
    QString line;
    int count = 0;
    bool done = false;
    bool notText = false;
};

FileAddressScan::FileAddressScan(QIODevice& file, const QString& delimiter, AddressTarget& target,
                                 ImportCounters& counters, std::function<void()> repaint)
    : state_(std::make_unique<State>(file, delimiter, target, counters, std::move(repaint))) {}

FileAddressScan::~FileAddressScan() = default;

int FileAddressScan::result() const { return state_->notText ? -1 : state_->count; }

bool FileAddressScan::Step() {
    State& s = *state_;
    if (s.done) return false;
    switch (s.reader.next(s.line)) {
        case TextLineReader::Status::Line:
            s.count += s.scanner.scan(s.line);
            return true;
        case TextLineReader::Status::End:
            break;
        case TextLineReader::Status::NotText:
            s.notText = true;
            break;
        case TextLineReader::Status::TooLong:
            s.done = true;
            Raise(err::Overflow);
        case TextLineReader::Status::ReadError: {
            s.done = true;
            const QString why = s.file.errorString();
            throw KestromError(err::DeviceIo,
                               why.isEmpty() ? QStringLiteral("Device I/O error") : why);
        }
    }
    s.done = true;
    return false;
}

int FileGetAddress(QIODevice& file, const QString& delimiter, AddressTarget& target,
                   ImportCounters& counters, Ui& ui, const std::function<void()>& repaint) {
    try {
        FileAddressScan scan(file, delimiter, target, counters, repaint);
        while (scan.Step()) {
        }
        return scan.result();
    } catch (const KestromError& error) {
        ReportError(ui, error, QStringLiteral("FileGetAddress()"));
        return 0;
    }
}

}  // namespace kestrom::import
