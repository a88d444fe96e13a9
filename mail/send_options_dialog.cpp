#include "mail/send_options_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/configuration.h"
#include "mail/test_send_window.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

frmSendOpts::frmSendOpts(MailContext& context)
    : QDialog(context.host.mainWindow(), Qt::Dialog | Qt::CustomizeWindowHint |
                                             Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                             Qt::MSWindowsFixedSizeDialogHint),
      c_(context) {
    setObjectName(QStringLiteral("frmSendOpts"));
    setWindowTitle(QStringLiteral("Send"));
    setModal(true);
    lblSendOpts = new QLabel(
        QStringLiteral("To send a test Email Message, type a valid Email Address in the text entry "
                       "box below, then click on \"Test send.\"   To begin sending your Email "
                       "Broadcast, click on \"Send.\""),
        this);
    lblSendOpts->setObjectName(QStringLiteral("lblSendOpts"));
    lblSendOpts->setWordWrap(true);
    txtTestSend = new QLineEdit(this);
    txtTestSend->setObjectName(QStringLiteral("txtTestSend"));
    SelectAllOnFocus(*txtTestSend);
    const QString captions[] = {QStringLiteral("&Test send..."), QStringLiteral("&Send"),
                                QStringLiteral("Cancel")};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        cmdWiz[i] = new QPushButton(captions[i], this);
        cmdWiz[i]->setObjectName(QStringLiteral("cmdWiz(%1)").arg(i));
        cmdWiz[i]->setAutoDefault(false);
        connect(cmdWiz[i], &QPushButton::clicked, this, [this, i] { cmdWiz_Click(i); });
        buttons->addWidget(cmdWiz[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSendOpts);
    layout->addWidget(txtTestSend);
    layout->addLayout(buttons);
    setFixedSize(QSize(Twips(6000), Twips(2400)).expandedTo(minimumSizeHint()));
    CentreOver(*this, c_.host.mainWindow());
    txtTestSend->setText(config::GetTestSendAddr(c_.store));
}

frmSendOpts::~frmSendOpts() { Form_Unload(); }

void frmSendOpts::cmdWiz_Click(int Index) {
    Ui& ui = c_.ports.ui;
    switch (Index) {
        case 0: {
            try {
                if (txtTestSend->text().isEmpty()) {
                    ui.beep();
                    ui.messageBox(QStringLiteral("You must supply a valid Email Server name or "
                                                 "address."),
                                  QStringLiteral("Kestrom Send..."), Icon::Exclamation);
                    txtTestSend->setFocus();
                    return;
                }
                for (QPushButton* b : cmdWiz) b->setEnabled(false);
                {
                    frmTestSend test(c_, *this, Trim(txtTestSend->text()));
                    ui.showModal(test);
                }
                for (QPushButton* b : cmdWiz) b->setEnabled(true);
                if (c_.state.TestSendOk) {
                    ui.beep();
                    ui.messageBox(QStringLiteral("Sent \"") + Trim(c_.host.messageName()) +
                                      QStringLiteral("\" to ") + Trim(txtTestSend->text()),
                                  QStringLiteral("Kestrom Send"), Icon::Information);
                }
            } catch (const KestromError& e) {
                for (QPushButton* b : cmdWiz) b->setEnabled(true);
                ReportError(ui, e, QStringLiteral("cmdSend_Click()"));
            }
            return;
        }
        case 1:
            c_.state.SendConfirmed = true;
            Form_Unload();
            accept();
            return;
        default:
            c_.state.SendConfirmed = false;
            Form_Unload();
            QDialog::reject();
            return;
    }
}

void frmSendOpts::reject() { cmdWiz_Click(2); }

void frmSendOpts::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    if (!txtTestSend->text().isEmpty()) config::PutTestSendAddr(c_.store, txtTestSend->text());
}

}  // namespace kestrom::mail
