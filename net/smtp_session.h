#pragma once

// The SMTP side of the mail transport over libcurl. Every call blocks and
// runs on the transport's worker thread, which owns the curl handle and the
// bytes it sends; what the calls learn goes out through the Reporter.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "net/mail_transport.h"
#include "net/protocol_log.h"

namespace kestrom::net {

class SmtpSession {
public:
    // Called on the worker thread.
    class Reporter {
    public:
        virtual ~Reporter() = default;
        virtual void debug(const QString& line) = 0;
        virtual void progress(qint64 done, qint64 total) = 0;
        virtual void accepted(QList<int> recipients) = 0;
        // A recipient refused: its index, the reply's code and text.
        virtual void refused(int recipient, int code, const QString& reply) = 0;
    };

    // Thrown when the cancel flag stopped a call.
    struct Cancelled {};

    SmtpSession(Reporter& reporter, const std::atomic<bool>& cancelled);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Connects, secures and logs in (a NOOP proves the session is usable).
    void connect(const ServerSettings& server, const Timeouts& timeouts);
    // The message to every recipient over the connection made by connect.
    void send(const Envelope& envelope);
    // QUIT and the connection closed; never fails.
    void close();

    // Connections opened by the calls so far (one for a whole broadcast).
    long connections() const { return connections_; }

private:
    struct Transfer;
    void prepare(const ServerSettings& server, const Timeouts& timeouts);
    // Runs one transfer; the curl result.
    int perform(Transfer& transfer);
    [[noreturn]] void fail(int result, const Transfer& transfer);
    void line(bool sent, const QString& text, Transfer& transfer);

    friend struct SmtpCallbacks;

    Reporter& reporter_;
    const std::atomic<bool>& cancelled_;
    void* curl_ = nullptr;
    void* url_ = nullptr;
    QString host_;
    QByteArray trustedBundle_;
    ProtocolMasker masker_;
    char errorBuffer_[256] = {};
    long connections_ = 0;
    bool greeted_ = false;
};

}  // namespace kestrom::net
