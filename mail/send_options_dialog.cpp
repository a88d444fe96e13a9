/*
 * Shows a modal dialog that takes an address, lets the user try a test send to it and then
 * confirms or cancels the broadcast. Each command button goes through cmdWiz_Click, which picks
 * the command by index; the test leaves the dialog open, while the other two save the address and
 * close it with a result. The test itself is a callback given to the constructor, so nothing here
 * talks to a server.
 */
#include "mail/send_options_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/configuration.h"
#include "platform/error_report.h"
#include "platform/help_keys.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

frmSendOpts::frmSendOpts(QWidget* owner, config::ConfigStore& store, Ui& ui, QString messageName,
                         TestSend testSend)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      store_(store),
      ui_(ui),
      messageName_(std::move(messageName)),
      testSend_(std::move(testSend)) {
    setObjectName(QStringLiteral("frmSendOpts"));
    setWindowTitle(tr("Send"));
    setModal(true);
    lblSendOpts =
        new QLabel(tr("To send a test Email Message, type a valid Email Address in the text entry "
                      "box below, then click on \"Test send.\"   To begin sending your Email "
                      "Broadcast, click on \"Send.\""),
                   this);
    lblSendOpts->setObjectName(QStringLiteral("lblSendOpts"));
    lblSendOpts->setWordWrap(true);
    txtTestSend = new QLineEdit(this);
    txtTestSend->setObjectName(QStringLiteral("txtTestSend"));
    SelectAllOnFocus(*txtTestSend);
    const QString captions[] = {tr("&Test send..."), tr("&Send"), tr("Cancel")};
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeHelpButton(*this));
    for (int i = 0; i < 3; ++i) {
        cmdWiz[i] = new QPushButton(captions[i], this);
        cmdWiz[i]->setObjectName(QStringLiteral("cmdWiz(%1)").arg(i));
        // Without this, Enter in the address field could press one of these buttons, as a QDialog
        // does with its auto-default buttons.
        cmdWiz[i]->setAutoDefault(false);
        connect(cmdWiz[i], &QPushButton::clicked, this, [this, i] { cmdWiz_Click(i); });
        buttons->addWidget(cmdWiz[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSendOpts);
    layout->addWidget(txtTestSend);
    layout->addLayout(buttons);
    setFixedSize(QSize(Twips(6000), Twips(2400)).expandedTo(minimumSizeHint()));
    CentreOver(*this, owner);
    txtTestSend->setText(config::GetTestSendAddr(store_));
}

// Saves the address when the dialog goes without a command. The child widgets still exist here,
// since QWidget's destructor deletes them after this body.
frmSendOpts::~frmSendOpts() { Form_Unload(); }

void frmSendOpts::cmdWiz_Click(int Index) {
    // The order matches the captions in the constructor: 0 test, 1 send, 2 cancel; at() throws for
    // another index.
    static constexpr std::array<void (frmSendOpts::*)(), 3> kCommands = {
        &frmSendOpts::TestSendCommand, &frmSendOpts::SendCommand, &frmSendOpts::CancelCommand};
    (this->*kCommands.at(static_cast<size_t>(Index)))();
}

void frmSendOpts::TestSendCommand() {
    try {
        if (txtTestSend->text().isEmpty()) {
            ui_.beep();
            ui_.messageBox(tr("You must supply a valid Email Server name or address."),
                           tr("Kestrom Send..."), Icon::Exclamation);
            txtTestSend->setFocus();
            return;
        }
        // No command can be clicked while the callback runs; the handler below turns the buttons
        // on again too.
        for (QPushButton* b : cmdWiz) b->setEnabled(false);
        const bool sent = testSend_(*this, Trim(txtTestSend->text()));
        for (QPushButton* b : cmdWiz) b->setEnabled(true);
        if (sent) {
            ui_.beep();
            ui_.messageBox(
                tr("Sent \"") + Trim(messageName_) + tr("\" to ") + Trim(txtTestSend->text()),
                tr("Kestrom Send"), Icon::Information);
        }
    } catch (const KestromError& e) {
        for (QPushButton* b : cmdWiz) b->setEnabled(true);
        ReportError(ui_, e, QStringLiteral("cmdSend_Click()"));
    }
}

void frmSendOpts::SendCommand() {
    Form_Unload();
    accept();
}

void frmSendOpts::CancelCommand() {
    Form_Unload();
    // Qualified, because the override below calls cmdWiz_Click(2) and would lead back here without
    // end.
    QDialog::reject();
}

void frmSendOpts::reject() { cmdWiz_Click(2); }

void frmSendOpts::Form_Unload() {
    // Send and Cancel run this and the destructor runs it again, so the flag lets only the first
    // call write.
    if (unloaded_) return;
    unloaded_ = true;
    // An empty field leaves the stored address as it was.
    if (!txtTestSend->text().isEmpty()) config::PutTestSendAddr(store_, txtTestSend->text());
}

}  // namespace kestrom::mail
