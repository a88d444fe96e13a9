/*
 * Plays a minimal SMTP server and a delaying TCP relay on loopback, so that a mail client can be
 * timed against a peer that costs little. An acceptor thread hands over connections; the sink then
 * serves each on its own thread, while the relay opens a second connection to its target and runs
 * a reader and a writer thread for each direction. Session threads add to shared counters, which
 * the benchmark zeroes before a run and reads after it. Shutdown runs in a fixed order: stop
 * accepting, end the sessions, then release what they used.
 */
#include "bench/smtp_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace kestrom::bench {

namespace {

// The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname reads it
// back. On failure the result is -1 and port is left as it was.
int ListenLoopback(uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Without this, small replies could be held back until earlier ones are acknowledged, and that
// wait would show up in the timings.
void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Listens on a free loopback port and hands each connection to the
// function on a thread of its own; false when it cannot listen.
bool StartListening(int& fd, uint16_t& port, std::thread& acceptor,
                    std::function<void(int)> accepted) {
    fd = ListenLoopback(port);
    if (fd < 0) return false;
    // The thread takes its own copy of the descriptor, because StopListening sets the caller's
    // variable to -1 while this loop may still be running.
    acceptor = std::thread([fd, accepted = std::move(accepted)] {
        for (;;) {
            const int connection = accept(fd, nullptr, nullptr);
            if (connection < 0) return;
            NoDelay(connection);
            // Runs on the acceptor thread, so the next connection waits until it returns; both
            // users just set up threads here.
            accepted(connection);
        }
    });
    return true;
}

void StopListening(int& fd, std::thread& acceptor) {
    if (fd >= 0) {
        // Closing alone need not wake a thread blocked in accept on Linux. The shutdown makes
        // accept fail, which ends the loop and lets the join below return.
        shutdown(fd, SHUT_RDWR);
        close(fd);
        fd = -1;
    }
    if (acceptor.joinable()) acceptor.join();
}

// Counts the calling thread's processor time, not its waits, so a difference has meaning just
// between two calls on the same thread.
long long ThreadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int ConnectLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    NoDelay(fd);
    return fd;
}

// A socket may take part of the data, so the rest is offered again; false means that some of it
// may already have gone out.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------------------

SmtpSink::SmtpSink(const std::string& record) {
    if (!record.empty()) record_ = std::fopen(record.c_str(), "a");
    StartListening(listener_, port_, acceptor_, [this](int fd) {
        ++connections_;
        std::lock_guard lock(mutex_);
        served_.emplace_back([this, fd] { serve(fd); });
    });
}

SmtpSink::~SmtpSink() {
    // Once the acceptor is joined, nothing adds to served_. Joining the sessions then waits until
    // each client has quit or closed, so a client left open blocks here. The record is closed last
    // because sessions write to it.
    StopListening(listener_, acceptor_);
    std::lock_guard lock(mutex_);
    for (std::thread& t : served_) t.join();
    if (record_) std::fclose(record_);
}

// The counters are loaded one by one, so they are sure to belong together just when no session is
// running.
SmtpSink::Counts SmtpSink::counts() const {
    return {connections_.load(), transactions_.load(), recipients_.load(),
            static_cast<double>(busyNanoseconds_.load()) * 1e-9};
}

void SmtpSink::reset() {
    connections_ = 0;
    transactions_ = 0;
    recipients_ = 0;
    busyNanoseconds_ = 0;
}

// Replies go out once every whole line read so far is answered.
void SmtpSink::serve(int fd) {
    std::string in, out = "220 sink ESMTP\r\n";
    size_t pos = 0;
    bool data = false;
    size_t scan = 0;  // where the search for the end of the data goes on
    char buffer[64 * 1024];
    bool open = true;
    std::string taken;  // the recipients of the message under way, one a line
    long long cpu = ThreadCpuNanoseconds();
    // Counted before each reply goes out, so a client that has its last
    // reply finds the sink's time complete.
    auto account = [&] {
        const long long now = ThreadCpuNanoseconds();
        busyNanoseconds_ += now - cpu;
        cpu = now;
    };
    while (open) {
        if (!out.empty()) {
            account();
            if (!WriteAll(fd, out.data(), out.size())) break;
            out.clear();
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        in.append(buffer, static_cast<size_t>(n));
        for (;;) {
            if (data) {
                // The data begins after the CR LF of DATA, which the search includes.
                const size_t end = in.find("\r\n.\r\n", scan);
                if (end == std::string::npos) {
                    // The end mark has five bytes, so up to four may already be here. With 1,000
                    // bytes read the next search starts at 996, which finds a split mark without
                    // scanning a long message again.
                    scan = in.size() > 4 ? in.size() - 4 : 0;
                    break;
                }
                pos = end + 5;
                data = false;
                if (record_) {
                    // One lock spans the whole transaction, so recipients of parallel sessions do
                    // not mix, and the flush makes them readable while the sink runs.
                    std::lock_guard lock(recordMutex_);
                    std::fwrite(taken.data(), 1, taken.size(), record_);
                    std::fflush(record_);
                }
                taken.clear();
                ++transactions_;
                out += "250 2.0.0 queued\r\n";
                continue;
            }
            const size_t lf = in.find("\r\n", pos);
            // An incomplete line stays in the buffer with pos at its start, and the next read
            // completes it.
            if (lf == std::string::npos) break;
            // This view points into the buffer and must not be kept past the next append or erase.
            const std::string_view line(in.data() + pos, lf - pos);
            pos = lf + 2;
            auto is = [&](const char* verb) { return line.rfind(verb, 0) == 0; };
            if (is("EHLO")) {
                out += "250-sink\r\n250-PIPELINING\r\n250-8BITMIME\r\n250 SIZE 104857600\r\n";
            } else if (is("RCPT")) {
                ++recipients_;
                if (record_) {
                    const size_t from = line.find('<'), to = line.find('>');
                    if (from != std::string_view::npos && to > from)
                        taken.append(line.substr(from + 1, to - from - 1)).append("\n");
                }
                out += "250 2.1.5 OK\r\n";
            } else if (is("MAIL") || is("RSET")) {
                // Drops the recipients of a transaction that never reached its data, so they are
                // not recorded; recipients_ has still counted them.
                taken.clear();
                out += "250 2.1.0 OK\r\n";
            } else if (is("NOOP") || is("HELO")) {
                out += "250 2.1.0 OK\r\n";
            } else if (is("DATA")) {
                out += "354 go ahead\r\n";
                data = true;
                scan = pos - 2;
            } else if (is("QUIT")) {
                out += "221 bye\r\n";
                // Leaves both loops, so the goodbye and replies still queued before it are sent
                // after the outer loop.
                open = false;
                break;
            } else {
                out += "500 what\r\n";
            }
        }
        // Erasing moves the remaining bytes, so it waits until over 1 MiB is consumed. The search
        // position moves along: with pos at 1,048,600, a scan of 1,049,996 becomes 1,396. It stops
        // at 0 because scan can lie before pos.
        if (pos > (1 << 20)) {
            in.erase(0, pos);
            scan -= std::min(scan, pos);
            pos = 0;
        }
    }
    account();
    if (!out.empty()) WriteAll(fd, out.data(), out.size());
    close(fd);
}

// The session must end with QUIT, or the reader waits for a goodbye that does not come. The result
// is -1 when the connection fails.
double SinkCeiling(uint16_t port, const std::string& session) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    // Replies are drained while the session is being written; otherwise full socket buffers could
    // leave both sides blocked in write.
    std::thread reader([fd] {
        char buffer[64 * 1024];
        std::string tail;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return;
            tail.append(buffer, static_cast<size_t>(n));
            if (tail.find("221 bye") != std::string::npos) return;
            // Sixteen bytes are more than the seven searched for, so a goodbye split over two
            // reads is still found.
            if (tail.size() > 16) tail.erase(0, tail.size() - 16);
        }
    });
    WriteAll(fd, session.data(), session.size());
    reader.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    return seconds;
}

// ---------------------------------------------------------------------------

// Each way of one relayed connection: the bytes read, each piece written
// once its time has come.
struct DelayRelay::Pipe {
    struct Piece {
        std::chrono::steady_clock::time_point due;
        std::string bytes;  // empty: the end
    };
    struct Way {
        int from = -1, to = -1;
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Piece> pieces;
        std::thread reader, writer;
    };
    Way up, down;
    int client = -1, server = -1;

    ~Pipe() {
        // The shutdown wakes readers blocked in read; each queues an end piece, which stops its
        // writer. The descriptors are closed after the joins, so no thread can touch a number that
        // has been reused.
        for (int fd : {client, server}) shutdown(fd, SHUT_RDWR);
        for (Way* w : {&up, &down}) {
            w->reader.join();
            w->writer.join();
        }
        close(client);
        close(server);
    }
};

DelayRelay::DelayRelay(uint16_t target, std::chrono::microseconds oneWay)
    : target_(target), delay_(oneWay) {
    StartListening(listener_, port_, acceptor_, [this](int fd) { relay(fd); });
}

DelayRelay::~DelayRelay() {
    // Clearing the pipes also ends their connections to the target. A sink behind this relay
    // should therefore outlive it, since the sink's destructor waits for its sessions.
    StopListening(listener_, acceptor_);
    std::lock_guard lock(mutex_);
    pipes_.clear();
}

void DelayRelay::relay(int client) {
    // Held by pointer so that the Way addresses used by the threads stay valid when the pipe moves
    // into pipes_.
    auto pipe = std::make_unique<Pipe>();
    pipe->client = client;
    // If this fails, server is -1: the first read from it fails, and the resulting end piece
    // closes the stream towards the client after the delay.
    pipe->server = ConnectLoopback(target_);
    const auto delay = delay_;
    for (auto [way, from, to] : {std::tuple{&pipe->up, pipe->client, pipe->server},
                                 std::tuple{&pipe->down, pipe->server, pipe->client}}) {
        way->from = from;
        way->to = to;
        way->reader = std::thread([way, delay] {
            char buffer[64 * 1024];
            for (;;) {
                const ssize_t n = ::read(way->from, buffer, sizeof buffer);
                std::lock_guard lock(way->mutex);
                // The delay is the same for each piece, so due times rise in queue order and the
                // front is the next to go.
                way->pieces.push_back(
                    {std::chrono::steady_clock::now() + delay,
                     n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string()});
                way->ready.notify_one();
                if (n <= 0) return;
            }
        });
        way->writer = std::thread([way] {
            for (;;) {
                Pipe::Piece piece;
                {
                    std::unique_lock lock(way->mutex);
                    way->ready.wait(lock, [way] { return !way->pieces.empty(); });
                    piece = std::move(way->pieces.front());
                    way->pieces.pop_front();
                }
                // Sleeping without the lock lets the reader go on queueing. With a 5 ms delay,
                // pieces read at 0 and 1 ms leave at about 5 and 6 ms, so the link adds latency
                // without limiting throughput.
                std::this_thread::sleep_until(piece.due);
                if (piece.bytes.empty()) {
                    // Ends this direction alone, so replies still travelling the other way arrive.
                    shutdown(way->to, SHUT_WR);
                    return;
                }
                if (!WriteAll(way->to, piece.bytes.data(), piece.bytes.size())) return;
            }
        });
    }
    std::lock_guard lock(mutex_);
    pipes_.push_back(std::move(pipe));
}

}  // namespace kestrom::bench
