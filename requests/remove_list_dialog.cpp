/*
 * Lets the user choose between global remove requests and the unsubscribe requests of one
 * subscription list, then hands the choice to frmPopImport as a single target string.
 * ImportRemoveRequests shows the dialog modally; the constructor builds the controls and ends in
 * Form_Load, which fills the list box from the subscribe profiles. Go turns the radio buttons and
 * the list box into the target, shows the download and accepts once that call returns.
 */
#include "requests/remove_list_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "config/configuration.h"
#include "platform/command_table.h"
#include "platform/text.h"
#include "platform/window_helpers.h"
#include "requests/remove_request_judge.h"

namespace kestrom::requests {

frmRemoveList::frmRemoveList(RequestsContext context, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      context_(std::move(context)),
      mainWindow_(mainWindow) {
    // The hourglass is taken back at the end of Form_Load, the last call of this constructor.
    context_.ports.ui.setPointer(this, Pointer::Hourglass);
    setObjectName(QStringLiteral("frmRemoveList"));
    setWindowTitle(tr("Import remove requests"));
    setModal(true);
    vseCaption =
        new QLabel(tr("You can choose from two types of Import;  Global or Unsubscribe. Global "
                      "means Remove Requests are stored for removal from all Mail Lists. "
                      "Unsubscribe Request addresses are removed now, but only from a single "
                      "Subscription List."),
                   this);
    vseCaption->setObjectName(QStringLiteral("vseCaption"));
    vseCaption->setWordWrap(true);
    optRemove[0] = new QRadioButton(tr(" Global Remove Requests  "), this);
    optRemove[1] =
        new QRadioButton(tr(" Unsubscribe Requests  (choose a Subscription List)"), this);
    cboRemove = new QComboBox(this);
    cboRemove->setObjectName(QStringLiteral("cboRemove"));
    cboRemove->addItem(config::kNoSubscriptionLists);
    cmdRemove[0] = new QPushButton(tr("&Go"), this);
    cmdRemove[1] = new QPushButton(tr("Cancel"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(vseCaption, 0, 0, 1, 2);
    grid->addWidget(optRemove[0], 1, 0, 1, 2);
    grid->addWidget(optRemove[1], 2, 0, 1, 2);
    grid->addWidget(cboRemove, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The loop index is captured by value and becomes the position in kCommands: 0 is Go, 1 is
    // Cancel.
    for (int i = 0; i < 2; ++i) {
        optRemove[i]->setObjectName(Indexed(u"optRemove", i));
        cmdRemove[i]->setObjectName(Indexed(u"cmdRemove", i));
        buttons->addWidget(cmdRemove[i]);
        connect(cmdRemove[i], &QPushButton::clicked, this, [this, i] { cmdRemove_Click(i); });
    }
    grid->addLayout(buttons, 4, 0, 1, 2);
    cmdRemove[0]->setDefault(true);
    // Must come before Form_Load, which moves the choice to the global button when there is no
    // list to unsubscribe from.
    optRemove[1]->setChecked(true);
    FitToContents(*this, Twips(5500), Twips(3000));
    // Comes after FitToContents, because centring needs the final size.
    Form_Load();
}

void frmRemoveList::Form_Load() {
    CentreOver(*this, mainWindow_);
    const config::SubscribeProfileList profiles = config::GetSubscribeProfileList(
        context_.store, context_.ports.ui, config::kProfileListMode);
    // Drops the placeholder entry added by the constructor, so the names do not follow it.
    cboRemove->clear();
    cboRemove->addItems(profiles.names);
    // A box that cannot be edited shows a text only if it is one of its entries, so without names
    // the text itself is added before setCurrentText.
    if (profiles.names.isEmpty()) cboRemove->addItem(profiles.text);
    cboRemove->setCurrentText(profiles.text);
    if (Trim(cboRemove->currentText()) == config::kNoSubscriptionLists) {
        // The two buttons share a parent and so exclude each other: checking this one clears the
        // other before it is disabled.
        optRemove[0]->setChecked(true);
        optRemove[1]->setEnabled(false);
    }
    context_.ports.ui.setPointer(this, Pointer::Default);
}

void frmRemoveList::cmdRemove_Click(int Index) {
    static constexpr CommandTable<frmRemoveList, 2> kCommands = {&frmRemoveList::Go,
                                                                 &frmRemoveList::CancelDialog};
    RunCommand(*this, kCommands, Index);
}

void frmRemoveList::Go() {
    // Either kGlobalRemove or a trimmed list name, the two forms of target that RemoveRequestJudge
    // tells apart.
    const QString target =
        optRemove[0]->isChecked() ? kGlobalRemove : Trim(cboRemove->currentText());
    frmPopImport download(context_, target, mainWindow_);
    context_.ports.ui.showModal(download);
    accept();
}

// Escape is Cancel.
void frmRemoveList::CancelDialog() { reject(); }

void ImportRemoveRequests(RequestsContext context, QWidget* mainWindow) {
    // The dialog takes a copy of the context, since the next line still uses its ports.
    frmRemoveList dialog(context, mainWindow);
    context.ports.ui.showModal(dialog);
}

}  // namespace kestrom::requests
