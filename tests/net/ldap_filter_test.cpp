// The directory filter of a search's conditions.
#include "net/ldap_filter.h"

#include <gtest/gtest.h>

#include "net/ldap_errors.h"
#include "platform/kestrom_error.h"

namespace kestrom::net::test {
namespace {

TEST(LdapFilterTest, AttributeDescriptionsAreNamesOrOidsWithOptions) {
    for (const char* good : {"mail", "Mail", "x-my-attr", "mail;lang-de", "mail;binary;x",
                             "0.9.2342.19200300.100.1.3", "2.5.4.3;lang-en"}) {
        EXPECT_TRUE(IsAttributeDescription(QString::fromUtf8(good))) << good;
    }
    // The numeric form needs at least two parts and no leading zero, so 1, 1. and 01.2 are
    // refused. The last entry would close the clause it is put into and open another one.
    for (const char* bad :
         {"", "e mail", " mail", "mail ", "mail=", "1mail", "-mail", "mail;", "mail;;x", "01.2",
          "1", "1.", "(mail)", "mail*", "mäil", "mail\\", "cn)(objectClass=*"}) {
        EXPECT_FALSE(IsAttributeDescription(QString::fromUtf8(bad))) << bad;
    }
}

// The characters that mean something in a filter become a backslash and two hex digits, and
// letters beyond ASCII go out as their UTF-8 bytes. The backslash has to be escaped too: a value
// typed as \2a becomes \5c2a, or the directory would read it as a star.
TEST(LdapFilterTest, ValuesAreEscapedSoTheyMatchOnlyThemselves) {
    struct Case {
        QString value;
        QByteArray escaped;
    } cases[] = {
        {QStringLiteral("plain@example.org"), "plain@example.org"},
        {QStringLiteral("*"), "\\2a"},
        {QStringLiteral("a(b)c"), "a\\28b\\29c"},
        {QStringLiteral("back\\slash"), "back\\5cslash"},
        {QStringLiteral("nul") + QChar(0) + u'x', "nul\\00x"},
        {QStringLiteral("zoë"), "zo\xc3\xab"},
        {QStringLiteral("\\2a"), "\\5c2a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeFilterValue(c.value), c.escaped) << c.escaped.data();
}

LdapCondition C(const char* attribute, LdapOperator op, const char* value,
                LdapConnector connector = LdapConnector::And) {
    return {connector, QString::fromLatin1(attribute), op, QString::fromUtf8(value)};
}

// Filters have no strict comparison, so less than 5 becomes n<=5 together with not n=5. Not equal
// also asks for the attribute to be present, or entries without a cn would match. And binds
// tighter than Or: a, Or b, And c, Or d gives three branches, with b and c joined in the middle
// one.
TEST(LdapFilterTest, ConditionsTakeTheMeaningOfTheDataSourceClause) {
    using Op = LdapOperator;
    using Or = LdapConnector;
    struct Case {
        std::vector<LdapCondition> conditions;
        QByteArray filter;
    } cases[] = {
        {{}, "(mail=*)"},
        {{C("cn", Op::Equals, "Ann")}, "(&(mail=*)(cn=Ann))"},
        {{C("cn", Op::NotEqual, "Ann")}, "(&(mail=*)(&(cn=*)(!(cn=Ann))))"},
        {{C("n", Op::LessThan, "5")}, "(&(mail=*)(&(n<=5)(!(n=5))))"},
        {{C("n", Op::LessOrEqual, "5")}, "(&(mail=*)(n<=5))"},
        {{C("n", Op::GreaterThan, "5")}, "(&(mail=*)(&(n>=5)(!(n=5))))"},
        {{C("n", Op::GreaterOrEqual, "5")}, "(&(mail=*)(n>=5))"},
        {{C("cn", Op::Contains, "a*")}, "(&(mail=*)(cn=*a\\2a*))"},
        {{C("cn", Op::BeginsWith, "a")}, "(&(mail=*)(cn=a*))"},
        {{C("cn", Op::EndsWith, "a")}, "(&(mail=*)(cn=*a))"},
        {{C("cn", Op::Contains, "")}, "(&(mail=*)(cn=*))"},
        {{C("cn", Op::Equals, "")}, "(&(mail=*)(cn=))"},
        // The first condition's connector has no meaning.
        {{C("a", Op::Equals, "1", Or::Or), C("b", Op::Equals, "2")}, "(&(mail=*)(&(a=1)(b=2)))"},
        {{C("a", Op::Equals, "1"), C("b", Op::Equals, "2", Or::Or), C("c", Op::Equals, "3"),
          C("d", Op::Equals, "4", Or::Or)},
         "(&(mail=*)(|(a=1)(&(b=2)(c=3))(d=4)))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildLdapFilter(QStringLiteral("mail"), c.conditions), c.filter)
            << c.filter.data();
    }
}

TEST(LdapFilterTest, NamesThatAreNoAttributesAndAFifthConditionAreRefused) {
    // True only for a KestromError that carries the bad request number and a text. Returning
    // normally or failing with another number gives false, and another type of exception leaves
    // the lambda and fails the test.
    auto refused = [](const QString& attribute, const std::vector<LdapCondition>& conditions) {
        try {
            BuildLdapFilter(attribute, conditions);
        } catch (const KestromError& e) {
            return e.number() == ldap::kBadRequest && !e.description().isEmpty();
        }
        return false;
    };
    const LdapCondition ok = C("cn", LdapOperator::Equals, "x");
    EXPECT_TRUE(refused(QStringLiteral("e mail"), {}));
    EXPECT_TRUE(refused(QStringLiteral("mail"), {C("given name", LdapOperator::Equals, "x")}));
    EXPECT_TRUE(refused(QStringLiteral("mail"), {ok, ok, ok, ok, ok}));
    // Four conditions still pass, so this line and the one before it mark both sides of the limit.
    EXPECT_FALSE(refused(QStringLiteral("mail"), {ok, ok, ok, ok}));
}

}  // namespace
}  // namespace kestrom::net::test
