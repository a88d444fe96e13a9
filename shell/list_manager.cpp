// The List Manager page: Mail Lists created, renamed and deleted, and the
// Address Tool.

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "addresses/address_rules.h"
#include "config/configuration.h"
#include "database/address_tool.h"
#include "database/list_dialogs.h"
#include "database/mail_lists.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "shell/main_window.h"

namespace kestrom::shell {

namespace {
// Gives the text of the first selected item, or an empty string when nothing is selected. Callers
// that must treat a missing selection as an error therefore test selectedItems() themselves.
QString SelectedEntry(const QListWidget& list) {
    const QList<QListWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}
}  // namespace

// Without a selection this returns early and leaves CurrentListName, RefocusControl and the List
// Properties command as they were.
void frmMain::lstAdmin_Click() {
    if (lstAdmin->selectedItems().isEmpty()) return;
    state_.CurrentListName = SelectedEntry(*lstAdmin);
    RefocusControl = lstAdmin;
    SetListPropertiesCommand(true);
}

void frmMain::lstAdmin_LostFocus() {
    // Moving the focus to the Rename button, or having the properties dialog open, still leaves
    // the selected list as the target, so the command stays on in both cases.
    if (QApplication::focusWidget() == cmdList[1] || state_.PropertiesDialogOpen) return;
    SetListPropertiesCommand(false);
    RefocusControl = nullptr;
}

// Index 0 is New, 1 is Rename and 2 is Delete. Rename and Delete need a selected list; New works
// without one.
void frmMain::cmdList_Click(int Index) {
    ports_.ui.setPointer(this, Pointer::Hourglass);
    QString name;
    if (Index == 1 || Index == 2) {
        if (lstAdmin->selectedItems().isEmpty()) {
            ports_.ui.beep();
            ports_.ui.messageBox(
                QStringLiteral("You must select a Mail List name before proceeding."),
                QStringLiteral("List Manager"), Icon::Exclamation);
            lstAdmin->setFocus();
            // This early return bypasses the reset at the end of the method, so the hourglass has
            // to be taken off here.
            ports_.ui.setPointer(this, Pointer::Default);
            return;
        }
        name = SelectedEntry(*lstAdmin);
    }
    try {
        if (Index == 0) {
            mnuFile_Click(0);
        } else if (Index == 1) {
            RenameMailList(name);
            // RenameMailList() answers through state_.RenameName. Renaming "News" to "Weekly"
            // leaves "Weekly" there and the properties row follows; a refused table rename leaves
            // it empty and an unchanged name leaves "News", and both skip this block.
            if (!state_.RenameName.isEmpty() && state_.RenameName != Trim(name)) {
                database::RenameProperties(state_.dbs, ports_.ui, ports_.clock, Trim(name),
                                           state_.RenameName);
                GetResourceList();
            }
        } else if (DeleteMailList(name) == 0) {
            // A list without a profile has nothing to drop.
            config::PutSubscribeProfile(state_.store, name, QString(), QString());
            // Reached only when DeleteMailList() returned 0, so the table is already gone. A
            // declined or failed delete returns -1 and keeps both the profile and the properties
            // row.
            database::KillProperties(state_.dbs, ports_.ui, Trim(name));
            GetResourceList();
        }
    } catch (const KestromError& e) {
        // RenameMailList() and DeleteMailList() report failed table changes themselves; this
        // catches what the other calls raise. Control then continues below, so the pointer and the
        // focus are restored after an error too.
        ReportError(ports_.ui, e, QStringLiteral("cmdList_Click()"));
    }
    ports_.ui.setPointer(this, Pointer::Default);
    lstAdmin->setFocus();
    // New and Delete move to the first row if there is one, while Rename leaves the current row
    // alone.
    if ((Index == 0 || Index == 2) && lstAdmin->count() > 0) lstAdmin->setCurrentRow(0);
    // setCurrentRow() does not emit itemClicked, so the handler is called directly to bring
    // CurrentListName in line with the row now selected.
    lstAdmin_Click();
}

void frmMain::RenameMailList(const QString& name) {
    const QString old = Trim(name);
    // RenameName carries the name both ways: it starts as the old name, the dialog is given it,
    // and afterwards it holds the result the caller reads.
    state_.RenameName = old;
    {
        database::frmRename dialog(state_.dbs, ports_.ui, state_.RenameName, this);
        ports_.ui.showModal(dialog);
    }
    ports_.ui.setPointer(this, Pointer::Hourglass);
    // Nothing has been changed yet at this point, and cmdList_Click() treats an empty and an
    // unchanged name alike.
    if (state_.RenameName.isEmpty() || state_.RenameName == old) return;
    bool tableRenamed = false;
    try {
        RaiseIfFailed(database::RenameTable(state_.dbs, old, state_.RenameName));
        // Records how far the rename got. If the profile step fails after this, the error is shown
        // but RenameName is kept, so the caller still moves the properties row to the name the
        // table now has.
        tableRenamed = true;
        RaiseIfFailed(
            config::RenameSubscribeProfile(state_.store, ports_.ui, old, state_.RenameName));
    } catch (const KestromError& e) {
        if (e.number() == err::AlreadyExists) {
            // The message quotes RenameName, so clearing it has to wait until after this block.
            ports_.ui.beep();
            ports_.ui.messageBox(QStringLiteral("A Mail List named  \"") + state_.RenameName +
                                     QStringLiteral("\"  already exists."),
                                 QStringLiteral("Rename List"), Icon::Exclamation);
        } else {
            ReportError(ports_.ui, e, QStringLiteral("RenameMailList()"));
        }
        // The properties row follows only a table that took the new name.
        if (!tableRenamed) state_.RenameName.clear();
    }
}

// Returns 0 only when the table was deleted. A declined question and a failed delete both give -1,
// the failure having been reported here already.
int frmMain::DeleteMailList(const QString& name) {
    const Answer answer = ports_.ui.messageBox(
        QStringLiteral("All Email addresses in  \"") + Trim(name) +
            QStringLiteral("\"  will be lost if you continue.\n"
                           "Are you sure you want to delete this Mail List?"),
        QStringLiteral("Delete List"), Icon::Question, Buttons::YesNo, Answer::No);
    // Set before the answer is tested; cmdList_Click() restores the pointer on either outcome.
    ports_.ui.setPointer(this, Pointer::Hourglass);
    if (answer != Answer::Yes) return -1;
    try {
        RaiseIfFailed(database::DeleteTable(state_.dbs, Trim(name)));
        return 0;
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("DeleteMailList()"));
        return -1;
    }
}

// Input that fails a check is raised as an error number, so the method's own refusals and the
// codes returned by the database calls end in the same switch.
void frmMain::cmdAdTool_Click(int Index) {
    ports_.ui.setPointer(this, Pointer::Hourglass);
    const QString t = Trim(txtAdTool->text());
    // Empty when no list is selected, which is accepted as long as all lists are to be updated.
    const QString selected = SelectedEntry(*lstAdmin);
    auto warn = [this](const QString& text, const QString& title, QWidget* focus) {
        ports_.ui.beep();
        ports_.ui.messageBox(text, title, Icon::Exclamation);
        focus->setFocus();
    };
    try {
        if (txtAdTool->text().isEmpty()) Raise(err::EmptyInput);
        const bool all = optAdTool[0]->isChecked();
        if (!all && lstAdmin->selectedItems().isEmpty()) Raise(err::NothingSelected);
        int r = 0;
        if (Index == 0) {
            // Only adding checks the form of the address: "joe" is refused here for want of an @,
            // but the same text can be passed on for removal.
            if (!t.contains(u'@') || !addresses::IsValidAddress(t)) Raise(err::NotValid);
            r = database::AddAddressToLists(state_.dbs, ports_.ui, ports_.clock, t, all, selected);
        } else {
            r = database::RemoveAddressFromLists(state_.dbs, ports_.ui, ports_.clock, t, all,
                                                 selected);
        }
        // A failure code leaves the block here, so the success message below is shown only for a
        // completed update.
        RaiseIfFailed(r);
        ports_.ui.beep();
        ports_.ui.messageBox(QStringLiteral("List update completed successfully"),
                             QStringLiteral("Address Tool"), Icon::Information);
    } catch (const KestromError& e) {
        const QString quoted = u'"' + t + u'"';
        switch (e.number()) {
            // This result ends the command without a message.
            case err::ObjectNotSet:
                break;
            case err::EmptyInput:
                warn(QStringLiteral("You must type an Email Address before proceeding."),
                     QStringLiteral("List Manager"), txtAdTool);
                break;
            case err::NothingSelected:
                warn(QStringLiteral("You must select a Mail List name before proceeding."),
                     QStringLiteral("List Manager"), lstAdmin);
                break;
            case err::AlreadyExists:
                warn(quoted + QStringLiteral("  already exists in the Mail List  \"") + selected +
                         u'"',
                     QStringLiteral("Address Tool"), txtAdTool);
                break;
            case err::NotValid:
                warn(quoted + QStringLiteral("  is not a valid Email Address."),
                     QStringLiteral("Address Tool"), txtAdTool);
                break;
            default:
                ReportError(ports_.ui, e, QStringLiteral("cmdAdTool_Click()"));
                break;
        }
    }
    // No path returns early, so refusals, failures and successes all restore the pointer here.
    ports_.ui.setPointer(this, Pointer::Default);
}

}  // namespace kestrom::shell
