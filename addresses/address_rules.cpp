/*
 * Finds e-mail addresses in loose text and decides which are acceptable, under two separate sets
 * of rules. GetFromAddress and AddAddressFromText widen from an "@" to the characters that end an
 * address on each side and pass the cut to IsValidAddress, the strict test that wants exactly one
 * dot. IsMailboxAddress is the wider test for a text that is one whole mailbox, and it has
 * character rules of its own. No state is kept between calls; results leave as return values or
 * through the target given to AddAddressFromText.
 */
#include "addresses/address_rules.h"

#include <QList>

// Every scan below stops at a blank, so a candidate cut out of a text never
// has blanks at its ends to trim.

namespace kestrom::addresses {

bool IsDigitOrLetterRange(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'z');
}

namespace {

bool IsFieldCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u == u'.' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

bool IsLegal(QChar c) {
    const char16_t u = c.unicode();
    return u == u'.' || (u >= u'0' && u <= u'9') || (u >= u'@' && u <= u'Z') ||
           (u >= u'a' && u <= u'{');
}

bool IsLeftStopper(QChar c) { return c == u'\t' || c == u' ' || c == u'"' || c == u'<'; }

bool IsRightStopper(QChar c) { return c == u'\t' || c == u' ' || c == u'"' || c == u'>'; }

bool IsNextToAt(QChar c) { return c == u' ' || c == u'.' || c == u','; }

}  // namespace

bool IsValidAddress(QStringView candidate) {
    const qsizetype at = candidate.indexOf(u'@');
    if (at <= 0) return false;
    if (IsNextToAt(candidate[at - 1])) return false;
    if (at + 1 < candidate.size() && IsNextToAt(candidate[at + 1])) return false;
    if (candidate.indexOf(u'@', at + 1) >= 0) return false;
    int dots = 0;
    for (QChar c : candidate) {
        if (!IsLegal(c)) return false;
        if (c == u'.') ++dots;
    }
    if (dots != 1) return false;
    // Only ASCII is left, so Qt's case folding is ASCII folding here.
    return !candidate.contains(u"spam", Qt::CaseInsensitive);
}

bool HasAddress(QStringView text) {
    const qsizetype at = text.indexOf(u'@');
    if (at < 0) return false;
    for (qsizetype j = at + 1; j < text.size() && !IsRightStopper(text[j]); ++j) {
        if (text[j] == u'.') return true;
    }
    return false;
}

QString GetFromAddress(QStringView text) {
    const qsizetype from = text.indexOf(u"From");
    if (from < 0) return {};
    const qsizetype at = text.indexOf(u'@', from);
    if (at < 0) return {};
    qsizetype stopper = at - 1;
    while (stopper >= 0 && !IsLeftStopper(text[stopper])) --stopper;
    // Reaching the start of the text means that no delimiter stands before the address, and then
    // there is no result.
    if (stopper < 0) return {};
    // A line break ends the address too: the next header line is not part of it.
    qsizetype end = at + 1;
    bool dot = false;
    for (; end < text.size() && !IsRightStopper(text[end]) && text[end] != u'\r' &&
           text[end] != u'\n';
         ++end) {
        if (text[end] == u'.') dot = true;
    }
    if (!dot) return {};
    const QStringView candidate = text.sliced(stopper + 1, end - stopper - 1);
    return IsValidAddress(candidate) ? candidate.toString() : QString();
}

namespace {

bool IsAtext(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 128) return false;
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) {
        return true;
    }
    return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool IsLabel(QStringView label) {
    if (label.isEmpty() || label.size() > 63) return false;
    // The length test has to come first, since front and back need a label that is not empty.
    if (label.front() == u'-' || label.back() == u'-') return false;
    for (QChar c : label) {
        const char16_t u = c.unicode();
        const bool alnum =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!alnum && u != u'-') return false;
    }
    return true;
}

}  // namespace

bool IsMailboxAddress(QStringView text) {
    if (text.size() > 254) return false;
    // With the last "@" taken, an earlier one falls into the local part, where IsAtext refuses it.
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0 || at > 64) return false;
    const QStringView local = text.first(at);
    const QStringView domain = text.sliced(at + 1);
    for (QStringView atom : local.split(u'.')) {
        // The split keeps empty pieces, so "a..b", ".a" and "a." all end here.
        if (atom.isEmpty()) return false;
        for (QChar c : atom) {
            if (!IsAtext(c)) return false;
        }
    }
    const auto labels = domain.split(u'.');
    if (labels.size() < 2) return false;
    for (QStringView label : labels) {
        if (!IsLabel(label)) return false;
    }
    return true;
}

int AddAddressFromText(QStringView text, AddressTarget& target) {
    const qsizetype at = text.indexOf(u'@');
    if (at < 0) return -1;
    qsizetype start = at;
    while (start > 0 && !IsLeftStopper(text[start - 1])) --start;
    qsizetype end = at + 1;
    bool dot = false;
    // Unlike GetFromAddress, this stops at the first character outside the field set, so a comma
    // after the address is left out.
    for (; end < text.size() && IsFieldCharacter(text[end]); ++end) {
        if (text[end] == u'.') dot = true;
    }
    if (!dot) return -1;
    const QString candidate = text.sliced(start, end - start).toString();
    if (!IsValidAddress(candidate)) return 0;
    try {
        return target.AddIfAbsent(candidate) ? 1 : 0;
    } catch (const std::exception&) {
        // An exception from the target counts as an address not added and goes no further.
        return 0;
    }
}

}  // namespace kestrom::addresses
