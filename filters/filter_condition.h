#pragma once

// The condition rows of the Filters page as a typed description. The
// drop-downs accept typed text, so what they hold is read into this
// description first and anything that is not one of their items is refused;
// the statement is made from the description with bound values, never from
// the typed text.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>
#include <vector>

namespace kestrom::filters {

inline constexpr int kFilterRows = 6;

enum class Conjunction { And, Or };
enum class FilterOperator { Is, IsNot };
enum class FilterValue { Company, Organization, Network, Educational, Government, Military, Sent };

struct FilterCondition {
    Conjunction conjunction = Conjunction::And;  // joins the row to the rows above; unused in row 0
    FilterOperator op = FilterOperator::Is;
    FilterValue value = FilterValue::Company;
    bool operator==(const FilterCondition&) const = default;
};
using FilterConditions = std::vector<FilterCondition>;

// The items of the three kinds of drop-down, in their order.
enum class ComboKind { Conjunction = 0, Operator = 1, Value = 2 };
const QStringList& FilterComboItems(ComboKind kind);

// What one row's drop-downs show; row 0 has no conjunction.
struct FilterRowText {
    QString andOr;
    QString op;
    QString value;
};

// A row's text that is none of its drop-down's items.
struct FilterRefusal {
    int row = 0;  // 0 to 5
    ComboKind kind = ComboKind::Value;
    QString text;
};

// Reads the rows: the first row whose operator or value is empty ends the
// conditions (row 0 empty: none at all). Conjunctions, operators and values
// are taken without regard to case and surrounding blanks.
std::optional<FilterRefusal> ReadFilterRows(const std::array<FilterRowText, kFilterRows>& rows,
                                            FilterConditions& conditions);

// The message that refuses a row.
QString FilterRefusalText(const FilterRefusal& refusal);

// One condition as the clause text shows it: email_address Like "*.org".
QString GetFilterCondition(const FilterCondition& condition);
// "WHERE" and the conditions joined by their conjunctions in capitals, no
// brackets; empty without conditions. For display: the statement that runs
// is FilterStatement's.
QString GetFilterWhere(const FilterConditions& conditions);

// The conditions as SQL with "?" for each value, bracketed as a whole so
// that more can be joined with AND, and the values in order; an empty
// condition and no values without conditions. AND binds before OR as in the
// clause text.
struct FilterStatement {
    QString condition;
    QVariantList values;
};
FilterStatement MakeFilterStatement(const FilterConditions& conditions);

}  // namespace kestrom::filters
