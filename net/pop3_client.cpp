#include "net/pop3_client.h"

#include <QSslConfiguration>
#include <QSslSocket>

#include "platform/error_catalogue.h"

namespace kestrom::net {

namespace {

bool IsOk(const QByteArray& line) { return line.startsWith("+OK"); }

QString ReplyText(const QByteArray& line) {
    const qsizetype space = line.indexOf(' ');
    return space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
}

}  // namespace

Pop3Client::Pop3Client(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Pop3Client::timedOut);
}

Pop3Client::~Pop3Client() { abort(); }

void Pop3Client::connectToServer(const ServerSettings& server) {
    abort();
    server_ = server;
    masker_ = ProtocolMasker();
    count_ = 0;
    fetched_ = 0;
    message_.clear();
    greeted_ = false;
    sslErrors_.clear();

    socket_ = new QSslSocket(this);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!server.trustedCertificates.isEmpty()) {
        const QList<QSslCertificate> trusted =
            QSslCertificate::fromPath(server.trustedCertificates, QSsl::Pem);
        if (trusted.isEmpty()) {
            fail(err::FileAccess, QStringLiteral("The trusted certificates file ") +
                                      server.trustedCertificates +
                                      QStringLiteral(" cannot be read."));
            return;
        }
        tls.addCaCertificates(trusted);
    }
    socket_->setSslConfiguration(tls);
    socket_->setPeerVerifyName(server.host);
    connect(socket_, &QSslSocket::readyRead, this, &Pop3Client::readLines);
    connect(socket_, &QSslSocket::errorOccurred, this, &Pop3Client::socketError);
    connect(socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors) texts << e.errorString();
        sslErrors_ = texts.join(QStringLiteral("; "));
    });
    // Once connected, the greeting is an answer like any other.
    connect(socket_, &QSslSocket::connected, this, [this] { restartTimer(timeouts_.response); });
    connect(socket_, &QSslSocket::encrypted, this, [this] {
        if (step_ == Step::Handshake) login();
    });

    const int port = server.port > 0 ? server.port : (server.security == Security::Tls ? 995 : 110);
    step_ = Step::Greeting;
    restartTimer(timeouts_.connect);
    if (server.security == Security::Tls) {
        socket_->connectToHostEncrypted(server.host, static_cast<quint16>(port), server.host);
    } else {
        socket_->connectToHost(server.host, static_cast<quint16>(port));
    }
}

void Pop3Client::fetch(int number) {
    fetched_ = number;
    message_.clear();
    size_ = 0;
    send("LIST " + QByteArray::number(number), Step::List);
}

void Pop3Client::remove() { send("DELE " + QByteArray::number(fetched_), Step::Dele); }

void Pop3Client::quit() {
    if (socket_ == nullptr || socket_->state() != QAbstractSocket::ConnectedState) {
        abort();
        QMetaObject::invokeMethod(this, &Pop3Client::done, Qt::QueuedConnection);
        return;
    }
    send("QUIT", Step::Quit);
}

void Pop3Client::abort() {
    timer_.stop();
    step_ = Step::Idle;
    if (socket_ != nullptr) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

void Pop3Client::send(const QByteArray& command, Step next) {
    if (socket_ == nullptr || socket_->state() != QAbstractSocket::ConnectedState) {
        fail(err::MailSessionLost);
        return;
    }
    step_ = next;
    Q_EMIT debug(masker_.sent(QString::fromUtf8(command)));
    socket_->write(command + "\r\n");
    restartTimer(timeouts_.response);
}

void Pop3Client::restartTimer(std::chrono::milliseconds wait) { timer_.start(wait); }

void Pop3Client::readLines() {
    while (socket_ != nullptr && socket_->canReadLine()) {
        QByteArray line = socket_->readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        if (step_ == Step::Body) {
            bodyLine(std::move(line));
        } else {
            Q_EMIT debug(QString::fromUtf8(line));
            masker_.received(QString::fromUtf8(line));
            answer(line);
        }
    }
}

void Pop3Client::answer(const QByteArray& line) {
    restartTimer(timeouts_.response);
    const bool ok = IsOk(line);
    switch (step_) {
        case Step::Greeting:
            greeted_ = true;
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            if (server_.security == Security::StartTls) return send("STLS", Step::StartTls);
            return login();
        case Step::StartTls:
            if (!ok) return fail(err::StartTlsRefused);
            step_ = Step::Handshake;
            socket_->startClientEncryption();
            return;
        case Step::User:
            if (!ok) return fail(err::Pop3UserRefused, ReplyText(line));
            return send("PASS " + server_.password.toUtf8(), Step::Pass);
        case Step::Pass:
            if (!ok) return fail(err::Pop3PasswordRefused, ReplyText(line));
            return send("STAT", Step::Stat);
        case Step::Stat: {
            const QList<QByteArray> parts = line.split(' ');
            bool number = false;
            if (ok && parts.size() >= 2) count_ = parts[1].toInt(&number);
            if (!number) return fail(err::MailProtocol, ReplyText(line));
            return finish();
        }
        case Step::List: {
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 3) size_ = parts[2].toLongLong();
            return send("RETR " + QByteArray::number(fetched_), Step::Retr);
        }
        case Step::Retr:
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            step_ = Step::Body;
            Q_EMIT progress(0, size_);
            return;
        case Step::Dele:
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            return finish();
        case Step::Quit:
            abort();
            Q_EMIT done();
            return;
        case Step::Idle:
        case Step::Handshake:
        case Step::Body:
            return;
    }
}

void Pop3Client::bodyLine(QByteArray line) {
    restartTimer(timeouts_.response);
    if (line == ".") {
        Q_EMIT progress(message_.size(), std::max<qint64>(size_, message_.size()));
        return finish();
    }
    if (line.startsWith("..")) line.remove(0, 1);
    message_ += line + "\r\n";
}

void Pop3Client::login() {
    if (server_.user.isEmpty()) return fail(err::Pop3UserRefused);
    send("USER " + server_.user.toUtf8(), Step::User);
}

void Pop3Client::finish() {
    timer_.stop();
    step_ = Step::Idle;
    Q_EMIT done();
}

void Pop3Client::fail(int number, const QString& description) {
    abort();
    Q_EMIT failed(
        KestromError(number, description.isEmpty() ? ErrorDescription(number) : description));
}

void Pop3Client::socketError() {
    if (socket_ == nullptr) return;
    const QAbstractSocket::SocketError error = socket_->error();
    if (step_ == Step::Quit) {
        abort();
        Q_EMIT done();
        return;
    }
    switch (error) {
        case QAbstractSocket::HostNotFoundError:
            return fail(err::HostNotFound, QStringLiteral("The host name ") + server_.host +
                                               QStringLiteral(" cannot be resolved."));
        case QAbstractSocket::ConnectionRefusedError:
            return fail(err::ConnectionRefused);
        case QAbstractSocket::RemoteHostClosedError:
            return fail(err::ConnectionReset);
        case QAbstractSocket::SocketTimeoutError:
            return fail(greeted_ ? err::MailTimedOut : err::NoAnswer);
        case QAbstractSocket::NetworkError:
            return fail(err::NetworkUnreachable);
        case QAbstractSocket::SslHandshakeFailedError:
            return sslErrors_.isEmpty()
                       ? fail(err::TlsFailed,
                              ErrorDescription(err::TlsFailed) + u' ' + socket_->errorString())
                       : fail(err::CertificateRejected,
                              ErrorDescription(err::CertificateRejected) + u' ' + sslErrors_);
        default:
            return fail(err::MailProtocol, socket_->errorString());
    }
}

void Pop3Client::timedOut() { fail(greeted_ ? err::MailTimedOut : err::NoAnswer); }

}  // namespace kestrom::net
