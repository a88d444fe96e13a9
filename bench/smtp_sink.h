#pragma once

// For the SMTP benchmarks: a sink that takes every message and answers each
// command at once (with PIPELINING offered), and a relay that delays every
// byte by a fixed time each way, so a loopback connection through it has
// the round trip of a distant server. Plain POSIX sockets and threads, so
// that neither slows the clients it serves.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrom::bench {

class SmtpSink {
public:
    struct Counts {
        long connections = 0;
        long transactions = 0;
        long recipients = 0;
        // CPU time the serving threads spent: against a client's wall time,
        // the share of it the sink was busy.
        double busySeconds = 0;
    };

    // With a record file, each recipient of a message taken is appended to
    // it as a line once the message's data has ended.
    explicit SmtpSink(const std::string& record = {});
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    uint16_t port() const { return port_; }
    Counts counts() const;
    void reset();

private:
    void serve(int fd);

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;
    std::atomic<long> connections_{0}, transactions_{0}, recipients_{0};
    std::atomic<long long> busyNanoseconds_{0};
    std::FILE* record_ = nullptr;
    std::mutex mutex_, recordMutex_;
    std::vector<std::thread> served_;
};

class DelayRelay {
public:
    DelayRelay(uint16_t target, std::chrono::microseconds oneWay);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    uint16_t port() const { return port_; }

private:
    struct Pipe;
    void relay(int client);

    uint16_t target_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Pipe>> pipes_;
};

// The seconds a client that writes the whole session at once, reading the
// replies beside it, takes until the sink's "221 bye": the sink's ceiling.
double SinkCeiling(uint16_t port, const std::string& session);

// Connects to the port on 127.0.0.1; -1 when it cannot.
int ConnectLoopback(uint16_t port);
// Writes every byte; false when the connection failed.
bool WriteAll(int fd, const char* data, size_t size);

}  // namespace kestrom::bench
