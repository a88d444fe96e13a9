/*
 * Asks for a message name of at most 32 characters and keeps it for the caller. Both buttons run
 * through cmdSave_Click, whose index picks Ok or Cancel from a table in the same order as cmdSave.
 * Ok stores the trimmed text before it accepts, so the name is ready once the dialog reports
 * acceptance; after a cancel it is still empty.
 */
#include "shell/save_as_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pictures/pictures.h"
#include "platform/command_table.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::shell {

// The window hints ask for a title bar without a close button, which leaves the two buttons and
// the keyboard as the ways out.
frmSaveAS::frmSaveAS(const QString& messageName, Ui& ui, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(ui) {
    setObjectName(QStringLiteral("frmSaveAS"));
    setWindowTitle(tr("Save as..."));
    setFixedSize(Twips(4848), Twips(3144));

    auto* picture = new QLabel(this);
    picture->setPixmap(pictures::Pixmap(QStringLiteral("save-as"), QSize(48, 48)));
    picture->setAlignment(Qt::AlignTop);
    auto* text =
        new QLabel(tr("Enter a name for this message, up to 32 characters long. Then, click on "
                      "\"OK\" to save the message."),
                   this);
    text->setWordWrap(true);
    txtSave = new QLineEdit(this);
    txtSave->setObjectName(QStringLiteral("txtSave"));
    txtSave->setMaxLength(32);
    SelectAllOnFocus(*txtSave);
    cmdSave[0] = new QPushButton(tr("&OK"), this);
    cmdSave[1] = new QPushButton(tr("Cancel"), this);
    for (int i = 0; i < 2; ++i) {
        cmdSave[i]->setObjectName(Indexed(u"cmdSave", i));
        // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus
        // would then take the Enter key. With this off, Enter goes to OK even while Cancel has the
        // focus.
        cmdSave[i]->setAutoDefault(false);
        connect(cmdSave[i], &QPushButton::clicked, this, [this, i] { cmdSave_Click(i); });
    }
    cmdSave[0]->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave[0]);
    buttons->addWidget(cmdSave[1]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(txtSave);
    layout->addLayout(buttons);

    CentreOver(*this, mainWindow);
    // "Untitled" in any case counts as no name and leaves the box empty. The test sees the name
    // before it is trimmed.
    if (!messageName.isEmpty() && messageName.toLower() != u"untitled") {
        txtSave->setText(Trim(messageName));
    }
}

void frmSaveAS::cmdSave_Click(int Index) {
    static constexpr CommandTable<frmSaveAS, 2> kCommands = {&frmSaveAS::Ok, &frmSaveAS::Cancel};
    RunCommand(*this, kCommands, Index);
}

void frmSaveAS::Cancel() { reject(); }

void frmSaveAS::Ok() {
    const QString name = Trim(txtSave->text());
    // A name of nothing but spaces trims to empty: the dialog beeps and stays open, with name_
    // untouched.
    if (name.isEmpty()) {
        ui_.beep();
        return;
    }
    name_ = name;
    accept();
}

void frmSaveAS::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    txtSave->setFocus();
}

void frmSaveAS::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    txtSave->setFocus();
}

}  // namespace kestrom::shell
