/*
 * Turns a list of conditions into one parenthesised filter string. BuildLdapFilter renders each
 * condition through Condition, which checks the attribute name and escapes the value before either
 * is joined to filter syntax. It then gathers runs of And into groups and joins the groups with
 * Or. A name that fails the check throws, so no partial filter comes back.
 */
#include "net/ldap_filter.h"

#include <QByteArrayList>
#include <QList>
#include <algorithm>

#include "net/ldap_errors.h"
#include "platform/kestrom_error.h"

namespace kestrom::net {

namespace {

constexpr qsizetype kMaxDescriptionLength = 256;

// The ASCII ranges are spelled out because QChar's own letter and digit tests accept other
// scripts, which toLatin1 in Attribute could not carry.
bool IsAlpha(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsKeyChar(QChar c) { return IsAlpha(c) || IsDigit(c) || c == u'-'; }

// keystring = ALPHA *(ALPHA / DIGIT / "-")
bool IsKeyString(QStringView s) {
    if (s.isEmpty() || !IsAlpha(s.front())) return false;
    return std::all_of(s.begin(), s.end(), IsKeyChar);
}

// numericoid = number 1*("." number), a number without leading zeros
bool IsNumericOid(QStringView s) {
    // The split keeps empty parts, so "1..2" and "1." are refused below; "2.5.0" passes and "2.05"
    // does not.
    const auto parts = s.split(u'.');
    if (parts.size() < 2) return false;
    for (QStringView part : parts) {
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), IsDigit)) return false;
        if (part.size() > 1 && part.front() == u'0') return false;
    }
    return true;
}

[[noreturn]] void Refuse(const QString& text) { throw KestromError(ldap::kBadRequest, text); }

QByteArray Attribute(const QString& name) {
    if (!IsAttributeDescription(name)) {
        Refuse(QStringLiteral("\"%1\" is not an attribute name of a directory.").arg(name));
    }
    // Loses nothing, since the check above lets only ASCII through.
    return name.toLatin1();
}

QByteArray Item(const QByteArray& attribute, const char* form, const QByteArray& value) {
    return '(' + attribute + form + value + ')';
}

QByteArray Condition(const LdapCondition& c) {
    const QByteArray a = Attribute(c.attribute);
    const QByteArray v = EscapeFilterValue(c.value);
    const QByteArray present = Item(a, "=", "*");
    // A negation alone also matches entries that lack the attribute, so NotEqual pairs it with the
    // presence test: sn and x give (&(sn=*)(!(sn=x))).
    const QByteArray differs = "(!" + Item(a, "=", v) + ')';
    switch (c.op) {
        case LdapOperator::Equals:
            return Item(a, "=", v);
        case LdapOperator::NotEqual:
            return "(&" + present + differs + ')';
        case LdapOperator::LessThan:
            // Filters have no strict comparison, so equality is taken out of "<=": 5 gives
            // (&(a<=5)(!(a=5))).
            return "(&" + Item(a, "<=", v) + differs + ')';
        case LdapOperator::LessOrEqual:
            return Item(a, "<=", v);
        case LdapOperator::GreaterThan:
            return "(&" + Item(a, ">=", v) + differs + ')';
        case LdapOperator::GreaterOrEqual:
            return Item(a, ">=", v);
        case LdapOperator::Contains:
            // The stars join after escaping, so they act as wildcards while a typed star is
            // already "\2a". An empty value would leave just two stars, hence the presence test.
            return v.isEmpty() ? present : Item(a, "=", '*' + v + '*');
        case LdapOperator::BeginsWith:
            return v.isEmpty() ? present : Item(a, "=", v + '*');
        case LdapOperator::EndsWith:
            return v.isEmpty() ? present : Item(a, "=", '*' + v);
    }
    return Item(a, "=", v);
}

// Expects at least one part; a single one needs no operator around it.
QByteArray Combined(char op, const QByteArrayList& parts) {
    if (parts.size() == 1) return parts.front();
    return "(" + QByteArray(1, op) + parts.join() + ')';
}

}  // namespace

bool IsAttributeDescription(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxDescriptionLength) return false;
    const auto parts = QStringView(text).split(u';');
    const QStringView type = parts.front();
    if (!IsKeyString(type) && !IsNumericOid(type)) return false;
    // Options start after the type. An empty one, as in "mail;", is refused.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView option = parts[i];
        if (option.isEmpty() || !std::all_of(option.begin(), option.end(), IsKeyChar)) return false;
    }
    return true;
}

QByteArray EscapeFilterValue(const QString& value) {
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character are all above 127
    // and never equal one of these cases.
    for (char c : bytes) {
        switch (c) {
            case '*':
            case '(':
            case ')':
            case '\\':
            case '\0':
                out += '\\';
                out += QByteArray(1, c).toHex();
                break;
            default:
                out += c;
        }
    }
    return out;
}

QByteArray BuildLdapFilter(const QString& addressAttribute,
                           const std::vector<LdapCondition>& conditions) {
    // Built first, so a bad address attribute throws even when there are no conditions.
    const QByteArray present = Item(Attribute(addressAttribute), "=", "*");
    if (conditions.size() > static_cast<size_t>(kMaxLdapConditions)) {
        Refuse(QStringLiteral("A directory filter takes at most %1 conditions.")
                   .arg(kMaxLdapConditions));
    }
    if (conditions.empty()) return present;
    QByteArrayList groups;
    QByteArrayList group;
    for (size_t i = 0; i < conditions.size(); ++i) {
        // An Or closes the group so far: a And b Or c gives (&present(|(&ab)c)). Skipping the
        // first connector keeps an empty group from reaching Combined.
        if (i > 0 && conditions[i].connector == LdapConnector::Or) {
            groups << Combined('&', group);
            group.clear();
        }
        group << Condition(conditions[i]);
    }
    groups << Combined('&', group);
    return "(&" + present + Combined('|', groups) + ')';
}

}  // namespace kestrom::net
