#pragma once

#include <QString>
#include <QStringList>

namespace kestrom {

// The program's trim: blanks (the space character) only. Tabs and line breaks
// stay, which QString::trimmed() would remove.
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);

// The text up to its first NUL character; the whole text when it has none.
QString StripNull(const QString& text);

// Blanks off both ends, then one leading line feed.
QString LStrip(const QString& text);

// The part of a path before its last "/"; empty when the path has no "/" or
// only one at its start. Its case is kept: file dialogs open the folder, and
// file names are case-sensitive.
QString GetPathFolder(const QString& path);
// The part after the last "/", in lower case, for showing and naming only;
// a path without "/" is trimmed.
QString GetPathFileName(const QString& path);

// The text a list's items make when joined by ",": an item is appended with
// its "," only when the text so far is not empty.
QString JoinItems(const QStringList& items);
// The items of a ","-separated text, each piece kept as it is, empty pieces
// included; no items for an empty text.
QStringList SplitItems(const QString& text);

}  // namespace kestrom
