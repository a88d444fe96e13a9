#pragma once

#include "import/odbc_filter.h"

namespace kestrom::import {

// A filter row as the dialog's boxes give it; connector: the box after the
// row, which joins the next row on.
inline FilterRow Row(const QString& field, const QString& op, const QString& value,
                     const QString& connector = QStringLiteral("And")) {
    return FilterRow{connector, field, op, value};
}

}  // namespace kestrom::import
