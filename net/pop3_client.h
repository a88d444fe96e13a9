#pragma once

// The POP3 side of the mail transport: a small event-driven client over a
// byte stream on the user-interface thread. A download is one session, so
// the message numbers the server gave at login stay valid for every DELE.

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "net/byte_stream.h"
#include "net/line_buffer.h"
#include "net/mail_transport.h"
#include "net/protocol_log.h"

namespace kestrom::net {

class Pop3Client : public QObject {
    Q_OBJECT

public:
    // What the client takes of one message before it ends the fetch with
    // kTooMuchData (and the session, which the reply has left behind).
    struct Limits {
        qint64 message = qint64(64) << 20;  // a whole message
        qint64 header = qint64(1) << 20;    // the header part, when only it is kept
    };

    explicit Pop3Client(QObject* parent = nullptr);
    ~Pop3Client() override;

    void setStreams(StreamFactory streams) { streams_ = std::move(streams); }
    void setTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }
    void setLimits(const Limits& limits) { limits_ = limits; }
    // Connects, secures, logs in and reads the message count.
    void connectToServer(const ServerSettings& server);
    void fetch(int number);
    // Fetches the header part alone: TOP where the server offers it, else
    // RETR with the body read past and dropped.
    void fetchHeader(int number);
    // Deletes the message fetched last.
    void remove();
    // Deletes message n; the server removes it at QUIT.
    void remove(int number);
    void quit();
    // Drops the connection; no signal follows.
    void abort();

    int count() const { return count_; }
    const QByteArray& message() const { return message_; }

Q_SIGNALS:
    void done();
    void failed(kestrom::KestromError error);
    void debug(QString line);
    void progress(qint64 done, qint64 total);

private:
    enum class Step {
        Idle,
        Connecting,
        Greeting,
        StartTls,
        Handshake,
        User,
        Pass,
        Stat,
        Capa,
        CapaList,
        List,
        Top,
        Retr,
        Body,
        Dele,
        Quit
    };

    void startFetch(int number, bool headerOnly);
    void send(const QByteArray& command, Step next);
    void readLines();
    void answer(const QByteArray& line);
    void capabilityLine(const QByteArray& line);
    void bodyLine(QByteArray line);
    void retrieve();
    void login();
    void finish();
    void fail(int number, const QString& description = {});
    void streamFailed(StreamFailure failure, const QString& detail);
    void closedByServer();
    void timedOut();

    StreamFactory streams_ = SocketStreams();
    QPointer<ByteStream> stream_;
    LineBuffer input_;
    Timeouts timeouts_;
    Limits limits_;
    ServerSettings server_;
    ProtocolMasker masker_;
    Step step_ = Step::Idle;
    bool greeted_ = false;
    bool capabilitiesKnown_ = false;
    bool offersTop_ = false;
    qint64 capabilityBytes_ = 0;
    int count_ = 0;
    int fetched_ = 0;
    bool headerOnly_ = false;
    bool inHeader_ = false;  // the body has not begun yet
    qint64 size_ = 0;        // as the server listed it
    qint64 received_ = 0;    // of the message under way
    QByteArray message_;
};

}  // namespace kestrom::net
