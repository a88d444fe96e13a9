#pragma once

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "net/byte_stream.h"
#include "net/mail_transport.h"
#include "net/pop3_client.h"

namespace kestrom::net {

class SmtpSession;

// The real mail transport: SMTP over libcurl on a worker thread of its own,
// POP3 over our own client on this thread. Every signal reaches its handler
// on the thread that owns the object.
class MailClient final : public MailTransport {
    Q_OBJECT

public:
    explicit MailClient(QObject* parent = nullptr);
    ~MailClient() override;

    void setTimeouts(const Timeouts& timeouts);
    // The streams the clients speak over (tests: a scripted server).
    void setStreams(const StreamFactory& streams);
    void setPop3Limits(const Pop3Client::Limits& limits) { pop3_->setLimits(limits); }

    void Reset() override;
    void Connect(const ServerSettings& server, bool incoming) override;
    void Send(const Envelope& envelope) override;
    void Fetch(int number) override;
    void FetchHeader(int number) override;
    int Decode() override;
    void Delete() override;
    void Close() override;

    QString host() const override { return host_; }
    int messageCount() const override;
    QString headerText() const override { return headerText_; }
    QByteArray fetchedMessage() const override;

    // Connections the SMTP side opened since its Connect (tests: one for a
    // whole broadcast).
    long smtpConnections() const { return smtpConnections_; }

private:
    class Worker;
    class Relay;

    // Runs the task on the worker thread; its results reach this object as
    // long as no Reset came in between.
    void post(std::function<void(SmtpSession&)> task);
    // Called from the worker thread: the function runs on this object's
    // thread unless a Reset came since the task started.
    void deliver(unsigned generation, std::function<void()> what);
    void flushDebug(unsigned generation);
    QString recipient(int index) const { return recipients_.value(index); }

    Timeouts timeouts_;
    QString host_;
    bool incoming_ = false;
    QString headerText_;
    QStringList recipients_;  // of the last Send, for the refusals' texts
    std::unique_ptr<Pop3Client> pop3_;
    std::unique_ptr<Worker> worker_;
    std::atomic<unsigned> generation_{0};
    std::atomic<long> smtpConnections_{0};
};

}  // namespace kestrom::net
