#pragma once

#include <QString>

namespace kestrom {

// The program's trim: blanks (the space character) only. Tabs and line breaks
// stay, which QString::trimmed() would remove.
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);

// The text up to its first NUL character; the whole text when it has none.
QString StripNull(const QString& text);

}  // namespace kestrom
