/*
 * Trims, cuts and joins text by plain QString searches; the functions keep no state and return new
 * strings. The trims treat only the space character as blank, and LStrip and GetPathFileName build
 * on Trim.
 */
#include "platform/text.h"

namespace kestrom {

QString LTrim(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    return text.mid(i);
}

QString RTrim(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ') --n;
    return text.left(n);
}

QString Trim(const QString& text) { return LTrim(RTrim(text)); }

QString StripNull(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}


QString LStrip(const QString& text) {
    QString t = Trim(text);
    if (t.startsWith(u'\n')) t.remove(0, 1);
    return t;
}

QString GetPathFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // Covers both no "/" (-1) and one only at the start (0): "/a.txt" has no folder here.
    if (slash <= 0) return {};
    return path.left(slash);
}

QString GetPathFileName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return Trim(path).toLower();
    return path.mid(slash + 1).toLower();
}

QString JoinItems(const QStringList& items) {
    QString text;
    for (const QString& item : items) {
        // Leading empty items vanish: "", "a", "" joins to "a,", which SplitItems reads as "a" and
        // "".
        if (text.isEmpty()) {
            text = item;
        } else {
            text += u',' + item;
        }
    }
    return text;
}

QStringList SplitItems(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(u',');
}

}  // namespace kestrom
