/*
 * Edits the attachment list of the current message on a copy. The constructor splits the host's
 * comma-joined list into lstAttach, and AddFile and DeleteFile change only that widget. Ok joins
 * the entries and gives them back to the host; Cancel and Escape leave the host's list as it was.
 */
#include "mail/attachments_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "mail/message_assembly.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

frmAttach::frmAttach(SendHost& host, Ui& ui)
    : QDialog(host.mainWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      host_(host),
      ui_(ui) {
    setObjectName(QStringLiteral("frmAttach"));
    setWindowTitle(tr("File Attachments"));
    setModal(true);
    lstAttach = new QListWidget(this);
    lstAttach->setObjectName(QStringLiteral("lstAttach"));
    const QString captions[] = {tr("&Add File"), tr("&Delete File"), tr("&Ok"), tr("Cancel")};
    auto* buttons = new QVBoxLayout;
    for (int i = 0; i < 4; ++i) {
        cmdAttach[i] = new QPushButton(captions[i], this);
        cmdAttach[i]->setObjectName(QStringLiteral("cmdAttach(%1)").arg(i));
        // With auto-default off, Enter does not press the focused button but goes to the dialog's
        // default, Ok.
        cmdAttach[i]->setAutoDefault(false);
        // A click acts when the button is released over it.
        connect(cmdAttach[i], &QPushButton::clicked, this, [this, i] { cmdAttach_MouseUp(i); });
        buttons->addWidget(cmdAttach[i]);
    }
    cmdAttach[2]->setDefault(true);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstAttach, 1);
    layout->addLayout(buttons);
    setSizeGripEnabled(true);
    resize(QSize(Twips(6600), Twips(3200)).expandedTo(minimumSizeHint()));
    CentreOver(*this, host_.mainWindow());
    lstAttach->addItems(SplitAttachmentList(host_.attachmentList()));
    ui_.setPointer(this, Pointer::Default);
}

void frmAttach::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    cmdAttach[0]->setFocus();
}

// Index follows the order of the captions, 0 to 3. A value outside it makes at() throw.
void frmAttach::cmdAttach_MouseUp(int Index) {
    static constexpr std::array<void (frmAttach::*)(), 4> kCommands = {
        &frmAttach::AddFile, &frmAttach::DeleteFile, &frmAttach::Ok, &frmAttach::Cancel};
    (this->*kCommands.at(static_cast<size_t>(Index)))();
}

void frmAttach::AddFile() {
    // The first choice starts in the home folder, later ones in the folder of the file added last.
    const QString folder = lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
    const QString name =
        Trim(ui_.openFileName(this, tr("Attach File"), folder, tr("All Files (*)")));
    // The name is empty when the user left the file dialog without choosing.
    if (name.isEmpty()) return;
    // The list keeps its entries joined by commas: a comma in a name would
    // split it into two files that do not exist.
    if (name.contains(u',')) {
        ui_.beep();
        ui_.messageBox(tr("The file ") + name +
                           tr(" cannot be attached: its name or folder holds a "
                              "comma.\nRename it, or copy it to a folder without a "
                              "comma, and attach it again."),
                       tr("File Attachments"), Icon::Exclamation);
        return;
    }
    lstAttach->addItem(name);
    // "/data/docs/a.txt" leaves "/data/docs". A file directly under the root leaves an empty text,
    // so the next choice starts in the home folder again.
    lastFolder_ = name.left(name.lastIndexOf(u'/'));
}

void frmAttach::DeleteFile() {
    // An item can be current without being selected, and then nothing is removed. takeItem gives
    // up ownership of the item, hence the delete; the file on disk is not touched.
    if (QListWidgetItem* item = lstAttach->currentItem(); item && item->isSelected()) {
        delete lstAttach->takeItem(lstAttach->row(item));
    }
}

void frmAttach::Ok() {
    QStringList entries;
    // Two entries "/a.txt" and "/b.txt" become "/a.txt,/b.txt"; an empty list becomes an empty
    // text, which clears the attachments.
    for (int i = 0; i < lstAttach->count(); ++i) entries << lstAttach->item(i)->text();
    host_.setAttachmentList(entries.join(u','));
    accept();
}

// The base class is named on purpose: a plain reject() would call the override below, which leads
// back here without end.
void frmAttach::Cancel() { QDialog::reject(); }

// Escape arrives here and takes the same path as the Cancel button.
void frmAttach::reject() { cmdAttach_MouseUp(3); }

void cmdAttach_Click(SendHost& host, Ui& ui) {
    ui.setPointer(host.mainWindow(), Pointer::Hourglass);
    {
        // The inner block destroys the dialog before the main window gets its pointer back.
        frmAttach dialog(host, ui);
        ui.showModal(dialog);
    }
    ui.setPointer(host.mainWindow(), Pointer::Default);
}

}  // namespace kestrom::mail
