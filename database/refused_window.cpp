/*
 * Shows the refused addresses in a modal list and runs one of three commands on the selected rows.
 * The window is filled before it is shown, so a failed load is reported and no window opens. Each
 * command reads the selection, calls its database function and hands the status to done, which
 * reloads the list after a success. The selection lives only in the tree widget; the label and the
 * enabled buttons are worked out from it on each change.
 */
#include "database/refused_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "database/list_database.h"
#include "database/refused_addresses.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::database {

namespace {

// The window's texts, in one place.
const char* const kTitle = QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "Refused Addresses");
// In the order of the item texts built in Form_Load. The address has to stay in column 0, where
// selectedAddresses reads it back.
const char* const kColumns[] = {QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "Address"),
                                QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "Reply"),
                                QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "Date")};
// The position is the button's number: cmdRefused_Click switches on it, showSelection disables 0
// to 2, and the constructor treats 3 as Close. A new order has to be followed in all three.
const char* const kButtons[] = {
    QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "&Remove from all lists"),
    QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "&Store as remove requests"),
    QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "C&lear"),
    QT_TRANSLATE_NOOP("kestrom::database::frmRefused", "Close")};
const char* const kCount = QT_TRANSLATE_NOOP("kestrom::database::frmRefused",
                                             "%1 addresses refused for good; %2 selected.");
const char* const kRemoveQuestion =
    QT_TRANSLATE_NOOP("kestrom::database::frmRefused",
                      "Delete the %1 selected addresses from every Mail List? They stay refused.");
const char* const kRemoved = QT_TRANSLATE_NOOP(
    "kestrom::database::frmRefused", "The %1 addresses were deleted from every Mail List.");
const char* const kStored = QT_TRANSLATE_NOOP("kestrom::database::frmRefused",
                                              "The %1 addresses were stored as remove requests.");
const char* const kCleared =
    QT_TRANSLATE_NOOP("kestrom::database::frmRefused",
                      "The %1 addresses were cleared: broadcasts send to them again.");
const char* const kBusy = QT_TRANSLATE_NOOP(
    "kestrom::database::frmRefused",
    "A Mail List is being imported or sent to.\nWait until it has ended, then try again.");

// The context must equal the one in the QT_TRANSLATE_NOOP marks; with another, the lookup finds
// nothing and gives back the English text.
QString Text(const char* text) {
    return QCoreApplication::translate("kestrom::database::frmRefused", text);
}

}  // namespace

// Builds the widgets only; the rows come from Form_Load, which the caller runs next.
frmRefused::frmRefused(Databases& dbs, Ports ports, MainWindowLink& main)
    : QDialog(main.mainWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint),
      dbs_(dbs),
      ports_(ports),
      main_(main) {
    setObjectName(QStringLiteral("frmRefused"));
    setWindowTitle(Text(kTitle));
    setModal(true);
    lvRefused = new QTreeWidget(this);
    lvRefused->setObjectName(QStringLiteral("lvRefused"));
    lvRefused->setRootIsDecorated(false);
    lvRefused->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList columns;
    for (const char* c : kColumns) columns << Text(c);
    lvRefused->setHeaderLabels(columns);
    // showSelection uses the label and the buttons made further down. The list is still empty
    // here, so no selection change can arrive before they exist.
    connect(lvRefused, &QTreeWidget::itemSelectionChanged, this, &frmRefused::showSelection);
    lblRefused = new QLabel(this);
    lblRefused->setObjectName(QStringLiteral("lblRefused"));
    lblRefused->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < static_cast<int>(cmdRefused.size()); ++i) {
        cmdRefused[i] = new QPushButton(Text(kButtons[i]), this);
        cmdRefused[i]->setObjectName(Indexed("cmdRefused", i));
        connect(cmdRefused[i], &QPushButton::clicked, this, [this, i] { cmdRefused_Click(i); });
        // The stretch sets Close apart from the three commands.
        if (i == 3) buttons->addStretch();
        buttons->addWidget(cmdRefused[i]);
    }
    cmdRefused[3]->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvRefused, 1);
    layout->addWidget(lblRefused);
    layout->addLayout(buttons);
    // The layout's minimum wins where it is larger, as long translated button texts may need.
    resize(QSize(Twips(8400), Twips(4800)).expandedTo(minimumSizeHint()));
    CentreOver(*this, main.mainWindow());
}

// Also serves as the refresh after a command. The rows are read before the list is cleared, so a
// failed read leaves the old ones on show.
bool frmRefused::Form_Load() {
    std::vector<RefusedAddress> refused;
    try {
        refused = ListRefused(dbs_);
    } catch (const KestromError& e) {
        ReportError(ports_.ui, e, QStringLiteral("frmRefused.Form_Load()"));
        return false;
    }
    lvRefused->clear();
    for (const RefusedAddress& r : refused) {
        // The tree widget is the parent and owns the item; clear() deletes it on the next load. An
        // invalid date shows as an empty text.
        new QTreeWidgetItem(lvRefused,
                            {r.address, r.reply, QLocale().toString(r.date, QLocale::ShortFormat)});
    }
    lvRefused->header()->resizeSections(QHeaderView::ResizeToContents);
    // A reload selects every row again, including those left out of the command just run.
    lvRefused->selectAll();
    // Called directly because an empty list has nothing to select and so may send no signal; the
    // label and buttons must still show zero.
    showSelection();
    return true;
}

// Walks the rows from the top, so the addresses come in the order shown, not in the order they
// were clicked.
QStringList frmRefused::selectedAddresses() const {
    QStringList out;
    for (int i = 0; i < lvRefused->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvRefused->topLevelItem(i);
        if (item->isSelected()) out << item->text(0);
    }
    return out;
}

void frmRefused::showSelection() {
    const int selected = static_cast<int>(selectedAddresses().size());
    // Each arg() fills the lowest marker left, so the total must come first: 12 rows with 5
    // selected give "12 addresses refused for good; 5 selected."
    lblRefused->setText(Text(kCount).arg(lvRefused->topLevelItemCount()).arg(selected));
    for (int i = 0; i < 3; ++i) cmdRefused[i]->setEnabled(selected > 0);
}

void frmRefused::cmdRefused_Click(int Index) {
    switch (Index) {
        case 0:
            removeFromLists();
            break;
        case 1:
            storeAsRemoveRequests();
            break;
        case 2:
            clearRefused();
            break;
        default:
            accept();
            break;
    }
}

// Not QDialog::done(int), which accept() goes through to close the window: this one takes three
// arguments and leaves the window open. After a failure the list is not reloaded, so the selection
// stays for another try.
void frmRefused::done(int status, const QString& text, const QString& title) {
    if (status == kListsBusy) {
        ports_.ui.beep();
        ports_.ui.messageBox(Text(kBusy), title, Icon::Exclamation);
    } else if (status != 0) {
        ReportError(ports_.ui, status, ErrorDescription(status), title);
    } else {
        Form_Load();
        // Must follow Form_Load, whose showSelection writes the count into the same label. The
        // text stays until the selection next changes.
        lblRefused->setText(text);
    }
}

void frmRefused::removeFromLists() {
    const QStringList addresses = selectedAddresses();
    if (addresses.isEmpty()) return;
    // The only command that asks first, with No as the preset answer. The rows in the refused
    // table are not touched by it.
    if (ports_.ui.messageBox(Text(kRemoveQuestion).arg(addresses.size()), Text(kTitle),
                             Icon::Question, Buttons::YesNo, Answer::No) != Answer::Yes) {
        return;
    }
    const int status = RemoveRefusedFromLists(dbs_, ports_.ui, ports_.clock, addresses);
    // Only after a success, since a failed or busy call has deleted nothing.
    if (status == 0) main_.GetResourceList();
    done(status, Text(kRemoved).arg(addresses.size()), QStringLiteral("RemoveRefusedFromLists()"));
}

void frmRefused::storeAsRemoveRequests() {
    const QStringList addresses = selectedAddresses();
    if (addresses.isEmpty()) return;
    // The number shown is that of the selected addresses, counting those the Remove table already
    // held.
    done(StoreRefusedAsRemoveRequests(dbs_, ports_.ui, ports_.clock, addresses),
         Text(kStored).arg(addresses.size()), QStringLiteral("StoreRefusedAsRemoveRequests()"));
}

void frmRefused::clearRefused() {
    const QStringList addresses = selectedAddresses();
    if (addresses.isEmpty()) return;
    done(ClearRefused(dbs_, addresses), Text(kCleared).arg(addresses.size()),
         QStringLiteral("ClearRefused()"));
}

// The window is a local object, so showModal has to return only after it has closed.
void ShowRefusedAddresses(Databases& dbs, Ports ports, MainWindowLink& main) {
    frmRefused window(dbs, ports, main);
    if (window.Form_Load()) ports.ui.showModal(window);
}

}  // namespace kestrom::database
