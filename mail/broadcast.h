#pragma once

// The broadcast: the current message once, through the SMTP server, to
// every address of every Mail List in the recipients box that has no remove
// request, with the confirmation dialog and its test send before it.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "config/config_store.h"
#include "database/list_database.h"
#include "mail/message_assembly.h"
#include "mail/outgoing.h"
#include "mail/recipients.h"
#include "mail/send_context.h"
#include "net/mail_transport.h"
#include "platform/ports.h"

class QTimer;

namespace kestrom {
class Job;
}

namespace kestrom::mail {

class frmSend;

class Broadcast : public QObject {
    Q_OBJECT

public:
    explicit Broadcast(MailContext context, QObject* parent = nullptr);
    ~Broadcast() override;

    // Confirms, prepares the message and starts connecting; 0 or the error
    // number (already shown) for the menu command to report again.
    int SendCurrentMessage();
    // Ends a running broadcast at once, without a message (the main window
    // closes): the recipient list stops being read, the connection is
    // dropped, and what the server accepted stays marked and counted.
    void Cancel();
    bool IsBusy() const { return c_.state.SendBusy; }

    // The running broadcast's values.
    int RecipientCount = 0;
    int NetTicks = 0;
    std::vector<SendListEntry> SendLists;
    QTimer* tmrNet = nullptr;
    net::MailTransport* mitMail = nullptr;
    QPointer<frmSend> sendWindow;

    // Recipients the server has accepted so far.
    int acceptedCount() const { return accepted_; }

    // Handlers of the transport and the timer.
    void mitMail_Done();
    void mitMail_AsyncError(const KestromError& error);
    void mitMail_Debug(const QString& line);
    void mitMail_Progress(qint64 done, qint64 total);
    void mitMail_Accepted(const QList<int>& recipients);
    void tmrNet_Timer();

private:
    int GetToList();
    void UpdateSentCounts();
    // Stops whatever runs and releases frmSend; what was accepted is counted.
    void stop();
    // Hides and releases frmSend; after the pause SendBusy ends.
    void unloadSendWindow();
    void finish();
    void pointer(Pointer p);

    MailContext c_;
    std::unique_ptr<net::MailTransport> transport_;
    RecipientList recipients_;
    OutgoingMessage message_;
    std::unique_ptr<MessageFile> file_;
    int accepted_ = 0;
    bool markFailed_ = false;
    Job* listJob_ = nullptr;  // while the recipient list is read
    bool stopped_ = false;
    QTimer* labelTimer_ = nullptr;
    QString shownRecipient_;
};

}  // namespace kestrom::mail
