/*
 * Cuts the bytes of a device into lines, holding one chunk of up to 64 KB at a time. next()
 * consumes chunk_ from pos_ on and calls fill() when it is used up, so a line may span several
 * chunks. skipLf_ carries a CR over to the next call, which also covers a CR LF split between two
 * chunks.
 */
#include "import/text_lines.h"

#include <QIODevice>
#include <algorithm>

namespace kestrom::import {

namespace {
constexpr qint64 kChunkSize = 64 * 1024;

bool EndsSegment(char c) { return c == '\r' || c == '\n' || c == '\0'; }
}  // namespace

TextLineReader::TextLineReader(QIODevice& device, qsizetype maxLength)
    : device_(device), maxLength_(maxLength), atStart_(device.pos() == 0) {}

bool TextLineReader::fill() {
    chunk_.resize(kChunkSize);
    const qint64 got = device_.read(chunk_.data(), kChunkSize);
    chunk_.resize(std::max<qint64>(got, 0));
    pos_ = 0;
    // A negative count is a failure and 0 the end; both leave the chunk empty, so next() tells
    // them apart by failed_.
    if (got < 0) failed_ = true;
    if (atStart_ && chunk_.startsWith("\xEF\xBB\xBF")) {
        atStart_ = false;
        pos_ = 3;
        // A device that gave the mark alone may have more.
        if (pos_ == chunk_.size()) return fill();
    }
    atStart_ = false;
    return got > 0;
}

TextLineReader::Status TextLineReader::next(QString& line) {
    line.resize(0);
    bool started = false;
    for (;;) {
        if (pos_ == chunk_.size() && !fill()) {
            if (failed_) return Status::ReadError;
            return started ? Status::Line : Status::End;
        }
        // "a\r\nb" returns "a" at the CR; the next call drops the LF and returns "b". Without this
        // an empty line would come between them.
        if (skipLf_) {
            skipLf_ = false;
            if (chunk_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        // Set only after the LF was skipped, so "a\r\n" ends after one line instead of adding an
        // empty one.
        started = true;
        const char* begin = chunk_.constData() + pos_;
        const char* end = chunk_.constData() + chunk_.size();
        const char* stop = std::find_if(begin, end, EndsSegment);
        // Checked before appending, so that a file without line ends is never
        // held in memory whole.
        if (line.size() + (stop - begin) > maxLength_) return Status::TooLong;
        line.append(QLatin1String(begin, stop - begin));
        pos_ += stop - begin;
        if (stop == end) continue;
        ++pos_;
        if (*stop == '\0') return Status::NotText;
        skipLf_ = *stop == '\r';
        return Status::Line;
    }
}

}  // namespace kestrom::import
