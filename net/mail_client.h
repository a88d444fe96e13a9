#pragma once

#include <QByteArray>
#include <QStringList>
#include <memory>

#include "net/byte_stream.h"
#include "net/mail_transport.h"
#include "net/pop3_client.h"
#include "net/smtp_client.h"

namespace kestrom::net {

// The real mail transport: our own SMTP and POP3 clients, event-driven on
// this thread.
class MailClient final : public MailTransport {
    Q_OBJECT

public:
    explicit MailClient(QObject* parent = nullptr);
    ~MailClient() override;

    void setTimeouts(const Timeouts& timeouts);
    // The streams the clients speak over (tests: a scripted server).
    void setStreams(const StreamFactory& streams);
    void setPop3Limits(const Pop3Client::Limits& limits) { pop3_.setLimits(limits); }

    void Reset() override;
    void Connect(const ServerSettings& server, bool incoming) override;
    void Send(const Envelope& envelope) override;
    void ReleaseEnd() override;
    void Fetch(int number) override;
    void FetchHeader(int number) override;
    int Decode() override;
    void Delete() override;
    void Delete(int number) override;
    void Close() override;

    QString host() const override { return host_; }
    int messageCount() const override { return pop3_.count(); }
    QString headerText() const override { return headerText_; }
    QByteArray fetchedMessage() const override { return pop3_.message(); }

    // Connections the SMTP side opened since its Connect (tests: one for a
    // whole broadcast).
    long smtpConnections() const { return smtp_.connections(); }

private:
    QString host_;
    bool incoming_ = false;
    QString headerText_;
    QStringList recipients_;  // of the last Send, for the refusals' texts
    SmtpClient smtp_;
    Pop3Client pop3_;
};

}  // namespace kestrom::net
