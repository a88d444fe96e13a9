#include "platform/instance_handover.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace kestrom {

namespace {

const QByteArray kAsk = "kestrom: come forward\n";
const QByteArray kAnswer = "kestrom: here\n";
// Longer than either line: whatever sends more is no program of ours.
constexpr qint64 kLineLimit = 64;
constexpr int kServeMs = 2000;
constexpr int kRetryMs = 20;

}  // namespace

InstanceHandover::InstanceHandover(const QString& dataFolder, QObject* parent) : QObject(parent) {
    const QByteArray folder = QDir(dataFolder).absolutePath().toUtf8();
    // The runtime folder is the user's own; the hash keeps the name short
    // enough for a socket's path whatever the data folder is.
    path_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
            QStringLiteral("/kestrom-") +
            QString::fromLatin1(
                QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
}

InstanceHandover::~InstanceHandover() = default;

bool InstanceHandover::listen() {
    if (server_ != nullptr) return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    return true;
}

void InstanceHandover::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that says nothing is not kept waiting for.
    QTimer::singleShot(kServeMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() >= kLineLimit) socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(kLineLimit);
        if (line != kAsk) {
            socket->abort();
            return;
        }
        Q_EMIT turnHandedOver();
        socket->write(kAnswer);
        socket->disconnectFromServer();
    });
}

void InstanceHandover::handTurn(int timeoutMs) {
    if (asking_ != nullptr) return;
    asking_ = new QLocalSocket(this);
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] { endAsking(false); });
    connect(asking_, &QLocalSocket::connected, this, [this] { asking_->write(kAsk); });
    // The running program opens its door just after it takes the lock:
    // until then the socket is missing or refuses, and is tried again.
    connect(asking_, &QLocalSocket::errorOccurred, this, [this] {
        if (!deadline_->isActive()) return;
        asking_->abort();
        QTimer::singleShot(kRetryMs, this, &InstanceHandover::tryToConnect);
    });
    connect(asking_, &QLocalSocket::readyRead, this, [this] {
        answer_ += asking_->read(kLineLimit);
        if (answer_.size() > kLineLimit) return endAsking(false);
        if (answer_.endsWith('\n')) endAsking(answer_ == kAnswer);
    });
    deadline_->start(timeoutMs);
    tryToConnect();
}

void InstanceHandover::tryToConnect() {
    if (deadline_->isActive()) asking_->connectToServer(path_);
}

void InstanceHandover::endAsking(bool cameForward) {
    if (!deadline_->isActive()) return;
    deadline_->stop();
    asking_->abort();
    Q_EMIT answered(cameForward);
}

}  // namespace kestrom
