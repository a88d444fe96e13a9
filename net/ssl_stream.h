#pragma once

#include <QPointer>
#include <QTimer>

#include "net/byte_stream.h"

class QSslSocket;

namespace kestrom::net {

// The byte stream of the program: one TLS path for every client, with the
// server's certificate checked against the system's authorities and the
// trusted-certificates file.
class SslStream final : public ByteStream {
    Q_OBJECT

public:
    explicit SslStream(QObject* parent = nullptr);
    ~SslStream() override;

    void open(const StreamTarget& target) override;
    void startTls() override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override;
    QByteArray read(qint64 maxBytes) override;
    bool isOpen() const override;
    void close() override;
    void watchSilence(std::chrono::milliseconds timeout) override;

private:
    // False (and failed, from the event loop) when TLS cannot be set up.
    bool configureTls();
    void onError();
    void onDisconnected();
    void failLater(StreamFailure failure, const QString& detail);
    // Bytes came or went: the silence starts again.
    void active();

    QPointer<QSslSocket> socket_;
    StreamTarget target_;
    QString certificateErrors_;
    QTimer silence_;
    bool ended_ = false;  // closed or failed: nothing more is signalled
};

}  // namespace kestrom::net
