#include "export/text_export.h"

#include "export/output_file.h"

namespace kestrom::exports {

TextLines::TextLines(OutputFile& f, const QString& delimiter)
    : f_(f), delimiter_(delimiter.toUtf8()), newLine_(delimiter == QStringView(kNewLineDelimiter)) {
    if (newLine_) delimiter_.clear();
}

qint64 TextLines::put(QByteArrayView address) {
    f_.write(address);
    f_.write(delimiter_);
    const qint64 end = f_.position();
    lineOpen_ = true;
    // n counts the addresses before this one, so the first line takes eleven.
    if (newLine_ || (n_ % 10 == 0 && n_ > 0)) {
        f_.endLine();
        lineOpen_ = false;
    }
    ++n_;
    return end;
}

void TextLines::endList() {
    if (lineOpen_) f_.endLine();
    lineOpen_ = false;
}

}  // namespace kestrom::exports
