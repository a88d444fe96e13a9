/*
 * Plays a network stream inside the process: the client's writes run the script at once, while the
 * script's answers wait in a queue of events. schedule() asks the event loop for a turn and
 * deliver() handles one step per turn, so replies reach the client after its own call has
 * returned. The server and its streams share one State, which records lines, connections and
 * memory figures. Once ended_ is set, push() ignores new events and deliver() does nothing.
 */
#include "tests/servers/scripted_stream.h"

#include <QMetaObject>
#include <algorithm>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count (its header is not installed with gcc).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace kestrom::test::servers {

namespace {
// An endless reply makes more once the client has read down to this.
constexpr qsizetype kInFlight = 64 * 1024;
}  // namespace

qint64 HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    // uordblks leaves out blocks that malloc maps separately, as it does for large buffers, so
    // hblkhd is added.
    const struct mallinfo2 m = mallinfo2();
    return static_cast<qint64>(m.uordblks + m.hblkhd);
#endif
}

// Held by shared pointer from the server, the factory and the streams, so a stream may outlive the
// ScriptedServer that made it. A failure that is set applies to every later attempt.
struct ScriptedServer::State {
    Script script;
    std::optional<std::pair<net::StreamFailure, QString>> openFailure, tlsFailure;
    struct Line {
        QByteArray text;
        bool secured;
    };
    std::vector<Line> received;
    int connections = 0;
    net::StreamTarget lastTarget;
    qint64 bytesRead = 0;
    qint64 heapGrowth = 0;
};

ScriptedServer::ScriptedServer(Script script) : state_(std::make_shared<State>()) {
    state_->script = std::move(script);
}

ScriptedServer::~ScriptedServer() = default;

net::StreamFactory ScriptedServer::streams() {
    return [state = state_] { return std::make_unique<ScriptedStream>(state); };
}

void ScriptedServer::failOpen(net::StreamFailure failure, const QString& detail) {
    state_->openFailure = {failure, detail};
}

void ScriptedServer::failTls(net::StreamFailure failure, const QString& detail) {
    state_->tlsFailure = {failure, detail};
}

QByteArrayList ScriptedServer::received() const {
    QByteArrayList lines;
    for (const auto& line : state_->received) lines << line.text;
    return lines;
}

QByteArrayList ScriptedServer::receivedInClear() const {
    QByteArrayList lines;
    for (const auto& line : state_->received) {
        if (!line.secured) lines << line.text;
    }
    return lines;
}

int ScriptedServer::connections() const { return state_->connections; }
net::StreamTarget ScriptedServer::lastTarget() const { return state_->lastTarget; }
qint64 ScriptedServer::bytesRead() const { return state_->bytesRead; }
qint64 ScriptedServer::heapGrowth() const { return state_->heapGrowth; }

ScriptedStream::ScriptedStream(std::shared_ptr<ScriptedServer::State> state)
    : state_(std::move(state)) {}

ScriptedStream::~ScriptedStream() = default;

void ScriptedStream::reply(const QByteArray& bytes) { push({Event::Kind::Bytes, bytes, {}}); }

// Ten bytes in pieces of 4 give events of 4, 4 and 2 bytes, each with its own readyRead().
// pieceSize must be above zero, or the loop would not advance.
void ScriptedStream::replyInPieces(const QByteArray& bytes, qsizetype pieceSize) {
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) reply(bytes.mid(at, pieceSize));
}

// An empty chunk from nextChunk ends the reply; events queued behind it wait until then.
void ScriptedStream::replyEndless(std::function<QByteArray()> nextChunk) {
    push({Event::Kind::Endless, {}, std::move(nextChunk)});
}

void ScriptedStream::drop() { push({Event::Kind::Drop, {}, {}}); }

void ScriptedStream::silence() { push({Event::Kind::Silence, {}, {}}); }

void ScriptedStream::watchSilence(std::chrono::milliseconds timeout) {
    // Only the sign of the timeout counts: silent() comes as soon as the silence is reached,
    // without real waiting.
    watched_ = timeout.count() > 0;
    if (watched_ && silent_) schedule();
}

void ScriptedStream::open(const net::StreamTarget& target) {
    connection_ = state_->connections++;
    state_->lastTarget = target;
    tlsFromStart_ = target.tlsFromStart;
    push({Event::Kind::Connect, {}, {}});
}

void ScriptedStream::startTls() {
    // What was sent in the clear and not read yet is gone, as TLS drops it.
    available_.clear();
    // Only bytes are taken out; a queued drop or silence keeps its place ahead of the handshake.
    events_.erase(std::remove_if(events_.begin(), events_.end(),
                                 [](const Event& e) { return e.kind == Event::Kind::Bytes; }),
                  events_.end());
    push({Event::Kind::Secure, {}, {}});
}

void ScriptedStream::write(const QByteArray& bytes) {
    if (!open_) return;
    // An unfinished line stays here for the next write: "A\r\nB" runs the script with "A" and
    // keeps "B".
    written_ += bytes;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = written_.indexOf('\n', start);
        if (lf < 0) break;
        qsizetype end = lf;
        if (end > start && written_[end - 1] == '\r') --end;
        // Never null: a null line is the script's sign of a new connection.
        const QByteArray line(written_.constData() + start, end - start);
        start = lf + 1;
        // Recorded before the script runs, with the encryption state at the time the line was
        // written.
        state_->received.push_back({line, secured_});
        state_->script(*this, line);
        if (!open_) break;
    }
    written_.remove(0, start);
}

QByteArray ScriptedStream::read(qint64 maxBytes) {
    const QByteArray out = available_.left(maxBytes);
    available_.remove(0, out.size());
    state_->bytesRead += out.size();
    // deliver() stops asking for turns when an endless reply has filled the buffer or silence
    // waits for unread data, so reading must start it again.
    if ((endless_ && available_.size() < kInFlight) || (silent_ && available_.isEmpty())) {
        schedule();
    }
    return out;
}

void ScriptedStream::close() {
    open_ = false;
    ended_ = true;
    events_.clear();
    endless_ = nullptr;
}

void ScriptedStream::push(Event event) {
    if (ended_) return;
    events_.push_back(std::move(event));
    schedule();
}

void ScriptedStream::schedule() {
    // Several requests share one pending turn. The flag is cleared before deliver(), which may
    // then ask for the next, and Qt discards the queued call if the stream is destroyed first.
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            deliver();
        },
        Qt::QueuedConnection);
}

void ScriptedStream::fail(const std::optional<std::pair<net::StreamFailure, QString>>& failure) {
    // The state is final before the signal, so a slot already finds the stream ended.
    open_ = false;
    ended_ = true;
    events_.clear();
    Q_EMIT failed(failure->first, failure->second);
}

void ScriptedStream::deliver() {
    if (ended_) return;
    if (endless_) {
        if (available_.size() >= kInFlight) return;  // read() asks again
        const QByteArray chunk = endless_();
        if (!chunk.isEmpty()) {
            available_ += chunk;
            // Measured with the new chunk still buffered, against the base taken when the reply
            // began; the largest growth is kept.
            state_->heapGrowth = std::max(state_->heapGrowth, HeapInUse() - heapBase_);
            schedule();
            Q_EMIT readyRead();
            return;
        }
        endless_ = nullptr;
    }
    if (events_.empty()) {
        // Silence counts once the client has read all there was.
        if (silent_ && watched_) {
            if (!available_.isEmpty()) return;  // read() looks again
            // Cleared first, so one watchSilence() gives at most one silent().
            watched_ = false;
            Q_EMIT silent();
        }
        return;
    }
    Event event = std::move(events_.front());
    events_.pop_front();
    // Asks for the next turn before any signal goes out. If a slot closes the stream, that turn
    // finds ended_ set.
    if (!events_.empty() || silent_) schedule();
    switch (event.kind) {
        case Event::Kind::Bytes:
            silent_ = false;
            available_ += event.bytes;
            Q_EMIT readyRead();
            return;
        case Event::Kind::Silence:
            silent_ = true;
            // Another turn is needed even with an empty queue, as that is where silent() is
            // emitted.
            schedule();
            return;
        case Event::Kind::Endless:
            endless_ = std::move(event.endless);
            heapBase_ = HeapInUse();
            schedule();
            return;
        case Event::Kind::Drop:
            open_ = false;
            ended_ = true;
            events_.clear();
            Q_EMIT closed();
            return;
        case Event::Kind::Connect:
            if (state_->openFailure) return fail(state_->openFailure);
            open_ = true;
            Q_EMIT connected();
            // A slot of connected() or encrypted() may close the stream, hence the checks of
            // open_. The script's greeting comes last, after encryption when the target asks for
            // it from the start.
            if (tlsFromStart_ && open_) {
                if (state_->tlsFailure) return fail(state_->tlsFailure);
                secured_ = true;
                Q_EMIT encrypted();
            }
            if (open_) state_->script(*this, QByteArray());
            return;
        case Event::Kind::Secure:
            if (state_->tlsFailure) return fail(state_->tlsFailure);
            secured_ = true;
            Q_EMIT encrypted();
            return;
    }
}

}  // namespace kestrom::test::servers
