#pragma once

// The bytes a protocol client exchanges with its server. The clients speak
// to this small interface only: over QSslSocket in the program, over a
// scripted server in tests.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrom::net {

enum class StreamFailure {
    HostNotFound,
    ConnectionRefused,
    NetworkFailed,        // any other failure of the connection
    NoTlsLibrary,         // this system cannot make secure connections
    TrustFileUnusable,    // the trusted-certificates file holds no certificate
    TlsFailed,            // the secure handshake failed
    CertificateRejected,  // the server's certificate did not pass the checks
};

struct StreamTarget {
    QString host;
    quint16 port = 0;
    bool tlsFromStart = false;
    // A PEM file whose authorities are trusted beside the system's; empty for none.
    QString trustedCertificates;
};

class ByteStream : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Connects: connected, then (with tlsFromStart) encrypted; or failed.
    virtual void open(const StreamTarget& target) = 0;
    // Secures the open connection, the certificate checked against the
    // target's host: encrypted or failed. Unread bytes that came in the
    // clear are dropped.
    virtual void startTls() = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes written and not yet handed to the network.
    virtual qint64 bytesToWrite() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    // Connected, and neither closed by the server nor failed.
    virtual bool isOpen() const = 0;
    // Drops the connection at once; no signal follows.
    virtual void close() = 0;
    // While the watch is on, silent comes once when no byte has come or
    // gone for the time given; zero ends the watch.
    virtual void watchSilence(std::chrono::milliseconds timeout) = 0;

Q_SIGNALS:
    void connected();
    void encrypted();
    void readyRead();
    void bytesWritten();
    // The server closed the connection; what it sent before stays readable.
    void closed();
    void failed(kestrom::net::StreamFailure failure, QString detail);
    void silent();
};

using StreamFactory = std::function<std::unique_ptr<ByteStream>()>;

// Streams over QSslSocket.
StreamFactory SocketStreams();

}  // namespace kestrom::net
