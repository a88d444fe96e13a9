/*
 * Decides by plain substring search whether a message asks to join or leave a list. Prepare trims
 * and lowers the text and finds its first "subject:"; both checks search from there to the end, so
 * words in earlier headers do not count. Positions are 1-based, and OccursFrom turns them back
 * into Qt's 0-based indexes.
 */
#include "requests/request_keywords.h"

#include <algorithm>

#include "platform/text.h"

namespace kestrom::requests {

namespace {

// The searched text in lower case and the 1-based position of its first
// "subject:"; 0 when the text has none or begins with it.
struct Searched {
    QString text;
    qsizetype start = 0;
};

// As toLower; a header block is mostly ASCII, lowered here without the
// Unicode tables.
QString Lowered(const QString& text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) return text.toLower();
    QString lowered(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), lowered.begin(), [](QChar c) {
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    });
    return lowered;
}

Searched Prepare(const QString& message) {
    Searched s{Lowered(Trim(message))};
    // indexOf gives -1 for no match, so p is then 0. In "from: a", a line break and "subject: b"
    // the index is 8 and start becomes 9.
    const qsizetype p = s.text.indexOf(u"subject:") + 1;
    s.start = p > 1 ? p : 0;
    return s;
}

bool OccursFrom(QStringView text, QStringView word, qsizetype start) {
    return text.indexOf(word, start - 1) >= 0;
}

}  // namespace

bool IsRemoveMessage(const QString& text) {
    const Searched s = Prepare(text);
    if (s.start == 0) return false;
    return OccursFrom(s.text, u"remove", s.start) || OccursFrom(s.text, u"unsubscribe", s.start);
}

bool HasKeywordWithout(QStringView text, QStringView keyword, QStringView exclusion,
                       qsizetype start) {
    // Checked before OccursFrom subtracts 1: a start of 0 would become -1, which Qt counts from
    // the end of the text.
    if (start < 1 || start > text.size()) return false;
    return OccursFrom(text, keyword, start) && !OccursFrom(text, exclusion, start);
}

bool IsSubscribeMessage(const QString& text) {
    // "unsubscribe" contains "subscribe", so each spelling is paired with the beginning of its
    // opposite.
    static constexpr struct {
        const char16_t* keyword;
        const char16_t* exclusion;
    } kPairs[] = {{u"subscribe", u"unsub"},
                  {u"suscribe", u"unsus"},
                  {u"subscibe", u"unsub"},
                  {u"suscibe", u"unsus"},
                  {u"subsribe", u"unsub"}};
    const Searched s = Prepare(text);
    if (s.start == 0) return false;
    for (const auto& pair : kPairs) {
        if (HasKeywordWithout(s.text, pair.keyword, pair.exclusion, s.start)) return true;
    }
    return false;
}

}  // namespace kestrom::requests
