#pragma once

// The search filter of a directory import, built from up to four conditions
// the way a data source import builds its clause. Typed values never become
// filter syntax: every one is escaped (RFC 4515).

#include <QByteArray>
#include <QString>
#include <vector>

namespace kestrom::net {

enum class LdapOperator {
    Equals,
    NotEqual,
    LessThan,
    LessOrEqual,
    GreaterThan,
    GreaterOrEqual,
    Contains,
    BeginsWith,
    EndsWith,
};
enum class LdapConnector { And, Or };

struct LdapCondition {
    LdapConnector connector = LdapConnector::And;  // to the condition before; unused on the first
    QString attribute;
    LdapOperator op = LdapOperator::Equals;
    QString value;
};
inline constexpr int kMaxLdapConditions = 4;

// An attribute description (RFC 4512): a name ("mail") or a numeric OID,
// each with options ("mail;lang-de"). Nothing else, not even a blank.
bool IsAttributeDescription(const QString& text);

// The value as a filter's assertion value: "*", "(", ")", "\" and NUL as
// "\2a", "\28", "\29", "\5c", "\00"; everything else as its UTF-8 bytes.
QByteArray EscapeFilterValue(const QString& value);

// The filter of the entries holding the address attribute that meet the
// conditions. As in an SQL clause, And binds before Or: "a And b Or c" is
// (a and b) or c. Conditions take the meaning of the clause's operators:
// Not Equal, Less Than and Greater Than need a value of the attribute that
// differs; Contains, Begins With and Ends With with an empty value ask only
// that the attribute is there. An attribute that is not a description, or
// more than four conditions, throw KestromError(ldap::kBadRequest).
QByteArray BuildLdapFilter(const QString& addressAttribute,
                           const std::vector<LdapCondition>& conditions);

}  // namespace kestrom::net
