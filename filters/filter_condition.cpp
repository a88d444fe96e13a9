/*
 * Turns the texts of the filter rows into typed conditions, and those into SQL. ReadFilterRows
 * looks each text up in the lists of FilterComboItems and casts the index to the enumeration, or
 * returns a refusal that FilterRefusalText puts into words. From the conditions, GetFilterWhere
 * writes a readable clause with the values in it, while MakeFilterStatement writes placeholders
 * and a matching list of values. The two builders must stay in step when a value or operator is
 * added.
 */
#include "filters/filter_condition.h"

#include <QCoreApplication>

#include "database/like_pattern.h"
#include "platform/text.h"

namespace kestrom::filters {

namespace {

// The pattern each value stands for; "Sent" tests the flag instead. The
// company pattern takes ".co" anywhere, so also co.uk and ".co" before "@".
const char* Pattern(FilterValue value) {
    // Sent has no pattern and ends at nullptr, so both builders test for it before they make a
    // string from the result.
    switch (value) {
        case FilterValue::Company:
            return "*.co*";
        case FilterValue::Organization:
            return "*.org";
        case FilterValue::Network:
            return "*.net";
        case FilterValue::Educational:
            return "*.edu";
        case FilterValue::Government:
            return "*.gov";
        case FilterValue::Military:
            return "*.mil";
        case FilterValue::Sent:
            break;
    }
    return nullptr;
}

// The index of the text among the kind's items, without regard to case and
// surrounding blanks; -1 when it is none of them.
int ItemIndex(ComboKind kind, const QString& text) {
    // " IS NOT " finds "is not" at index 1. A text of blanks alone trims to nothing and matches no
    // item.
    const QString wanted = Trim(text);
    const QStringList& items = FilterComboItems(kind);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

}  // namespace

// The order of the items is part of the contract: ReadFilterRows casts an item's index straight to
// its enumerator, so a list and its enumeration have to change together. The lists are built once,
// and callers get a reference to them.
const QStringList& FilterComboItems(ComboKind kind) {
    static const QStringList conjunctions{QStringLiteral("And"), QStringLiteral("Or")};
    static const QStringList operators{QStringLiteral("is"), QStringLiteral("is not")};
    static const QStringList values{QStringLiteral("Company (.com)"),
                                    QStringLiteral("Organization (.org)"),
                                    QStringLiteral("Network (.net)"),
                                    QStringLiteral("Educational (.edu)"),
                                    QStringLiteral("Government (.gov)"),
                                    QStringLiteral("Military (.mil)"),
                                    QStringLiteral("Sent")};
    switch (kind) {
        case ComboKind::Conjunction:
            return conjunctions;
        case ComboKind::Operator:
            return operators;
        case ComboKind::Value:
            break;
    }
    return values;
}

// On a refusal, conditions still holds the rows read before the bad one, so it is complete only
// when nullopt comes back. No filled row at all is no error and gives an empty list.
std::optional<FilterRefusal> ReadFilterRows(const std::array<FilterRowText, kFilterRows>& rows,
                                            FilterConditions& conditions) {
    conditions.clear();
    for (int i = 0; i < kFilterRows; ++i) {
        const FilterRowText& row = rows[static_cast<size_t>(i)];
        // The first row without an operator or a value ends the filter, and rows below it are not
        // looked at even if filled. A text of blanks is not empty here, so it goes on to be
        // refused.
        if (row.op.isEmpty() || row.value.isEmpty()) break;
        FilterCondition c;
        // The first row has nothing before it to be joined to, so its conjunction text is neither
        // read nor checked.
        if (i > 0) {
            const int andOr = ItemIndex(ComboKind::Conjunction, row.andOr);
            if (andOr < 0) return FilterRefusal{i, ComboKind::Conjunction, row.andOr};
            c.conjunction = static_cast<Conjunction>(andOr);
        }
        const int op = ItemIndex(ComboKind::Operator, row.op);
        if (op < 0) return FilterRefusal{i, ComboKind::Operator, row.op};
        c.op = static_cast<FilterOperator>(op);
        const int value = ItemIndex(ComboKind::Value, row.value);
        if (value < 0) return FilterRefusal{i, ComboKind::Value, row.value};
        // "Military (.mil)" is item 5 and so becomes the enumerator with the value 5.
        c.value = static_cast<FilterValue>(value);
        conditions.push_back(c);
    }
    return std::nullopt;
}

// Rows count from 0 in the refusal and from 1 in the message. The refused text is shown as it was
// entered, with its blanks, next to the choices of the same kind.
QString FilterRefusalText(const FilterRefusal& refusal) {
    const QStringList quoted = [&] {
        QStringList out;
        for (const QString& item : FilterComboItems(refusal.kind)) out << u'"' + item + u'"';
        return out;
    }();
    return QCoreApplication::translate("kestrom::filters::FilterTexts", "Row ") +
           QString::number(refusal.row + 1) +
           QCoreApplication::translate("kestrom::filters::FilterTexts",
                                       " of the filter conditions holds  \"") +
           refusal.text +
           QCoreApplication::translate("kestrom::filters::FilterTexts",
                                       "\", which is not one of its choices.\nChoose one of ") +
           quoted.join(QStringLiteral(", ")) +
           QCoreApplication::translate("kestrom::filters::FilterTexts", " before proceeding.");
}

// Gives one test with its value written out, for example email_address Not Like "*.org" for "is
// not" with Organization.
QString GetFilterCondition(const FilterCondition& condition) {
    const bool is = condition.op == FilterOperator::Is;
    if (condition.value == FilterValue::Sent) {
        return is ? QStringLiteral("email_sent = -1") : QStringLiteral("email_sent = 0");
    }
    return (is ? QStringLiteral("email_address Like \"")
               : QStringLiteral("email_address Not Like \"")) +
           QString::fromLatin1(Pattern(condition.value)) + u'"';
}

// No brackets are added, so AND binds tighter than OR: rows A, Or B, And C select A or (B and C).
// Without conditions the result is empty, with no WHERE left hanging.
QString GetFilterWhere(const FilterConditions& conditions) {
    if (conditions.empty()) return {};
    QString s = QStringLiteral("WHERE ") + GetFilterCondition(conditions.front());
    for (size_t i = 1; i < conditions.size(); ++i) {
        s += conditions[i].conjunction == Conjunction::And ? QStringLiteral(" AND ")
                                                           : QStringLiteral(" OR ");
        s += GetFilterCondition(conditions[i]);
    }
    return s;
}

// Each condition adds one placeholder and one value in the same pass, and their order must match.
// "is not" Sent, And "is" Organization gives (email_sent = ? AND email_address LIKE ? ESCAPE '\')
// with 0 and then the pattern. Without conditions, the statement is returned as it was
// constructed.
FilterStatement MakeFilterStatement(const FilterConditions& conditions) {
    FilterStatement statement;
    if (conditions.empty()) return statement;
    QString sql = QStringLiteral("(");
    for (size_t i = 0; i < conditions.size(); ++i) {
        const FilterCondition& c = conditions[i];
        if (i > 0) {
            sql += c.conjunction == Conjunction::And ? QStringLiteral(" AND ")
                                                     : QStringLiteral(" OR ");
        }
        const bool is = c.op == FilterOperator::Is;
        if (c.value == FilterValue::Sent) {
            // Any flag the broadcast set counts as sent.
            sql += is ? QStringLiteral("email_sent <> ?") : QStringLiteral("email_sent = ?");
            statement.values << 0;
        } else {
            // The doubled backslash is one character in the SQL, the escape character for the
            // pattern bound below.
            sql += is ? QStringLiteral("email_address LIKE ? ESCAPE '\\'")
                      : QStringLiteral("email_address NOT LIKE ? ESCAPE '\\'");
            statement.values << database::LikePattern(QString::fromLatin1(Pattern(c.value)));
        }
    }
    // The brackets keep an OR inside the filter from reaching into other conditions that the text
    // is joined to.
    statement.condition = sql + u')';
    return statement;
}

}  // namespace kestrom::filters
