/*
 * Cuts a byte stream into lines and makes server text fit for messages. LineBuffer hands out the
 * lines it already holds before it reads more, and resumes where the last search stopped. After an
 * overflow it yields nothing until clear is called.
 */
#include "net/line_buffer.h"

#include <QStringDecoder>

#include "net/byte_stream.h"

namespace kestrom::net {

namespace {
constexpr qint64 kReadChunk = 64 * 1024;
}

QString SizeText(qint64 bytes) {
    return bytes >= (1 << 20) ? QString::number(bytes >> 20) + QStringLiteral(" MB")
                              : QString::number(bytes) + QStringLiteral(" bytes");
}

QString QuotedLine(const QByteArray& line) {
    const QByteArray start = line.left(200);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(start);
    // Latin-1 has a character for every byte, so this fallback cannot fail.
    if (utf8.hasError()) text = QString::fromLatin1(start);
    for (QChar& c : text) {
        if (c.unicode() < 32 || c.unicode() == 127) c = u' ';
    }
    return u'"' + text + u'"';
}

bool LineBuffer::next(ByteStream& stream, QByteArray& line) {
    for (;;) {
        if (overflowed_) return false;
        const qsizetype lf = input_.indexOf('\n', pos_ + scanned_);
        if (lf >= 0) {
            qsizetype end = lf;
            // The guard matters for an empty line at the buffer's start, where end - 1 would be
            // -1.
            if (end > pos_ && input_[end - 1] == '\r') --end;
            line = input_.mid(pos_, end - pos_);
            pos_ = lf + 1;
            scanned_ = 0;
            return true;
        }
        scanned_ = input_.size() - pos_;
        if (scanned_ > longestLine_) {
            overflowed_ = true;
            return false;
        }
        if (stream.bytesAvailable() <= 0) return false;
        // Only the unfinished line is kept before more is read.
        if (pos_ > 0) {
            // scanned_ counts from pos_, so it stays right when the taken lines are dropped.
            input_.remove(0, pos_);
            pos_ = 0;
        }
        const QByteArray more = stream.read(kReadChunk);
        if (more.isEmpty()) return false;
        input_ += more;
    }
}

void LineBuffer::clear() {
    input_.clear();
    pos_ = scanned_ = 0;
    overflowed_ = false;
}

}  // namespace kestrom::net
