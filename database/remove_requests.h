#pragma once

#include <QString>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::database {

// A remove request for an address: the target "Remove" stores it in the
// Remove table unless it is there already; a Mail List name deletes it from
// that list. 0, also when nothing had to change, or an error number; nothing
// is reported here.
int PutRemoveRequest(Databases& dbs, Ui& ui, const Clock& clock, const QString& target,
                     const QString& address);

}  // namespace kestrom::database
