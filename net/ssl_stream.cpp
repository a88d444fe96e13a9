/*
 * Wraps one QSslSocket at a time as a byte stream that starts either encrypted or in the clear,
 * with startTls for the later change. The socket's signals are passed on as the stream's own, and
 * those that show progress also restart the silence timer. The flag ended_ ties the parts
 * together: open clears it, and the first close, failure or disconnection sets it, after which
 * late socket events, queued failures and the timer signal nothing. Calls made without a socket do
 * nothing or return empty results.
 */
#include "net/ssl_stream.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace kestrom::net {

namespace {
// Bytes Qt reads ahead of the client; beyond it the server waits (TCP flow
// control), so what a client has not read yet never piles up in memory.
constexpr qint64 kReadAhead = 1 << 20;
}  // namespace

// Each call of the factory makes a new, unopened stream without a parent, so the unique_ptr is its
// only owner.
StreamFactory SocketStreams() {
    return [] { return std::make_unique<SslStream>(); };
}

SslStream::SslStream(QObject* parent) : ByteStream(parent) {
    // Single shot: once silent has been signalled the timer is inactive, and active() does not
    // wake it. Another watchSilence call is needed to watch again.
    silence_.setSingleShot(true);
    connect(&silence_, &QTimer::timeout, this, [this] {
        if (!ended_) Q_EMIT silent();
    });
}

SslStream::~SslStream() { close(); }

void SslStream::open(const StreamTarget& target) {
    // Drops an earlier socket first, so a stream can be opened again. close() sets ended_, which
    // is why the flag is cleared only after it.
    close();
    target_ = target;
    ended_ = false;
    certificateErrors_.clear();
    socket_ = new QSslSocket(this);
    socket_->setReadBufferSize(kReadAhead);
    // The progress handlers call active() before they signal, so a receiver that calls
    // watchSilence from its slot has the last word on the timer.
    connect(socket_, &QSslSocket::connected, this, [this] {
        active();
        Q_EMIT connected();
    });
    connect(socket_, &QSslSocket::encrypted, this, [this] {
        active();
        Q_EMIT encrypted();
    });
    connect(socket_, &QSslSocket::readyRead, this, [this] {
        active();
        Q_EMIT readyRead();
    });
    auto written = [this] {
        active();
        Q_EMIT bytesWritten();
    };
    // Under TLS, bytes leave in two stages, into the encryption and then onto the network; both
    // are reported, as bytesToWrite() counts both.
    connect(socket_, &QSslSocket::bytesWritten, this, written);
    connect(socket_, &QSslSocket::encryptedBytesWritten, this, written);
    connect(socket_, &QSslSocket::errorOccurred, this, &SslStream::onError);
    connect(socket_, &QSslSocket::disconnected, this, &SslStream::onDisconnected);
    // Arrives before the handshake error, so the texts are kept for onError to use. The errors are
    // not ignored here, so the handshake still fails.
    connect(socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors) texts << e.errorString();
        texts.removeDuplicates();
        certificateErrors_ = texts.join(QStringLiteral("; "));
    });
    if (target.tlsFromStart) {
        // On false no connection is started; the reason follows through failLater.
        if (!configureTls()) return;
        socket_->connectToHostEncrypted(target.host, target.port, target.host);
    } else {
        socket_->connectToHost(target.host, target.port);
    }
}

void SslStream::startTls() {
    if (!socket_ || !configureTls()) return;
    // Nothing that came in the clear may pass for what the secure
    // connection brings.
    socket_->readAll();
    socket_->startClientEncryption();
}

bool SslStream::configureTls() {
    if (!QSslSocket::supportsSsl()) {
        failLater(StreamFailure::NoTlsLibrary,
                  QStringLiteral("This system has no TLS library for secure connections."));
        return false;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!target_.trustedCertificates.isEmpty()) {
        const QList<QSslCertificate> extra =
            QSslCertificate::fromPath(target_.trustedCertificates, QSsl::Pem);
        if (extra.isEmpty()) {
            failLater(StreamFailure::TrustFileUnusable,
                      QStringLiteral("The trusted certificates file \"") +
                          target_.trustedCertificates + QStringLiteral("\" holds no certificate."));
            return false;
        }
        // Added certificates replace the system's unless they are given too;
        // reading those is slow, and they do not change while the program runs.
        static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
        conf.setCaCertificates(system + extra);
    }
    socket_->setSslConfiguration(conf);
    // The certificate must match the host that was asked for, also when TLS starts on a connection
    // made by connectToHost.
    socket_->setPeerVerifyName(target_.host);
    return true;
}

void SslStream::write(const QByteArray& bytes) {
    if (socket_) socket_->write(bytes);
}

qint64 SslStream::bytesToWrite() const {
    // With 100 plain bytes waiting for encryption and 300 encrypted ones waiting for the network,
    // the result is 400; 0 means that both buffers are empty.
    return socket_ ? socket_->bytesToWrite() + socket_->encryptedBytesToWrite() : 0;
}

qint64 SslStream::bytesAvailable() const { return socket_ ? socket_->bytesAvailable() : 0; }

QByteArray SslStream::read(qint64 maxBytes) {
    return socket_ ? socket_->read(maxBytes) : QByteArray();
}

bool SslStream::isOpen() const {
    return socket_ && !ended_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void SslStream::watchSilence(std::chrono::milliseconds timeout) {
    if (timeout.count() > 0) {
        silence_.start(timeout);
    } else {
        silence_.stop();
    }
}

void SslStream::active() {
    // Restarts with the interval last set, and only while a watch is running, so traffic cannot
    // turn on a watch that was not asked for.
    if (silence_.isActive()) silence_.start();
}

// May run from within a slot of the socket's own signal, hence deleteLater. Signals are cut before
// abort(), so the disconnection it causes is not reported; abort() also discards unwritten bytes.
void SslStream::close() {
    ended_ = true;
    silence_.stop();
    if (!socket_) return;
    QSslSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SslStream::onError() {
    if (!socket_ || ended_) return;
    StreamFailure failure = StreamFailure::NetworkFailed;
    QString detail = socket_->errorString();
    switch (socket_->error()) {
        case QAbstractSocket::RemoteHostClosedError:
            // The peer's hang-up is an ordinary end, signalled as closed and not as failed.
            return onDisconnected();
        case QAbstractSocket::HostNotFoundError:
            failure = StreamFailure::HostNotFound;
            break;
        case QAbstractSocket::ConnectionRefusedError:
            failure = StreamFailure::ConnectionRefused;
            break;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            if (certificateErrors_.isEmpty()) {
                failure = StreamFailure::TlsFailed;
            } else {
                failure = StreamFailure::CertificateRejected;
                detail = certificateErrors_;
            }
            break;
        default:
            break;
    }
    // Set before the signal, because Qt reports a disconnection after many errors; onDisconnected
    // then finds the flag set and adds no closed.
    ended_ = true;
    Q_EMIT failed(failure, detail);
}

void SslStream::onDisconnected() {
    if (ended_) return;
    ended_ = true;
    Q_EMIT closed();
}

// Queued, so that failed is emitted after open or startTls has returned to its caller. If the
// stream is closed in the meantime, the failure is dropped.
void SslStream::failLater(StreamFailure failure, const QString& detail) {
    QMetaObject::invokeMethod(
        this,
        [this, failure, detail] {
            if (ended_) return;
            ended_ = true;
            Q_EMIT failed(failure, detail);
        },
        Qt::QueuedConnection);
}

}  // namespace kestrom::net
