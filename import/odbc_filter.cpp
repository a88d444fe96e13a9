/*
 * Turns the filter dialog's rows into one clause kept in two shapes: a readable WHERE text with
 * quoted literals, and a list of terms with their values apart. BuildFilterClause starts from
 * DefaultClause, resolves each field and connector to a checked spelling and adds one term per
 * row. BuildImportStatement then ignores the text and makes the SELECT and the COUNT from the
 * terms, with a "?" for each value. Input that fails a check leaves through Refuse as an
 * exception, so no half-built clause is returned.
 */
#include "import/odbc_filter.h"

#include <QCoreApplication>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::import {

namespace {

struct Operator {
    const char16_t* name;
    const char16_t* form;
};
constexpr Operator kOperators[] = {
    {u"Equals", u"="},       {u"Not Equal", u"<>"},
    {u"Less Than", u"<"},    {u"Less Than Or Equals", u"<="},
    {u"Greater Than", u">"}, {u"Greater Than Or Equals", u">="},
    {u"Contains", u"CO"},    {u"Begins With", u"BW"},
    {u"Ends With", u"EW"},
};

[[noreturn]] void Refuse(const QString& text) { throw KestromError(err::InvalidCall, text); }

// The field in its catalogue spelling; a typed name that differs only in
// case finds it too.
QString TableField(const QString& typed, const QStringList& fields, int row) {
    // The exact spelling is tried first: with both "email" and "EMAIL" in the table, a typed
    // "EMAIL" must not be taken for the earlier "email".
    if (fields.contains(typed)) return typed;
    for (const QString& f : fields) {
        if (f.compare(typed, Qt::CaseInsensitive) == 0) return f;
    }
    Refuse(QCoreApplication::translate(
               "kestrom::import::ImportTexts",
               "The field \"%1\" of filter row %2 is not a field of this table.")
               .arg(typed)
               .arg(row + 1));
}

// The row is the zero-based row after the connector, so the message adds one: the box at index 0
// is checked with row 1 and reported as "before filter row 2".
QString Connector(const QString& typed, int row) {
    const QString c = Trim(typed).toUpper();
    if (c == u"AND" || c == u"OR") return c;
    Refuse(QCoreApplication::translate("kestrom::import::ImportTexts",
                                       "The connector before filter row %1 must be And or Or.")
               .arg(row + 1));
}

// Doubles embedded quotes, so O'Brien reads as 'O''Brien'. This serves the displayed text only;
// the statement that runs binds the raw value.
QString Literal(const QString& value) {
    return u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
}

}  // namespace

QStringList GetOperatorList() {
    QStringList names;
    for (const Operator& op : kOperators) names.push_back(QString::fromUtf16(op.name));
    return names;
}

QString OperatorForm(const QString& name) {
    for (const Operator& op : kOperators) {
        if (name == op.name) return QString::fromUtf16(op.form);
    }
    return QStringLiteral("=");
}

FilterClause DefaultClause(const QString& field) {
    FilterClause clause;
    clause.addressField = Trim(field);
    clause.text = QStringLiteral("WHERE ") + clause.addressField + QStringLiteral(" IS NOT NULL");
    return clause;
}

FilterClause BuildFilterClause(const FilterRows& rows, const QString& selectedField,
                               const QStringList& fields) {
    // Without a field in row 0 the clause has no text, so the import statement gets no WHERE at
    // all, not even the IS NOT NULL test.
    if (Trim(rows[0].field).isEmpty()) return {};
    const QString address = Trim(selectedField);
    if (address.isEmpty())
        Refuse(QCoreApplication::translate("kestrom::import::ImportTexts",
                                           "Select the Email Address field first."));
    FilterClause clause = DefaultClause(TableField(address, fields, -1));
    for (int r = 0; r < kFilterRows; ++r) {
        const QString typed = Trim(rows[r].field);
        // A gap ends the filter: with fields in rows 0, 1 and 3, row 3 is not applied and its
        // connector is not checked.
        if (typed.isEmpty()) break;
        ClauseTerm term;
        // Row r follows the connector box of index r - 1.
        term.connector = r == 0 ? QStringLiteral("AND") : Connector(rows[r - 1].connector, r);
        term.field = TableField(typed, fields, r);
        const QString form = OperatorForm(Trim(rows[r].op));
        const QString value = Trim(rows[r].value);
        if (form == u"CO") {
            // The pattern is part of the value, not of the SQL: "Contains" with abc binds %abc%.
            term.value = u'%' + value + u'%';
        } else if (form == u"BW") {
            term.value = value + u'%';
        } else if (form == u"EW") {
            term.value = u'%' + value;
        } else {
            term.value = value;
        }
        // Length alone can't tell a pattern from a comparison, since "<>" and "<=" also have two
        // characters; the letter test makes "CO" a LIKE and leaves "<>" as it is.
        term.sqlOperator = form.size() == 2 && form[0].isLetter() ? QStringLiteral("LIKE") : form;
        clause.text += u' ' + term.connector + u' ' + term.field + u' ' + term.sqlOperator + u' ' +
                       Literal(term.value);
        clause.terms.push_back(std::move(term));
    }
    return clause;
}

ImportStatement BuildImportStatement(const net::OdbcTable& table, const QString& sourceField,
                                     const FilterClause& clause, const QString& quote) {
    const auto q = [&](const QString& name) { return net::QuoteIdentifier(name, quote); };
    const QString from = net::QuoteTable(table, quote);
    QString where;
    ImportStatement out;
    if (!clause.isEmpty()) {
        where = QStringLiteral(" WHERE ") + q(clause.addressField) + QStringLiteral(" IS NOT NULL");
        // Placeholders and values grow together, so the first "?" belongs to values[0], the second
        // to values[1]; a change to one must keep the order of the other.
        for (const ClauseTerm& term : clause.terms) {
            where += u' ' + term.connector + u' ' + q(term.field) + u' ' + term.sqlOperator +
                     QStringLiteral(" ?");
            out.values.push_back(term.value);
        }
    }
    out.select =
        QStringLiteral("SELECT ") + q(Trim(sourceField)) + QStringLiteral(" FROM ") + from + where;
    // The same condition as in the SELECT, so the one list of values fits both statements.
    out.count = QStringLiteral("SELECT COUNT(*) FROM ") + from + where;
    return out;
}

}  // namespace kestrom::import
