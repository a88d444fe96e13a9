#pragma once

#include <QDialog>
#include <memory>

#include "mail/message_assembly.h"
#include "mail/outgoing.h"
#include "mail/send_context.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrom::mail {

// Sends the current message to the one test address.
class frmTestSend : public QDialog {
    Q_OBJECT

public:
    frmTestSend(MailContext& context, QWidget& owner, QString address);
    ~frmTestSend() override;

    QLabel* imgSend = nullptr;
    QLabel* vseSend = nullptr;
    QProgressBar* pbSend = nullptr;
    QTimer* tmrNet = nullptr;
    net::MailTransport* mitMail = nullptr;

    void tmrNet_Timer();
    void SetTestSend();
    void mitMail_Done();
    void mitMail_AsyncError(const KestromError& error);
    void mitMail_Progress(qint64 done, qint64 total);

protected:
    // The close button means the test is given up.
    void reject() override;

private:
    void unload();

    MailContext& c_;
    QString address_;
    std::unique_ptr<net::MailTransport> transport_;
    OutgoingMessage message_;
    std::unique_ptr<MessageFile> file_;
    int ticks_ = 0;
    bool start_ = true;
};

}  // namespace kestrom::mail
