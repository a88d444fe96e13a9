/*
 * Renames or deletes a Mail List across its table, its subscribe profile and its properties row.
 * The table goes first and decides the outcome: if it fails, the function returns false with the
 * rest untouched. The caller's optional callback runs last, once all three have been dealt with.
 */
#include "shell/list_operations.h"

#include <QCoreApplication>

#include "config/configuration.h"
#include "database/mail_lists.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::shell {

bool RenameList(database::Databases& dbs, config::ConfigStore& store, Ui& ui, const Clock& clock,
                const QString& oldName, const QString& newName,
                const std::function<void()>& rebuildTree) {
    const QString old = Trim(oldName);
    bool tableRenamed = false;
    try {
        RaiseIfFailed(database::RenameTable(dbs, old, newName));
        // From here a failure is still reported but no longer stops the rename: the properties
        // must follow a table that has already changed its name.
        tableRenamed = true;
        RaiseIfFailed(config::RenameSubscribeProfile(store, ui, old, newName));
    } catch (const KestromError& e) {
        if (e.number() == err::AlreadyExists) {
            ui.beep();
            ui.messageBox(
                QCoreApplication::translate("kestrom::shell::ListOperations",
                                            "A Mail List named  \"") +
                    newName +
                    QCoreApplication::translate("kestrom::shell::ListOperations",
                                                "\"  already exists."),
                QCoreApplication::translate("kestrom::shell::ListOperations", "Rename List"),
                Icon::Exclamation);
        } else {
            ReportError(ui, e, QStringLiteral("RenameMailList()"));
        }
    }
    if (!tableRenamed) return false;
    database::RenameProperties(dbs, ui, clock, old, newName);
    // An empty callback is allowed and skipped; calling it would throw.
    if (rebuildTree) rebuildTree();
    return true;
}

bool DeleteList(database::Databases& dbs, config::ConfigStore& store, Ui& ui, const QString& name,
                const std::function<void()>& rebuildTree) {
    try {
        RaiseIfFailed(database::DeleteTable(dbs, Trim(name)));
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("DeleteMailList()"));
        // Leaves the profile and properties in place, since the list they belong to still exists.
        return false;
    }
    // A list without a profile has nothing to drop.
    config::PutSubscribeProfile(store, name, QString(), QString());
    database::KillProperties(dbs, ui, Trim(name));
    if (rebuildTree) rebuildTree();
    return true;
}

}  // namespace kestrom::shell
