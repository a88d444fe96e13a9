/*
 * Checks the way from the rows of a filter to the SQL that an import runs. OperatorForm turns an
 * operator name into a short form, BuildFilterClause turns rows into a clause, and
 * BuildImportStatement turns the clause into a SELECT and a COUNT. A clause carries its condition
 * twice: as text with the values written in, and as terms from which the statement gets quoted
 * names and placeholders. Fields must belong to the table and connectors must be And or Or, or the
 * clause is refused, while values may hold whatever was typed.
 */
#include "import/odbc_filter.h"

#include <gtest/gtest.h>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "tests/import/filter_row.h"

namespace kestrom::import {
namespace {

// Name has a capital, which lets a case below see that a field typed as NAME comes back in the
// table's spelling.
const QStringList kFields = {QStringLiteral("email"), QStringLiteral("Name"),
                             QStringLiteral("city"), QStringLiteral("age")};

TEST(OdbcOperators, NineNamesInOrderWithTheirForms) {
    const QStringList names = GetOperatorList();
    // CO, BW and EW are not SQL operators. In the clause tests below, Contains, Begins With and
    // Ends With become LIKE, with % on both sides of the value, after it or before it.
    const QStringList forms = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                               QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">="),
                               QStringLiteral("CO"), QStringLiteral("BW"), QStringLiteral("EW")};
    // Fixes the list at nine names, so the loop below cannot index past the end of forms.
    ASSERT_EQ(names,
              (QStringList{QStringLiteral("Equals"), QStringLiteral("Not Equal"),
                           QStringLiteral("Less Than"), QStringLiteral("Less Than Or Equals"),
                           QStringLiteral("Greater Than"), QStringLiteral("Greater Than Or Equals"),
                           QStringLiteral("Contains"), QStringLiteral("Begins With"),
                           QStringLiteral("Ends With")}));
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(OperatorForm(names[i]), forms[i]);
    // A name outside the list, the empty one included, falls back to equality, so typed text does
    // not reach the SQL as an operator.
    for (const QString& other : {QStringLiteral("equals"), QStringLiteral("LIKE"), QString(),
                                 QStringLiteral("; DROP TABLE t")}) {
        EXPECT_EQ(OperatorForm(other), QStringLiteral("=")) << other.toStdString();
    }
}

TEST(OdbcFilterClause, DefaultClauseNamesTheTrimmedField) {
    // The blanks go before the name is used, in the text as well as in addressField. The IS NOT
    // NULL test is not a term, which is why terms stays empty.
    const FilterClause c = DefaultClause(QStringLiteral("  email "));
    EXPECT_EQ(c.text, QStringLiteral("WHERE email IS NOT NULL"));
    EXPECT_EQ(c.addressField, QStringLiteral("email"));
    EXPECT_TRUE(c.terms.empty());
}

TEST(OdbcFilterClause, RowsMakeTheClauseTextAndItsTerms) {
    struct Case {
        const char* what;
        FilterRows rows;
        QString text;
        // The values carry their % signs but no SQL quoting, as they are bound later.
        std::vector<ClauseTerm> terms;
    };
    const QString base = QStringLiteral("WHERE email IS NOT NULL");
    // A row's connector joins it to the next row, while the first term follows the IS NOT NULL
    // test with AND. With Or on row 0 and " and " on row 1, the two terms get AND and OR, and the
    // last connector goes unused. Rows are read up to the first one without a field, so an empty
    // row 0 gives no clause and an empty row 1 hides row 2.
    const Case cases[] = {
        {"row 0 empty: no clause at all, whatever follows",
         {Row({}, QStringLiteral("Equals"), QStringLiteral("x")),
          Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("Oslo"))},
         QString(),
         {}},
        {"contains wraps the value in %",
         {Row(QStringLiteral("Name"), QStringLiteral("Contains"), QStringLiteral("abc"))},
         base + QStringLiteral(" AND Name LIKE '%abc%'"),
         {{QStringLiteral("AND"), QStringLiteral("Name"), QStringLiteral("LIKE"),
           QStringLiteral("%abc%")}}},
        {"begins and ends with, joined by Or and And",
         {Row(QStringLiteral("Name"), QStringLiteral("Begins With"), QStringLiteral("Jo"),
              QStringLiteral("Or")),
          Row(QStringLiteral("city"), QStringLiteral("Ends With"), QStringLiteral("ton"),
              QStringLiteral(" and "))},
         base + QStringLiteral(" AND Name LIKE 'Jo%' OR city LIKE '%ton'"),
         {{QStringLiteral("AND"), QStringLiteral("Name"), QStringLiteral("LIKE"),
           QStringLiteral("Jo%")},
          {QStringLiteral("OR"), QStringLiteral("city"), QStringLiteral("LIKE"),
           QStringLiteral("%ton")}}},
        {"rows 0 and 2 filled, row 1 empty: row 0 alone",
         {Row(QStringLiteral("age"), QStringLiteral("Greater Than"), QStringLiteral("30")),
          Row({}, QStringLiteral("Equals"), {}),
          Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("Oslo"))},
         base + QStringLiteral(" AND age > '30'"),
         {{QStringLiteral("AND"), QStringLiteral("age"), QStringLiteral(">"),
           QStringLiteral("30")}}},
        {"a quote is doubled in the text and kept single in the bound value",
         {Row(QStringLiteral("Name"), QStringLiteral("Not Equal"), QStringLiteral("O'Brien"))},
         base + QStringLiteral(" AND Name <> 'O''Brien'"),
         {{QStringLiteral("AND"), QStringLiteral("Name"), QStringLiteral("<>"),
           QStringLiteral("O'Brien")}}},
        {"a typed operator outside the table compares with equality; blanks trimmed",
         {Row(QStringLiteral(" city "), QStringLiteral("is like"), QStringLiteral("  Oslo "))},
         base + QStringLiteral(" AND city = 'Oslo'"),
         {{QStringLiteral("AND"), QStringLiteral("city"), QStringLiteral("="),
           QStringLiteral("Oslo")}}},
        {"a field typed in another case takes the table's spelling",
         {Row(QStringLiteral("NAME"), QStringLiteral("Less Than Or Equals"), QStringLiteral("m"))},
         base + QStringLiteral(" AND Name <= 'm'"),
         {{QStringLiteral("AND"), QStringLiteral("Name"), QStringLiteral("<="),
           QStringLiteral("m")}}},
        {"all four rows",
         {Row(QStringLiteral("age"), QStringLiteral("Greater Than Or Equals"), QStringLiteral("1")),
          Row(QStringLiteral("age"), QStringLiteral("Less Than"), QStringLiteral("9"),
              QStringLiteral("OR")),
          Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("A")),
          Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("B"))},
         base + QStringLiteral(" AND age >= '1' AND age < '9' OR city = 'A' AND city = 'B'"),
         {{QStringLiteral("AND"), QStringLiteral("age"), QStringLiteral(">="), QStringLiteral("1")},
          {QStringLiteral("AND"), QStringLiteral("age"), QStringLiteral("<"), QStringLiteral("9")},
          {QStringLiteral("OR"), QStringLiteral("city"), QStringLiteral("="), QStringLiteral("A")},
          {QStringLiteral("AND"), QStringLiteral("city"), QStringLiteral("="),
           QStringLiteral("B")}}},
    };
    for (const Case& c : cases) {
        // The leading blank of the selected field must be trimmed away: the expected text and the
        // check of addressField are written without it.
        const FilterClause clause = BuildFilterClause(c.rows, QStringLiteral(" email"), kFields);
        EXPECT_EQ(clause.text, c.text) << c.what;
        EXPECT_TRUE(clause.terms == c.terms) << c.what;
        // With row 0 empty no clause is made, and addressField is left unchecked.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(clause.addressField, QStringLiteral("email")) << c.what;
        }
    }
}

// An unknown operator is softened to equality, but an unknown connector or field raises
// InvalidCall. Connectors and names become part of the statement itself, where a placeholder
// cannot stand in for them.
TEST(OdbcFilterClause, RefusesWhatTheStatementCannotTake) {
    struct Case {
        const char* what;
        FilterRows rows;
        QString selected;
    };
    // The connector must match as a whole, so "Or 1=1 Or" fails though it starts and ends with a
    // valid word. The field of a later row and the address field are checked like the field of row
    // 0, and an address field of blanks is refused too.
    const Case cases[] = {
        {"a connector that is neither And nor Or",
         {Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("A"),
              QStringLiteral("; DROP TABLE t; --")),
          Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("B"))},
         QStringLiteral("email")},
        {"a connector And followed by more",
         {Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("A"),
              QStringLiteral("Or 1=1 Or")),
          Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("B"))},
         QStringLiteral("email")},
        {"a field that is not the table's",
         {Row(QStringLiteral("1=1 OR city"), QStringLiteral("Equals"), QStringLiteral("A"))},
         QStringLiteral("email")},
        {"a field of a later row that is not the table's",
         {Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("A")),
          Row(QStringLiteral("city\"--"), QStringLiteral("Equals"), QStringLiteral("B"))},
         QStringLiteral("email")},
        {"an address field that is not the table's",
         {Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("A"))},
         QStringLiteral("email FROM x;--")},
        {"no address field selected",
         {Row(QStringLiteral("city"), QStringLiteral("Equals"), QStringLiteral("A"))},
         QStringLiteral("  ")},
    };
    for (const Case& c : cases) {
        try {
            BuildFilterClause(c.rows, c.selected, kFields);
            // Reached only if nothing was thrown. An exception of another type fails the test as
            // well, since the handler below does not take it.
            ADD_FAILURE() << c.what;
        } catch (const KestromError& e) {
            EXPECT_EQ(e.number(), err::InvalidCall) << c.what;
            EXPECT_FALSE(e.description().isEmpty()) << c.what;
        }
    }
}

TEST(OdbcImportStatement, QuotesNamesAndBindsValues) {
    // The first value holds a quote and a second statement. It must come out whole in values,
    // wrapped in % by Contains, with only a ? for it in the SQL.
    const FilterRows rows = {
        Row(QStringLiteral("Name"), QStringLiteral("Contains"),
            QStringLiteral("x'; DROP TABLE t; --"), QStringLiteral("Or")),
        Row(QStringLiteral("age"), QStringLiteral("Less Than"), QStringLiteral("9"))};
    const FilterClause clause = BuildFilterClause(rows, QStringLiteral("email"), kFields);
    struct Case {
        net::OdbcTable table;
        QString field;
        FilterClause clause;
        // The character the driver puts round names; empty when it has none.
        QString quote;
        QString select, count;
        QStringList values;
    };
    // The quote character goes round each part of a name, and one inside the name is doubled: a"b
    // becomes "a""b". A schema is quoted apart from its table and joined to it by a dot; an empty
    // schema leaves no dot. An empty clause gives no WHERE at all. With no quote character, a
    // plain name such as Plain_1 is written bare.
    const Case cases[] = {
        {{QString(), QStringLiteral("people")},
         QStringLiteral("email"),
         clause,
         QStringLiteral("\""),
         QStringLiteral("SELECT \"email\" FROM \"people\" WHERE \"email\" IS NOT NULL AND \"Name\" "
                        "LIKE ? OR \"age\" < ?"),
         QStringLiteral("SELECT COUNT(*) FROM \"people\" WHERE \"email\" IS NOT NULL AND \"Name\" "
                        "LIKE ? OR \"age\" < ?"),
         {QStringLiteral("%x'; DROP TABLE t; --%"), QStringLiteral("9")}},
        {{QStringLiteral("sales"), QStringLiteral("say \"hi\"")},
         QStringLiteral("a\"b"),
         DefaultClause(QStringLiteral("a\"b")),
         QStringLiteral("\""),
         QStringLiteral(
             "SELECT \"a\"\"b\" FROM \"sales\".\"say \"\"hi\"\"\" WHERE \"a\"\"b\" IS NOT "
             "NULL"),
         QStringLiteral("SELECT COUNT(*) FROM \"sales\".\"say \"\"hi\"\"\" WHERE \"a\"\"b\" IS NOT "
                        "NULL"),
         {}},
        {{QString(), QStringLiteral("t")},
         QStringLiteral("mail"),
         FilterClause{},
         QStringLiteral("`"),
         QStringLiteral("SELECT `mail` FROM `t`"),
         QStringLiteral("SELECT COUNT(*) FROM `t`"),
         {}},
        {{QString(), QStringLiteral("Plain_1")},
         QStringLiteral("mail"),
         FilterClause{},
         QString(),
         QStringLiteral("SELECT mail FROM Plain_1"),
         QStringLiteral("SELECT COUNT(*) FROM Plain_1"),
         {}},
    };
    for (const Case& c : cases) {
        // Both statements share the same FROM and WHERE, so the count and the rows cover the same
        // selection, and one list of values serves them both.
        const ImportStatement s = BuildImportStatement(c.table, c.field, c.clause, c.quote);
        EXPECT_EQ(s.select, c.select);
        EXPECT_EQ(s.count, c.count);
        // The order must be that of the placeholders, since ? binds by position: in the first case
        // the LIKE value, then 9.
        EXPECT_EQ(s.values, c.values);
    }
    // Without the driver's quote a name that needs one cannot be written.
    EXPECT_THROW(BuildImportStatement({QString(), QStringLiteral("a b")}, QStringLiteral("m"), {},
                                      QString()),
                 KestromError);
}

}  // namespace
}  // namespace kestrom::import
