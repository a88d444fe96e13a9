#pragma once

// An in-process server for the protocol clients' fault tests: the client
// speaks to a byte stream whose other end is a script in the test. Replies
// reach the client from the event loop, piece by piece as the script cuts
// them; no thread, no port.

#include <QByteArrayList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "net/byte_stream.h"

namespace kestrom::test::servers {

class ScriptedStream;

// The bytes the heap holds now (the sanitizer's count in sanitized builds).
qint64 HeapInUse();

class ScriptedServer {
public:
    // Called with a null line when a connection opens, then with each line
    // the client writes (without its line end).
    using Script = std::function<void(ScriptedStream& server, const QByteArray& line)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // Streams for the client; each one is a new connection to this server.
    net::StreamFactory streams();

    // Connections fail this way when they open, or when they start TLS.
    void failOpen(net::StreamFailure failure, const QString& detail = {});
    void failTls(net::StreamFailure failure, const QString& detail = {});

    // Every line the clients wrote, in order.
    QByteArrayList received() const;
    // Those written before the connection was secured.
    QByteArrayList receivedInClear() const;
    int connections() const;
    // The targets the client opened, the last one.
    net::StreamTarget lastTarget() const;
    // Bytes the clients have read.
    qint64 bytesRead() const;
    // How far the heap grew above its size when an endless reply began,
    // looked at whenever the reply made more bytes.
    qint64 heapGrowth() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

class ScriptedStream final : public net::ByteStream {
    Q_OBJECT

public:
    explicit ScriptedStream(std::shared_ptr<ScriptedServer::State> state);
    ~ScriptedStream() override;

    // The server's side, for the script. Each piece reaches the client in
    // a turn of the event loop of its own.
    void reply(const QByteArray& bytes);
    void replyInPieces(const QByteArray& bytes, qsizetype pieceSize);
    // Makes chunks while the client reads them, as a network would, until
    // the maker gives an empty one.
    void replyEndless(std::function<QByteArray()> nextChunk);
    // Closes the connection after what was sent.
    void drop();
    // After what was sent, the server says nothing more: a client that
    // watches for silence is told at once, as if its time had run out.
    void silence();
    // The number of this connection, from 0.
    int connection() const { return connection_; }
    bool secured() const { return secured_; }

    // The client's side.
    void open(const net::StreamTarget& target) override;
    void startTls() override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return 0; }
    qint64 bytesAvailable() const override { return available_.size(); }
    QByteArray read(qint64 maxBytes) override;
    bool isOpen() const override { return open_; }
    void close() override;
    void watchSilence(std::chrono::milliseconds timeout) override;

private:
    struct Event {
        enum class Kind { Bytes, Endless, Drop, Silence, Connect, Secure } kind;
        QByteArray bytes;
        std::function<QByteArray()> endless;
    };
    void push(Event event);
    void schedule();
    void deliver();
    void fail(const std::optional<std::pair<net::StreamFailure, QString>>& failure);

    std::shared_ptr<ScriptedServer::State> state_;
    int connection_ = 0;
    std::deque<Event> events_;
    bool scheduled_ = false;
    std::function<QByteArray()> endless_;
    qint64 heapBase_ = 0;
    QByteArray available_;
    QByteArray written_;  // an unfinished line of the client
    bool open_ = false;
    bool ended_ = false;
    bool secured_ = false;
    bool tlsFromStart_ = false;
    bool silent_ = false;
    bool watched_ = false;
};

}  // namespace kestrom::test::servers
