#pragma once

// The Address Tool's runs: one address added to or removed from one Mail
// List or all of them.

#include <QString>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::database {

// The runs over every Mail List go a list at a time in a local event loop,
// so the window keeps painting; the caller keeps the user's input away
// from it meanwhile.

// The address into every Mail List that lacks it: 0; 1000 no address in
// the text; or the number of the error that stopped it (the lists done
// before keep the address).
int AddToAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address);
int DeleteFromAllLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address);

// The Address Tool's operations on all lists or on the selected one: 0;
// 999 not added to the selected list; 1000 no acceptable address; or an
// error number.
int AddAddressToLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address, bool all,
                      const QString& selectedList);
int RemoveAddressFromLists(Databases& dbs, Ui& ui, const Clock& clock, const QString& address,
                           bool all, const QString& selectedList);

}  // namespace kestrom::database
