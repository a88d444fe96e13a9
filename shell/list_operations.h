#pragma once

// The steps that rename or delete a Mail List everywhere it is kept: its
// table, its subscription profile and its properties row, then the
// resource tree. Any window or procedure that renames or deletes a list
// goes through these.

#include <QString>
#include <functional>

#include "config/config_store.h"
#include "database/list_database.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::shell {

// The table takes the new name, then the subscription profile and the
// properties row follow and the tree is rebuilt. A taken name shows "A Mail
// List named ... already exists." (title "Rename List"); other failures the
// standard box titled "RenameMailList()". False when the table kept its old
// name, so that nothing else changed; a failure moving the profile still
// moves the properties row, since the table already carries the new name.
bool RenameList(database::Databases& dbs, config::ConfigStore& store, Ui& ui, const Clock& clock,
                const QString& oldName, const QString& newName,
                const std::function<void()>& rebuildTree);

// The table goes, then the subscription profile and the properties row, and
// the tree is rebuilt. A failure to delete the table shows the standard box
// titled "DeleteMailList()" and changes nothing else; false then.
bool DeleteList(database::Databases& dbs, config::ConfigStore& store, Ui& ui, const QString& name,
                const std::function<void()>& rebuildTree);

}  // namespace kestrom::shell
