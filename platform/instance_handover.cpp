#include "platform/instance_handover.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace kestrom {

namespace {

const QByteArray kAsk = "kestrom: come forward\n";
const QByteArray kAnswer = "kestrom: here\n";
// Longer than either line: whatever sends more is no program of ours.
constexpr qint64 kLineLimit = 64;
constexpr int kServeMs = 2000;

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

bool InstanceHandover::handTurn(int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&] { return static_cast<int>(deadline.remainingTime()); };
    QLocalSocket socket;
    // The running program opens its door just after it takes the lock.
    for (;;) {
        socket.connectToServer(path_);
        if (socket.waitForConnected(left())) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    socket.write(kAsk);
    if (!socket.waitForBytesWritten(left())) return false;
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(left())) return false;
        answer += socket.read(kLineLimit);
        if (answer.size() > kLineLimit) return false;
    }
    return answer == kAnswer;
}

}  // namespace kestrom
