/*
 * Builds the Mail List administration page and turns its buttons into work on the list database.
 * List commands pass from cmdList_Click() through a command table to the rename and delete
 * helpers, which leave the storage work to RenameList() and DeleteList() and announce success by
 * signal. The Address Tool works in two halves: cmdAdTool_Click() checks the input, disables the
 * page and starts addressTool_, and its finished signal leads to AddressToolFinished(). Renaming,
 * deleting, compacting, repairing and processing remove requests are first refused while an import
 * or a broadcast is using the lists concerned.
 */
#include "shell/list_manager_page.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "addresses/address_rules.h"
#include "database/address_tool.h"
#include "database/db_tool.h"
#include "database/list_dialogs.h"
#include "database/refused_window.h"
#include "mail/removes_window.h"
#include "net/mail_client.h"
#include "platform/command_table.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "platform/window_helpers.h"
#include "requests/remove_list_dialog.h"
#include "shell/app_state.h"
#include "shell/available_windows.h"
#include "shell/control_helpers.h"
#include "shell/list_operations.h"

namespace kestrom::shell {

// Every widget is created with a parent or placed in a layout that gives it one, so Qt deletes
// them with the page and the members can stay plain pointers.
ListManagerPage::ListManagerPage(AppState& state, Ports ports, MainWindowLink& main,
                                 const AvailableWindows& windows, std::function<bool()> isSending,
                                 QWidget* parent)
    : QWidget(parent),
      state_(state),
      ports_(ports),
      main_(main),
      isSending_(std::move(isSending)),
      addressTool_(state.dbs, ports.ui, ports.clock) {
    setObjectName(Indexed(u"vsTabFace", 2));
    auto* layout = new QHBoxLayout(this);

    vseAdminFrame[0] = new QGroupBox(this);
    vseAdminFrame[0]->setObjectName(Indexed(u"vseAdminFrame", 0));
    auto* left = new QVBoxLayout(vseAdminFrame[0]);

    vseAdminFrame[1] = new QGroupBox(tr(" Address Tool "), vseAdminFrame[0]);
    vseAdminFrame[1]->setObjectName(Indexed(u"vseAdminFrame", 1));
    auto* addressTool = new QGridLayout(vseAdminFrame[1]);
    txtAdTool = new QLineEdit(vseAdminFrame[1]);
    txtAdTool->setObjectName(QStringLiteral("txtAdTool"));
    SelectAllOnFocus(*txtAdTool);
    addressTool->addWidget(txtAdTool, 0, 0, 1, 2);
    optAdTool[0] = new QRadioButton(tr("&Update all Mail Lists"), vseAdminFrame[1]);
    optAdTool[1] = new QRadioButton(tr("Update selected &List"), vseAdminFrame[1]);
    cmdAdTool[0] = new QPushButton(tr("&Add"), vseAdminFrame[1]);
    cmdAdTool[1] = new QPushButton(tr("Re&move"), vseAdminFrame[1]);
    for (int i = 0; i < 2; ++i) {
        optAdTool[i]->setObjectName(Indexed(u"optAdTool", i));
        cmdAdTool[i]->setObjectName(Indexed(u"cmdAdTool", i));
        // Row 0 holds the text field across both columns, so index 0 lands in row 1 and index 1 in
        // row 2. Sharing a row does not tie an option to a button: Add and Remove each obey
        // whichever option is checked.
        addressTool->addWidget(optAdTool[i], 1 + i, 0);
        addressTool->addWidget(cmdAdTool[i], 1 + i, 1);
        connect(cmdAdTool[i], &QPushButton::clicked, this, [this, i] { cmdAdTool_Click(i); });
    }
    // One option has to be checked from the start, because cmdAdTool_Click() looks only at the
    // first and takes unchecked to mean the selected list.
    optAdTool[0]->setChecked(true);
    left->addWidget(vseAdminFrame[1]);

    lstAdmin = new QListWidget(vseAdminFrame[0]);
    lstAdmin->setObjectName(QStringLiteral("lstAdmin"));
    lstAdmin->setSortingEnabled(true);
    lstAdmin->setSelectionMode(QAbstractItemView::SingleSelection);
    ShowWholeNames(*lstAdmin);
    // Lets eventFilter() see the list's key and focus events without a subclass of QListWidget.
    lstAdmin->installEventFilter(this);
    left->addWidget(lstAdmin, 1);
    connect(lstAdmin, &QListWidget::itemClicked, this, &ListManagerPage::lstAdmin_Click);
    // A double click acts as Rename, index 1 of the command table in cmdList_Click().
    connect(lstAdmin, &QListWidget::itemDoubleClicked, this, [this] { cmdList_Click(1); });

    auto* buttons = new QHBoxLayout;
    const QString listCaptions[] = {tr("&New"), tr("&Rename"), tr("&Delete")};
    for (int i = 0; i < 3; ++i) {
        cmdList[i] = new QPushButton(listCaptions[i], vseAdminFrame[0]);
        cmdList[i]->setObjectName(Indexed(u"cmdList", i));
        buttons->addWidget(cmdList[i]);
        connect(cmdList[i], &QPushButton::clicked, this, [this, i] { cmdList_Click(i); });
    }
    // A button disabled on its own stays disabled when the whole page is disabled and enabled
    // again around an Address Tool run.
    cmdList[0]->setEnabled(windows.newMailList);
    left->addLayout(buttons);
    layout->addWidget(vseAdminFrame[0], 1);

    vseAdminFrame[2] = new QGroupBox(this);
    vseAdminFrame[2]->setObjectName(Indexed(u"vseAdminFrame", 2));
    auto* right = new QVBoxLayout(vseAdminFrame[2]);
    vseInstructFrame[0] = new QGroupBox(tr(" Instructions "), vseAdminFrame[2]);
    // The frame takes index 0 of this object name and the label index 1. The vseInstruct array
    // itself has no label at index 0, so only element 1 may be used.
    vseInstructFrame[0]->setObjectName(Indexed(u"vseInstruct", 0));
    auto* instructions = new QVBoxLayout(vseInstructFrame[0]);
    vseInstruct[1] = new QLabel(vseInstructFrame[0]);
    vseInstruct[1]->setObjectName(Indexed(u"vseInstruct", 1));
    vseInstruct[1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    instructions->addWidget(vseInstruct[1]);
    right->addWidget(vseInstructFrame[0], 1);

    vseDbTool = new QGroupBox(tr(" Database Tool "), vseAdminFrame[2]);
    vseDbTool->setObjectName(QStringLiteral("vseDbTool"));
    auto* tool = new QVBoxLayout(vseDbTool);
    const QString captions[] = {tr("&Compact list database"), tr("R&epair list database"),
                                tr("&Import remove requests"), tr("&Process remove requests")};
    // Runs parallel to captions and to the command table in cmdData_Click(): a button added or
    // moved in one must be changed in all three.
    const bool available[] = {true, true, windows.importRemoves, windows.processRemoves};
    for (int i = 0; i < 4; ++i) {
        cmdData[i] = new QPushButton(captions[i], vseDbTool);
        cmdData[i]->setObjectName(Indexed(u"cmdData", i));
        cmdData[i]->setEnabled(available[i]);
        tool->addWidget(cmdData[i]);
        connect(cmdData[i], &QPushButton::clicked, this, [this, i] { cmdData_Click(i); });
        // Places the bounce import between the third and fourth buttons while keeping it out of
        // cmdData, so the index of Process remove requests remains 3.
        if (i == 2) {
            cmdImportBounces = new QPushButton(tr("Import &bounces"), vseDbTool);
            cmdImportBounces->setObjectName(QStringLiteral("cmdImportBounces"));
            cmdImportBounces->setEnabled(windows.importBounces);
            tool->addWidget(cmdImportBounces);
            connect(cmdImportBounces, &QPushButton::clicked, this, [this] {
                // This button does not go through cmdData_Click(), so it sets and restores the
                // pointer itself.
                ports_.ui.setPointer(main_.mainWindow(), Pointer::Hourglass);
                ImportBounces();
                ports_.ui.setPointer(main_.mainWindow(), Pointer::Default);
            });
        }
    }
    // Every letter of it is taken on this page: no mnemonic.
    cmdRefusedAddresses = new QPushButton(tr("Refused addresses..."), vseDbTool);
    cmdRefusedAddresses->setObjectName(QStringLiteral("cmdRefusedAddresses"));
    tool->addWidget(cmdRefusedAddresses);
    connect(cmdRefusedAddresses, &QPushButton::clicked, this,
            &ListManagerPage::cmdRefusedAddresses_Click);
    right->addWidget(vseDbTool);
    layout->addWidget(vseAdminFrame[2], 1);

    // Connected once here and not at each start; connecting per run would make later runs report
    // several times.
    connect(&addressTool_, &database::AddressToolRun::finished, this,
            &ListManagerPage::AddressToolFinished);
}

void ListManagerPage::RefreshMailLists() { main_.GetMailListTree(*lstAdmin); }

// A run leaves the page disabled until AddressToolFinished(); cancelling enables it here without
// relying on that call.
void ListManagerPage::CancelRuns() {
    addressTool_.cancel();
    setEnabled(true);
}

// The text is joined from separately translated pieces, with the line breaks and quotation marks
// added outside tr(). Each piece is its own translation key, so rewording one drops its existing
// translation.
void ListManagerPage::SetAdminInstructions() {
    const QString nl = QStringLiteral("\n");
    const QString q = QStringLiteral("\"");
    vseInstruct[1]->setText(tr("Add or remove a named Email") + nl + tr("Address with the ") + q +
                            tr("Address Tool.") + q + nl + nl + tr("Rename or Delete a Mail List") +
                            nl + tr("with the buttons at the lower") + nl +
                            tr("left of this Tab.") + nl + nl + tr("Use the ") + q +
                            tr("Database Tool") + q + tr(" to") + nl +
                            tr("manage the Mail Lists database."));
}

// Only watches: each event goes on to the base class, whose result is returned, so the list still
// handles its own keys and focus changes.
bool ListManagerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstAdmin) {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Both keys take the same route as the Delete button, including the held-list check
            // and the confirmation.
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete) cmdList_Click(2);
        } else if (event->type() == QEvent::FocusOut &&
                   TakesSelectionAway(*static_cast<QFocusEvent*>(event))) {
            lstAdmin_LostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString ListManagerPage::selectedList() const { return SelectedText(*lstAdmin); }

void ListManagerPage::lstAdmin_Click() {
    if (lstAdmin->selectedItems().isEmpty()) return;
    // Stored before the signal so that a directly connected slot already finds the new name in the
    // shared state.
    state_.CurrentListName = selectedList();
    Q_EMIT listPropertiesTarget(lstAdmin);
}

void ListManagerPage::lstAdmin_LostFocus() {
    // The target is kept when the focus goes to the Rename button or the properties dialog is
    // open, since both still concern the selected list.
    if (QApplication::focusWidget() == cmdList[1] || state_.PropertiesDialogOpen) return;
    Q_EMIT listPropertiesTarget(nullptr);
}

// The table order New, Rename, Delete must match the captions given to cmdList in the constructor,
// because the button's index picks the entry.
void ListManagerPage::cmdList_Click(int Index) {
    static constexpr CommandTable<ListManagerPage, 3> kCommands = {
        &ListManagerPage::NewList, &ListManagerPage::RenameSelectedList,
        &ListManagerPage::DeleteSelectedList};
    QWidget* main = main_.mainWindow();
    ports_.ui.setPointer(main, Pointer::Hourglass);
    // Cleared before each command, since only New and a completed Delete set it. Otherwise a
    // Rename after a New would still jump to the first row.
    selectFirst_ = false;
    try {
        RunCommand(*this, kCommands, Index);
    } catch (const KestromError& e) {
        // The error is reported and control continues, so the pointer, the focus and the selection
        // are put right after a failure as well.
        ReportError(ports_.ui, e, QStringLiteral("cmdList_Click()"));
    }
    ports_.ui.setPointer(main, Pointer::Default);
    lstAdmin->setFocus();
    if (selectFirst_ && lstAdmin->count() > 0) lstAdmin->setCurrentRow(0);
    // Selecting a row in code does not emit itemClicked, so the handler is called to publish the
    // list that is now selected.
    lstAdmin_Click();
}

// On false the message has been shown and name is untouched, so callers simply return.
bool ListManagerPage::TakeSelectedList(QString& name) {
    if (lstAdmin->selectedItems().isEmpty()) {
        ports_.ui.beep();
        ports_.ui.messageBox(tr("You must select a Mail List name before proceeding."),
                             tr("List Manager"), Icon::Exclamation);
        return false;
    }
    name = selectedList();
    return true;
}

void ListManagerPage::NewList() {
    selectFirst_ = true;
    Q_EMIT newMailListRequested();
}

void ListManagerPage::RenameSelectedList() {
    QString name;
    // The order matters: TakeSelectedList() fills name, and the held check reads it only if that
    // succeeded.
    if (!TakeSelectedList(name) || RefusedWhileHeld(name, tr("Rename List"))) return;
    RenameMailList(name);
}

void ListManagerPage::DeleteSelectedList() {
    QString name;
    if (!TakeSelectedList(name) || RefusedWhileHeld(name, tr("Delete List"))) return;
    // Covers a declined question as well as a failed delete; neither emits the signal.
    if (DeleteMailList(name) != 0) return;
    // After a declined delete the selection stays on the list that was asked about.
    selectFirst_ = true;
    // By now DeleteList() has removed the table and run its rebuild callback, so receivers see the
    // state after the deletion.
    Q_EMIT mailListDeleted(Trim(name));
}

void ListManagerPage::RenameMailList(const QString& name) {
    const QString old = Trim(name);
    QString newName;
    {
        database::frmRename dialog(state_.dbs, ports_.ui, old, main_.mainWindow());
        ports_.ui.showModal(dialog);
        // Copied out while the dialog still exists; the block ends its life before any table is
        // touched.
        newName = dialog.newName();
    }
    ports_.ui.setPointer(main_.mainWindow(), Pointer::Hourglass);
    // Ends quietly on an empty or unchanged name, so "News" kept as "News" never reaches
    // RenameList() and cannot be reported as already existing.
    if (newName.isEmpty() || newName == old) return;
    // True means the table has the new name, even if the subscribe profile could not follow, so
    // the signal is still sent in that case.
    if (RenameList(state_.dbs, state_.store, ports_.ui, ports_.clock, old, newName,
                   [this] { main_.GetResourceList(); })) {
        Q_EMIT mailListRenamed(old, newName);
    }
}

// Turns the outcome into 0 for a deleted list and -1 for a declined or failed one. DeleteList()
// has already reported a failure, so the caller adds no message.
int ListManagerPage::DeleteMailList(const QString& name) {
    const Answer answer =
        ports_.ui.messageBox(tr("All Email addresses in  \"") + Trim(name) +
                                 tr("\"  will be lost if you continue.\n"
                                    "Are you sure you want to delete this Mail List?"),
                             tr("Delete List"), Icon::Question, Buttons::YesNo, Answer::No);
    ports_.ui.setPointer(main_.mainWindow(), Pointer::Hourglass);
    if (answer != Answer::Yes) return -1;
    return DeleteList(state_.dbs, state_.store, ports_.ui, name,
                      [this] { main_.GetResourceList(); })
               ? 0
               : -1;
}

void ListManagerPage::cmdAdTool_Click(int Index) {
    using Operation = database::AddressToolRun::Operation;
    static constexpr std::array<Operation, 2> kOperations = {Operation::Add, Operation::Remove};
    // Refuses a second start while a run is going, which would overwrite the address and list its
    // closing message names. The range test protects the kOperations lookup.
    if (Index < 0 || Index >= static_cast<int>(kOperations.size()) || addressTool_.isRunning()) {
        return;
    }
    ports_.ui.setPointer(main_.mainWindow(), Pointer::Hourglass);
    // Address and list are kept in members because the result is reported after this method has
    // returned, when the controls may show something else.
    addressTyped_ = Trim(txtAdTool->text());
    addressList_ = selectedList();
    const bool all = optAdTool[0]->isChecked();
    // The first failed check decides the message. Adding "joe" with the selected-list option and
    // no selection gives NothingSelected; once a list is selected it gives NotValid, as there is
    // no @. Removing "joe" skips the address check and starts the run.
    int refused = 0;
    if (txtAdTool->text().isEmpty()) {
        refused = err::EmptyInput;
    } else if (!all && lstAdmin->selectedItems().isEmpty()) {
        refused = err::NothingSelected;
    } else if (kOperations[Index] == Operation::Add &&
               (!addressTyped_.contains(u'@') || !addresses::IsValidAddress(addressTyped_))) {
        refused = err::NotValid;
    }
    if (refused != 0) {
        // Also restores the pointer, so this return needs no reset of its own.
        ReportAddressTool(refused, {});
        return;
    }
    // The page takes no input while the lists are updated; the focus comes
    // back where it was.
    focusBeforeRun_ = QApplication::focusWidget();
    // Comes after the focus was noted, because disabling the page takes the focus from its
    // controls. The hourglass stays on until ReportAddressTool().
    setEnabled(false);
    addressTool_.start({kOperations[Index], addressTyped_, all, addressList_});
}

void ListManagerPage::AddressToolFinished(int result, const QString& description) {
    // Has to come before the focus is given back, since a disabled widget cannot take it.
    setEnabled(true);
    // The QPointer is null if that widget was deleted during the run. Reporting comes last, so a
    // warning can still move the focus to the control it concerns.
    if (focusBeforeRun_) focusBeforeRun_->setFocus();
    ReportAddressTool(result, description);
}

// Serves input refused before a run as well as the result of a finished one, so both use the same
// messages and both end by restoring the pointer.
void ListManagerPage::ReportAddressTool(int result, const QString& description) {
    auto warn = [this](const QString& text, const QString& title, QWidget* focus) {
        ports_.ui.beep();
        ports_.ui.messageBox(text, title, Icon::Exclamation);
        focus->setFocus();
    };
    const QString quoted = u'"' + addressTyped_ + u'"';
    switch (result) {
        case 0:
            ports_.ui.beep();
            ports_.ui.messageBox(tr("List update completed successfully"), tr("Address Tool"),
                                 Icon::Information);
            break;
        // Ends without a message; only the pointer is restored.
        case err::ObjectNotSet:
            break;
        case err::EmptyInput:
            warn(tr("You must type an Email Address before proceeding."), tr("List Manager"),
                 txtAdTool);
            break;
        case err::NothingSelected:
            warn(tr("You must select a Mail List name before proceeding."), tr("List Manager"),
                 lstAdmin);
            break;
        case err::AlreadyExists:
            warn(quoted + tr("  already exists in the Mail List  \"") + addressList_ + u'"',
                 tr("Address Tool"), txtAdTool);
            break;
        case err::NotValid:
            warn(quoted + tr("  is not a valid Email Address."), tr("Address Tool"), txtAdTool);
            break;
        default:
            // The run delivers a number and a description, not an exception, so the error object
            // is put together here for ReportError().
            ReportError(ports_.ui, KestromError(result, description),
                        QStringLiteral("cmdAdTool_Click()"));
            break;
    }
    ports_.ui.setPointer(main_.mainWindow(), Pointer::Default);
}

// Asks about this one list only; a broadcast to another list does not block it. An empty result
// means the list is free.
bool ListManagerPage::RefusedWhileHeld(const QString& name, const QString& title) {
    const std::optional<database::ListUse> use = database::ListHeldFor(state_.dbs, name);
    if (!use) return false;
    // Brings its own leading spaces and quotation marks, so News becomes "News" in quotes, set off
    // from the words before it in both messages.
    const QString list = QStringLiteral("  \"") + Trim(name) + QStringLiteral("\"");
    ports_.ui.beep();
    ports_.ui.messageBox(*use == database::ListUse::Broadcast
                             ? tr("A message is being sent to the Mail List") + list +
                                   tr(".\nWait until the broadcast has ended, then try again.")
                             : tr("The Mail List") + list +
                                   tr("  is open in the Mail List Import Wizard.\n"
                                      "Finish the import or close the wizard, then try again."),
                         title, Icon::Exclamation);
    return true;
}

bool ListManagerPage::RefusedWhileBusy(const QString& title) {
    QString text;
    // Looks at all lists, not one, because the callers work on the whole database. Import is
    // tested first, so its message wins when a broadcast is running too.
    if (database::AnyListHeld(state_.dbs, database::ListUse::Import)) {
        text =
            tr("A Mail List is open in the Mail List Import Wizard.\n"
               "Finish the import or close the wizard, then try again.");
    } else if (database::AnyListHeld(state_.dbs, database::ListUse::Broadcast) ||
               (isSending_ && isSending_())) {
        // Also reached when no list is held but isSending_ reports a broadcast. That function is
        // tested before it is called, because calling an empty std::function throws.
        text =
            tr("A message is being sent to the Mail Lists.\n"
               "Wait until the broadcast has ended, then try again.");
    } else {
        return false;
    }
    ports_.ui.beep();
    ports_.ui.messageBox(text, title, Icon::Exclamation);
    return true;
}

// The index picks the entry, so the order must stay that of the captions in the constructor.
void ListManagerPage::cmdData_Click(int Index) {
    static constexpr CommandTable<ListManagerPage, 4> kCommands = {
        &ListManagerPage::CompactDatabase, &ListManagerPage::RepairDatabase,
        &ListManagerPage::ImportRemoveRequests, &ListManagerPage::ProcessRemoveRequests};
    QWidget* main = main_.mainWindow();
    ports_.ui.setPointer(main, Pointer::Hourglass);
    RunCommand(*this, kCommands, Index);
    ports_.ui.setPointer(main, Pointer::Default);
}

void ListManagerPage::CompactDatabase() { RunDatabaseTool(database::kCompact); }

void ListManagerPage::RepairDatabase() { RunDatabaseTool(database::kRepair); }

void ListManagerPage::RunDatabaseTool(int operation) {
    // Checked before the dialog is built, so a refused tool never opens its window.
    if (RefusedWhileBusy(tr("Database Tool"))) return;
    database::frmDBTool tool(state_.dbs, operation, ports_.ui, main_.mainWindow());
    ports_.ui.showModal(tool);
}

void ListManagerPage::ImportRemoveRequests() {
    // Passes a factory instead of a client: each call of it makes a new MailClient owned by the
    // caller.
    requests::ImportRemoveRequests(
        {state_.dbs, state_.store, ports_, [] { return std::make_unique<net::MailClient>(); }},
        main_.mainWindow());
}

void ListManagerPage::cmdRefusedAddresses_Click() {
    database::ShowRefusedAddresses(state_.dbs, ports_, main_);
    // Addresses can be deleted from the lists in that window, so the page's list is filled again
    // afterwards.
    RefreshMailLists();
}

void ListManagerPage::ImportBounces() {
    requests::ImportBounces(
        {state_.dbs, state_.store, ports_, [] { return std::make_unique<net::MailClient>(); }},
        main_.mainWindow());
}

void ListManagerPage::ProcessRemoveRequests() {
    // Processing deletes addresses from the lists, so it waits for imports and broadcasts like the
    // Database Tool does.
    if (RefusedWhileBusy(tr("Process Remove Requests"))) return;
    mail::ProcessRemoveRequests(state_.dbs, ports_, main_.mainWindow());
}

}  // namespace kestrom::shell
