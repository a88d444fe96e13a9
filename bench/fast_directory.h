#pragma once

// A directory on loopback that serves the crowd of the test suite's slapd
// (uid=cN,ou=crowd,dc=kestrom,dc=test, mail cN@crowd.example) as fast as
// the socket takes bytes: each page is encoded at once and written in large
// chunks from a thread of its own, so that a reader of it measures itself
// and not the server. It answers binds, paged searches and unbinds; any
// search, whatever its base or filter, gets the crowd.

#include <QtGlobal>
#include <atomic>
#include <string>
#include <thread>

namespace kestrom::bench {

class FastDirectory {
public:
    explicit FastDirectory(long entries);
    ~FastDirectory();
    FastDirectory(const FastDirectory&) = delete;
    FastDirectory& operator=(const FastDirectory&) = delete;

    bool isRunning() const { return listener_ >= 0; }
    quint16 port() const { return port_; }

private:
    void serve();
    // Answers the connection's requests until it closes.
    void converse(int fd);
    // The answer to one message: false when the connection should close.
    bool answer(int fd, const std::string& message);
    bool search(int fd, int id, const std::string& message);

    const long entries_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kestrom::bench
