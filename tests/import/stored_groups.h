#pragma once

#include <QStringList>

#include "database/list_database.h"

namespace kestrom::import {

// The names in DefaultNewsGroups, in the order they were added.
inline QStringList StoredGroups(database::Databases& dbs) {
    QStringList names;
    auto rs = dbs.MainDb->openQuery(
        QStringLiteral("SELECT group_name FROM DefaultNewsGroups ORDER BY rowid"));
    for (; !rs->isEOF(); rs->moveNext())
        names << rs->field(QStringLiteral("group_name")).toString();
    return names;
}

}  // namespace kestrom::import
