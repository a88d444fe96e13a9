#include "requests/request_keywords.h"

#include "platform/text.h"

namespace kestrom::requests {

namespace {

// The searched text in lower case and the 1-based position of its first
// "subject:"; 0 when the text has none or begins with it.
struct Searched {
    QString text;
    qsizetype start = 0;
};

Searched Prepare(const QString& message) {
    Searched s{Trim(message).toLower()};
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
    if (start < 1 || start > text.size()) return false;
    return OccursFrom(text, keyword, start) && !OccursFrom(text, exclusion, start);
}

bool IsSubscribeMessage(const QString& text) {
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
