#pragma once

// The SMTP side of the mail transport: an event-driven client over a byte
// stream on the user-interface thread. EHLO (HELO for older servers),
// STARTTLS or TLS from the start, AUTH PLAIN, LOGIN or CRAM-MD5, SIZE,
// 8BITMIME, SMTPUTF8; with PIPELINING (RFC 2920) a transaction's MAIL, RCPTs
// and DATA go as one group and the next group follows the message at once;
// with CHUNKING (RFC 3030) the message goes by BDAT. Without PIPELINING
// every command waits for its reply.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "net/byte_stream.h"
#include "net/line_buffer.h"
#include "net/mail_transport.h"
#include "net/protocol_log.h"

namespace kestrom::net {

class SmtpClient : public QObject {
    Q_OBJECT

public:
    explicit SmtpClient(QObject* parent = nullptr);
    ~SmtpClient() override;

    void setStreams(StreamFactory streams) { streams_ = std::move(streams); }
    void setTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }

    // Connects, secures and logs in; done or failed.
    void connectToServer(const ServerSettings& server);
    // The message to every recipient, in transactions of at most
    // MailTransport::kRecipientsPerTransaction; done after the last one, or
    // failed.
    void send(const Envelope& envelope);
    // Lets a send that holds its ends of data (Envelope::holdEnd) end them.
    void releaseEnd();
    // QUIT; done once the server said goodbye or went. Never fails.
    void quit();
    // Drops the connection; no signal follows.
    void abort();

    // Connections opened since the last connect.
    long connections() const { return connections_; }
    // An extension the server named in its EHLO reply (upper case).
    bool offers(const QByteArray& extension) const;

Q_SIGNALS:
    void done();
    void failed(kestrom::KestromError error);
    void debug(QString line);
    void progress(qint64 done, qint64 total);
    // The recipients (indexes into the envelope's list) of a transaction
    // whose message the server took.
    void accepted(QList<int> recipients);
    // A recipient the server refused, with the reply; the send goes on
    // unless the refusal was of the message itself.
    void refused(int recipient, int code, QString reply, bool sendGoesOn);

private:
    struct Reply {
        int code = 0;
        QByteArrayList texts;  // each line's text after the code
        // The code and the texts as one line, for messages.
        QString display() const;
        QString text() const;
    };
    using Handler = std::function<void(const Reply&)>;
    struct Transaction;
    using TransactionPtr = std::shared_ptr<Transaction>;
    enum class Phase { Idle, Connecting, Greeting, Handshake, Ready, Sending, Quitting };

    void onSecured();
    void readInput();
    void handle(const Reply& reply);
    // Writes the command and expects its reply.
    void command(const QByteArray& line, Handler handler);
    void write(const QByteArray& bytes);
    void watch();

    void ehlo();
    void afterEhlo(const Reply& reply);
    void afterHello();
    void authenticate();
    void authenticated(const Reply& reply);
    void connected();

    void startTransaction();
    // The commands of a transaction from RCPT on, lock-step.
    void nextRecipient(const TransactionPtr& t);
    // Sorts the recipients by their replies, once; false when a handler of
    // the refusals ended everything.
    bool evaluate(const TransactionPtr& t);
    void recipientsAnswered(const TransactionPtr& t);
    void dataAnswered(const TransactionPtr& t, const Reply& reply);
    void sendMessage(const TransactionPtr& t, bool chunked);
    void pumpMessage();
    // The final "." and what follows the message.
    void endMessage();
    void messageAnswered(const TransactionPtr& t, const Reply& reply);
    void messageRefused(const TransactionPtr& t, const Reply& reply);
    void transactionEnded(bool startNext);
    bool moreToSend() const;

    void fail(int number, const QString& description);
    void failWith(const Reply& reply);
    void failLater(int number, const QString& description);
    void later(std::function<void()> action);
    void streamFailed(StreamFailure failure, const QString& detail);
    void closedByServer();
    void timedOut();
    void finish();

    StreamFactory streams_ = SocketStreams();
    QPointer<ByteStream> stream_;
    LineBuffer input_;
    Timeouts timeouts_;
    ServerSettings server_;
    ProtocolMasker masker_;
    Phase phase_ = Phase::Idle;
    quint64 epoch_ = 0;  // counts connections and aborts
    long connections_ = 0;
    bool greeted_ = false;
    bool secured_ = false;
    bool closed_ = false;

    std::deque<Handler> pending_;  // one per command whose reply is due, in order
    QByteArrayList replyLines_;    // of a reply under way
    qint64 replyBytes_ = 0;
    QByteArrayList extensions_;  // the EHLO reply's lines after the first, upper case

    // The send under way.
    QStringList recipients_;
    QByteArray sender_;
    QString messagePath_;
    qint64 size_ = 0;
    bool eightBit_ = false;
    bool pipelining_ = false, chunking_ = false;
    int next_ = 0;              // the next recipient not yet put into a transaction
    std::vector<int> carried_;  // put off by a 452, first into the next transaction
    bool needReset_ = false;    // the server holds an envelope no message finished
    int inFlight_ = 0;          // transactions whose last reply is due
    qint64 transactions_ = 0;   // planned, for the progress
    qint64 finished_ = 0;       // transactions ended
    // The message being written, and what comes after it.
    std::unique_ptr<QFile> file_;
    bool stuffing_ = false;
    bool atLineStart_ = true;
    QByteArray lastBytes_;
    qint64 left_ = 0;  // bytes of the file still to write
    std::function<void()> afterMessage_;
    bool holdEnd_ = false;           // until releaseEnd
    std::function<void()> heldEnd_;  // what waits for it
};

}  // namespace kestrom::net
