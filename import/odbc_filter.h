#pragma once

// The filters of a data source import: the operator table, the four filter
// rows of the "Advanced options..." dialog, the clause they make, and the
// statements that run it with every value bound.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "net/odbc_client.h"

namespace kestrom::import {

// The nine operator names in the order the operator boxes offer them.
QStringList GetOperatorList();
// The query form of an operator name: "=", "<>", "<", "<=", ">", ">=", or
// "CO", "BW", "EW" for the patterns; "=" for any other text.
QString OperatorForm(const QString& name);

// One row of the filter dialog as it is remembered between two openings.
struct FilterRow {
    QString connector = QStringLiteral("And");  // before rows 1 to 3
    QString field;
    QString op = QStringLiteral("Equals");
    QString value;
    bool operator==(const FilterRow&) const = default;
};
inline constexpr int kFilterRows = 4;
using FilterRows = std::array<FilterRow, kFilterRows>;

// One condition of the clause, with its value kept apart from the SQL.
struct ClauseTerm {
    QString connector;    // "AND" or "OR"
    QString field;        // a field of the table, in its catalogue spelling
    QString sqlOperator;  // "=", "<>", "<", "<=", ">", ">=" or "LIKE"
    QString value;        // the value, or the pattern with its "%"
    bool operator==(const ClauseTerm&) const = default;
};

// The clause an import query appends. text is the WHERE clause as the user
// reads it (values as quoted literals); the statement run is made from
// addressField and terms, with the same meaning and every value bound.
struct FilterClause {
    QString text;
    QString addressField;  // the field of "IS NOT NULL"
    std::vector<ClauseTerm> terms;
    bool isEmpty() const { return text.isEmpty(); }
    bool operator==(const FilterClause&) const = default;
};

// "WHERE <field> IS NOT NULL".
FilterClause DefaultClause(const QString& field);

// The clause of the dialog's rows (as the boxes hold them) for the address
// field selected in the wizard. Row 0 with no field gives the empty clause;
// otherwise rows 0 to 3 are applied up to the first one with no field. A
// connector other than "And" or "Or", a field that is not one of the
// table's fields, or no address field selected throws
// KestromError(err::InvalidCall) with a text for the user.
FilterClause BuildFilterClause(const FilterRows& rows, const QString& selectedField,
                               const QStringList& fields);

// The SELECT of the address field and the COUNT(*) of the same rows, with
// the values to bind in order.
struct ImportStatement {
    QString select;
    QString count;
    QStringList values;
};
// Names are quoted with the driver's identifier quote (see
// net::QuoteIdentifier), which throws for a name it cannot quote.
ImportStatement BuildImportStatement(const net::OdbcTable& table, const QString& sourceField,
                                     const FilterClause& clause, const QString& quote);

}  // namespace kestrom::import
