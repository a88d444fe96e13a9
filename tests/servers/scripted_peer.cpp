/*
 * Serves scripted connections over a real loopback socket from a thread with no event loop, so all
 * socket work uses blocking waits. Connections are handled one after another, and received lines
 * pass to the test's thread under a mutex.
 */
#include "tests/servers/scripted_peer.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

namespace kestrom::test::servers {

PeerConnection::PeerConnection(QTcpSocket& socket, std::function<void(const QByteArray&)> record)
    : socket_(socket), record_(std::move(record)) {}

void PeerConnection::send(const QByteArray& bytes) {
    if (!isOpen()) return;
    socket_.write(bytes);
    while (socket_.bytesToWrite() > 0 && socket_.waitForBytesWritten(5000)) {
    }
}

QByteArray PeerConnection::readLine(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const qsizetype lf = pending_.indexOf('\n');
        if (lf >= 0) {
            QByteArray line = pending_.left(lf);
            pending_.remove(0, lf + 1);
            if (line.endsWith('\r')) line.chop(1);
            record_(line);
            return line;
        }
        // Complete lines already buffered were returned above, even after a close; an unfinished
        // one is never handed out.
        if (!isOpen() || deadline.hasExpired()) return {};
        // At least 1 ms, since a negative value would make Qt wait without limit.
        if (socket_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            pending_ += socket_.readAll();
        } else if (socket_.state() != QAbstractSocket::ConnectedState) {
            // The last bytes can arrive together with the close, so a full line among them is
            // still returned by the next round.
            pending_ += socket_.readAll();
            if (pending_.indexOf('\n') < 0) return {};
        }
    }
}

QByteArrayList PeerConnection::readBlock(int timeoutMs) {
    QByteArrayList lines;
    for (;;) {
        QByteArray line = readLine(timeoutMs);
        // The time limit applies to each line, and a block cut short by a timeout or close returns
        // the lines read so far.
        if (line.isNull() || line == ".") return lines;
        lines << line;
    }
}

void PeerConnection::drop() { socket_.abort(); }

bool PeerConnection::isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }

ScriptedPeer::ScriptedPeer(Script script) : script_(std::move(script)) {
    QSemaphore listening;
    thread_.reset(QThread::create([this, &listening] {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0)) port_ = server.serverPort();
        listening.release();
        if (port_ == 0) return;
        while (!stopping_) {
            // The short wait lets the loop notice stopping_ while no client comes.
            if (!server.waitForNewConnection(50)) continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            if (!socket) continue;
            PeerConnection connection(*socket, [this](const QByteArray& line) {
                QMutexLocker lock(&mutex_);
                received_ << line;
            });
            script_(connection, connections_++);
            // For a script that returned without drop(), this close still sends what is waiting to
            // be written.
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(1000);
            }
        }
    }));
    thread_->start();
    // Waits until the thread has tried to listen, so port() is settled when the constructor
    // returns.
    listening.acquire();
}

ScriptedPeer::~ScriptedPeer() {
    stopping_ = true;
    // stopping_ is not looked at while a script runs, so this waits for the script to return.
    thread_->wait();
}

QByteArrayList ScriptedPeer::received() const {
    QMutexLocker lock(&mutex_);
    return received_;
}

}  // namespace kestrom::test::servers
