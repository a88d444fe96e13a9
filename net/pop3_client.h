#pragma once

// The POP3 side of the mail transport: a small event-driven client over
// QSslSocket on the user-interface thread. A download is one session, so the
// message numbers the server gave at login stay valid for every DELE.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "net/mail_transport.h"
#include "net/protocol_log.h"

class QSslSocket;

namespace kestrom::net {

class Pop3Client : public QObject {
    Q_OBJECT

public:
    explicit Pop3Client(QObject* parent = nullptr);
    ~Pop3Client() override;

    void setTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }
    // Connects, secures, logs in and reads the message count.
    void connectToServer(const ServerSettings& server);
    void fetch(int number);
    // Deletes the message fetched last.
    void remove();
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
        Greeting,
        StartTls,
        Handshake,
        User,
        Pass,
        Stat,
        List,
        Retr,
        Body,
        Dele,
        Quit
    };

    void send(const QByteArray& command, Step next);
    void readLines();
    void answer(const QByteArray& line);
    void bodyLine(QByteArray line);
    void login();
    void finish();
    void fail(int number, const QString& description = {});
    void socketError();
    void timedOut();
    void restartTimer(std::chrono::milliseconds wait);

    QPointer<QSslSocket> socket_;
    QTimer timer_;
    Timeouts timeouts_;
    ServerSettings server_;
    ProtocolMasker masker_;
    Step step_ = Step::Idle;
    bool greeted_ = false;
    QString sslErrors_;
    int count_ = 0;
    int fetched_ = 0;
    qint64 size_ = 0;
    QByteArray message_;
};

}  // namespace kestrom::net
