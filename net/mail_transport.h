#pragma once

// The mail transport component: SMTP sending and POP3 receiving. A command
// starts an operation and returns at once; the operation ends with Done or
// AsyncError on the user-interface thread. Callers keep their own state to
// know which operation has just ended.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>

#include "net/server_endpoint.h"
#include "platform/kestrom_error.h"

namespace kestrom::net {

// How long the transport waits for a connection and for each answer.
struct Timeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds response{60000};
};

// One message for many recipients. The file holds the message as it goes on
// the wire (CR LF line ends, not dot-stuffed: the transport stuffs it).
struct Envelope {
    QString sender;
    QStringList recipients;
    QString messageFile;
    // Each transaction's end of data (the final "." or the last BDAT) waits
    // for ReleaseEnd: the server takes nothing of this send before then.
    bool holdEnd = false;
};

class MailTransport : public QObject {
    Q_OBJECT

public:
    // Servers take at least this many recipients in one transaction.
    static constexpr int kRecipientsPerTransaction = 100;

    using QObject::QObject;

    // Ends whatever runs and forgets every setting; no signal of the old
    // operation arrives after this.
    virtual void Reset() = 0;
    // SMTP: connects, secures and logs in; a login set for a server that
    // offers none ends it with net::kNoLoginOffered, no password sent.
    // POP3: also reads the message count.
    virtual void Connect(const ServerSettings& server, bool incoming) = 0;
    // SMTP: the message to every recipient, in transactions of at most
    // kRecipientsPerTransaction over the connection. A refused recipient is
    // a Refused, then an AsyncError 20002, and the send goes on. A refusal
    // of the message itself is a Refused for each recipient its transaction
    // had taken, then the AsyncError with the server's code, which ends the
    // send. Done after the last transaction; any other failure is an
    // AsyncError and ends the send.
    virtual void Send(const Envelope& envelope) = 0;
    // Lets the running Send end its transactions' data; a no-op when none
    // is held.
    virtual void ReleaseEnd() {}
    // POP3: fetches message number n (from 1), then Done.
    virtual void Fetch(int number) = 0;
    // POP3: fetches only the header part of message n, then Done; Decode
    // and the readers work on that part.
    virtual void FetchHeader(int number) { Fetch(number); }
    // POP3: reads the fetched message; finished on return (0 or an error number).
    virtual int Decode() = 0;
    // POP3: deletes the fetched message, then Done.
    virtual void Delete() = 0;
    // POP3: deletes message n (from 1) of this session, then Done.
    virtual void Delete(int number) = 0;
    virtual void Close() = 0;

    // The host of the last Connect.
    virtual QString host() const = 0;
    // POP3: messages waiting, known after Connect.
    virtual int messageCount() const = 0;
    // POP3: the decoded header lines of the fetched message ("From: ...",
    // "Subject: ..."), CR LF between them.
    virtual QString headerText() const = 0;
    // POP3: the fetched message as received, dot-stuffing removed.
    virtual QByteArray fetchedMessage() const = 0;

Q_SIGNALS:
    void Done();
    void AsyncError(kestrom::KestromError error);
    // One line of the protocol dialogue; passwords and AUTH data masked.
    void Debug(QString line);
    void Progress(qint64 done, qint64 total);
    // The recipients (indexes into the envelope's list) of a transaction
    // whose data the server has accepted.
    void Accepted(QList<int> recipients);
    // A recipient (index into the envelope's list) the server refused, with
    // the reply's code (4xx: for now, 5xx: for good; 0 when none came) and
    // its text.
    void Refused(int recipient, int code, QString reply);
};

}  // namespace kestrom::net
