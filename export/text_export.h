#pragma once

// The delimited text export's lines.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrom::exports {

class OutputFile;

// The delimiter that writes one address per line and nothing between.
inline constexpr const char16_t* kNewLineDelimiter = u"CRLF";

// Puts addresses as stored into the file: each followed by the delimiter,
// ten to a line counted over the whole export (so its first line holds
// eleven), every line ending with CR LF; or one to a line for the new-line
// delimiter. Failures of the file reach the caller.
class TextLines {
public:
    TextLines(OutputFile& f, const QString& delimiter);

    // Gives where the address and its delimiter end in the file.
    qint64 put(QByteArrayView address);
    // A list's last line ends with it, however few addresses it holds.
    void endList();
    // The addresses put so far.
    long count() const { return n_; }

private:
    OutputFile& f_;
    QByteArray delimiter_;
    bool newLine_;
    bool lineOpen_ = false;
    long n_ = 0;
};

}  // namespace kestrom::exports
