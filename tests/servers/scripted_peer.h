#pragma once

// A loopback peer that answers each connection from a script written in the
// test, for what real servers do not do on demand: a reply cut in half, a
// connection dropped in the middle, a greeting that never comes. It runs in
// its own thread, so a client that blocks the test's thread is served too.

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QTcpSocket;

namespace kestrom::test::servers {

// One accepted connection, used by the script from the peer's thread.
class PeerConnection {
public:
    PeerConnection(QTcpSocket& socket, std::function<void(const QByteArray&)> record);

    // Writes the bytes as they are (the script gives the line ends).
    void send(const QByteArray& bytes);
    // The next line without its line end; a null array when the client
    // closed or nothing came within the time.
    QByteArray readLine(int timeoutMs = 5000);
    // Reads lines up to a lone "." line (the end of a multi-line block such
    // as SMTP DATA); the lines without the final ".", still dot-stuffed.
    QByteArrayList readBlock(int timeoutMs = 5000);
    // Closes the connection at once.
    void drop();
    bool isOpen() const;

private:
    QTcpSocket& socket_;
    std::function<void(const QByteArray&)> record_;
    QByteArray pending_;
};

class ScriptedPeer {
public:
    // The script runs once per accepted connection, with the connection's
    // number counted from 0; the connection closes when it returns.
    using Script = std::function<void(PeerConnection&, int connection)>;

    explicit ScriptedPeer(Script script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // 0 when it could not listen.
    quint16 port() const { return port_; }
    // Every line the clients sent, in order, without line ends.
    QByteArrayList received() const;
    int connections() const { return connections_; }

private:
    void serve();

    Script script_;
    std::unique_ptr<QThread> thread_;
    std::atomic<quint16> port_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable QMutex mutex_;
    QByteArrayList received_;
};

}  // namespace kestrom::test::servers
