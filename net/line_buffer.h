#pragma once

#include <QByteArray>
#include <QString>

namespace kestrom::net {

class ByteStream;

// The longest line the clients take from a server.
inline constexpr qsizetype kLongestLine = 1 << 20;
// The most a capability list or a status reply may bring; they are a few
// dozen short lines.
inline constexpr qint64 kLongestReply = 64 * 1024;

// A limit as the clients' messages name it: "64 MB", "500 bytes".
QString SizeText(qint64 bytes);
// A server's own words for a message: the start of the line, printable, in
// double quotes.
QString QuotedLine(const QByteArray& line);

// What a server has sent, taken line by line. A line ends at LF (a CR
// before it is dropped); a line longer than the limit is never gathered
// whole: the buffer says it overflowed instead.
class LineBuffer {
public:
    explicit LineBuffer(qsizetype longestLine) : longestLine_(longestLine) {}

    // The next whole line, without its line end, read from the stream as
    // needed; false when none is whole yet or the buffer overflowed.
    bool next(ByteStream& stream, QByteArray& line);
    // The line under way is longer than the limit.
    bool overflowed() const { return overflowed_; }
    // Forgets everything, the overflow included.
    void clear();

private:
    qsizetype longestLine_;
    QByteArray input_;
    qsizetype pos_ = 0;      // start of the first line not yet taken
    qsizetype scanned_ = 0;  // bytes after pos_ known to hold no LF
    bool overflowed_ = false;
};

}  // namespace kestrom::net
