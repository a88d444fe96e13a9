#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kestrom::import {

// Reads a device from its current position as single-byte text: each byte
// is one character with the byte's code (Latin-1). A line ends at CR, CR LF
// or a lone LF; the end of the device ends the last line. A UTF-8
// byte-order mark at the very start of the device is skipped.
class TextLineReader {
public:
    enum class Status {
        Line,       // the next line is in the argument
        End,        // no more lines
        TooLong,    // the line has more than maxLength characters
        NotText,    // a NUL byte: the device holds no text
        ReadError,  // the device failed; see its errorString()
    };

    TextLineReader(QIODevice& device, qsizetype maxLength);

    // Reuses the storage of line from one call to the next. After anything
    // but Line the reader is done.
    Status next(QString& line);

private:
    bool fill();

    QIODevice& device_;
    const qsizetype maxLength_;
    QByteArray chunk_;
    qsizetype pos_ = 0;
    bool skipLf_ = false;  // the last line ended at a CR; a LF right after it belongs to it
    bool atStart_;         // nothing read yet, from the device's first byte
    bool failed_ = false;
};

}  // namespace kestrom::import
