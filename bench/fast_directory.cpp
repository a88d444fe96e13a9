/*
 * Serves a made-up crowd over just enough LDAP for a paged search, to one client at a time. The
 * constructor opens a loopback port and starts a thread in serve, which hands each accepted
 * connection to converse; that gathers bytes, cuts whole messages out with Next and passes them to
 * answer, which replies to a bind or goes on to search. Replies are nested tag-length-value
 * strings built from the inside out, since each length stands before its body. No paging state is
 * kept between requests: the cookie carries the index of the next entry. Once the thread runs,
 * stop_ is the one member that changes.
 */
#include "bench/fast_directory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace kestrom::bench {

namespace {

constexpr std::string_view kPagedResults = "1.2.840.113556.1.4.319";
// A threshold rather than a cap: search sends once the buffer has reached it, so a write can be
// longer by part of an entry.
constexpr size_t kWriteChunk = 256 * 1024;
constexpr size_t kMaxRequest = 64 * 1024;

// BER length, highest byte first. Below 128 it is one byte; above, a byte with the top bit set
// counts the length bytes that follow. 300 is gathered as 2c 01 and written as 82 01 2c.
void Length(std::string& out, size_t n) {
    if (n < 0x80) {
        out += static_cast<char>(n);
        return;
    }
    char bytes[sizeof n];
    int count = 0;
    for (; n > 0; n >>= 8) bytes[count++] = static_cast<char>(n & 0xff);
    out += static_cast<char>(0x80 | count);
    while (count > 0) out += bytes[--count];
}

std::string Tlv(unsigned char tag, std::string_view body) {
    std::string out(1, static_cast<char>(tag));
    Length(out, body.size());
    out += body;
    return out;
}

// Takes values from zero up. The loop runs at least once, so zero still gets a byte, and a leading
// zero byte keeps a set top bit from reading as a minus sign: 200 becomes 00 c8.
std::string Integer(unsigned char tag, long value) {
    std::string bytes;
    do {
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xff));
        value >>= 8;
    } while (value > 0);
    if (static_cast<unsigned char>(bytes[0]) & 0x80) bytes.insert(bytes.begin(), '\0');
    return Tlv(tag, bytes);
}

std::string Message(int id, const std::string& op, const std::string& controls = {}) {
    return Tlv(0x30, Integer(0x02, id) + op + controls);
}

// A result with an empty matched name and message.
std::string Result(unsigned char tag, int code) {
    return Tlv(tag, Integer(0x0a, code) + Tlv(0x04, {}) + Tlv(0x04, {}));
}

std::string Entry(int id, long n) {
    char digits[24];
    const std::string_view number(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    std::string dn = "uid=c";
    dn += number;
    dn += ",ou=crowd,dc=kestrom,dc=test";
    std::string mail = "c";
    mail += number;
    mail += "@crowd.example";
    const std::string attribute = Tlv(0x30, Tlv(0x04, "mail") + Tlv(0x31, Tlv(0x04, mail)));
    return Message(id, Tlv(0x64, Tlv(0x04, dn) + Tlv(0x30, attribute)));
}

struct Element {
    unsigned char tag = 0;
    std::string_view body;
};

// The next element of the bytes, which it leaves behind; false when they
// hold no whole element.
bool Next(std::string_view& bytes, Element& element) {
    if (bytes.size() < 2) return false;
    element.tag = static_cast<unsigned char>(bytes[0]);
    size_t length = static_cast<unsigned char>(bytes[1]);
    size_t header = 2;
    if (length & 0x80) {
        const size_t count = length & 0x7f;
        // A length of more than four bytes gets the same false as a message that is still
        // incomplete; bytes stays untouched in both cases.
        if (count > 4 || bytes.size() < 2 + count) return false;
        length = 0;
        for (size_t i = 0; i < count; ++i) {
            length = (length << 8) | static_cast<unsigned char>(bytes[2 + i]);
        }
        header += count;
    }
    // Subtracting cannot wrap, because the checks above have shown that the header is there.
    if (bytes.size() - header < length) return false;
    element.body = bytes.substr(header, length);
    bytes.remove_prefix(header + length);
    return true;
}

long IntegerOf(std::string_view body) {
    long value = 0;
    for (char c : body) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

struct Paging {
    long size = 0;  // 0: no paging asked for
    long from = 0;
};

// Walks the fields after the control's name by tag, since an optional criticality flag may stand
// before the value. An empty cookie, as on a first page, leaves from at 0.
Paging PagingOf(std::string_view controls) {
    Paging paging;
    Element control;
    while (Next(controls, control)) {
        std::string_view fields = control.body;
        Element oid, field;
        if (!Next(fields, oid) || oid.body != kPagedResults) continue;
        while (Next(fields, field)) {
            if (field.tag != 0x04) continue;
            std::string_view value = field.body;
            Element sequence, size, cookie;
            if (!Next(value, sequence)) break;
            std::string_view inner = sequence.body;
            if (Next(inner, size) && Next(inner, cookie)) {
                paging.size = IntegerOf(size.body);
                std::from_chars(cookie.body.data(), cookie.body.data() + cookie.body.size(),
                                paging.from);
            }
        }
    }
    return paging;
}

bool SendAll(int fd, std::string& out) {
    size_t sent = 0;
    while (sent < out.size()) {
        // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // has hung up into an error instead of a signal that would end the process.
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    out.clear();
    return true;
}

}  // namespace

FastDirectory::FastDirectory(long entries) : entries_(entries) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at 0, so the system picks a free one and getsockname tells which. On
    // failure listener_ stays -1 and no thread starts.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FastDirectory::~FastDirectory() {
    stop_ = true;
    // The thread must have ended before the listener is closed, as serve still polls that
    // descriptor.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void FastDirectory::serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        converse(fd);
        ::close(fd);
    }
}

void FastDirectory::converse(int fd) {
    std::string pending;
    char buffer[16384];
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        pending.append(buffer, static_cast<size_t>(n));
        // rest and the message bodies point into pending, so pending may change only after the
        // loop. With messages of 60 and 30 bytes in 100, rest keeps 10 and the erase drops 90.
        std::string_view rest = pending;
        Element message;
        while (Next(rest, message)) {
            if (!answer(fd, std::string(message.body))) return;
        }
        pending.erase(0, pending.size() - rest.size());
        if (pending.size() > kMaxRequest) return;
    }
}

bool FastDirectory::answer(int fd, const std::string& message) {
    std::string_view fields = message;
    Element id, op;
    if (!Next(fields, id) || !Next(fields, op)) return false;
    const int number = static_cast<int>(IntegerOf(id.body));
    std::string out;
    switch (op.tag) {
        case 0x60:  // bind: any name and password will do
            out = Message(number, Result(0x61, 0));
            return SendAll(fd, out);
        case 0x63:
            return search(fd, number, message);
        case 0x50:  // abandon: a page is answered whole anyway
            return true;
        default:  // unbind, or what this directory does not do
            return false;
    }
}

bool FastDirectory::search(int fd, int id, const std::string& message) {
    std::string_view fields = message;
    Element skipped, controls;
    // Steps over the id and the operation, which answer has already parsed from the same bytes.
    Next(fields, skipped);
    Next(fields, skipped);
    Paging paging;
    if (Next(fields, controls) && controls.tag == 0xa0) paging = PagingOf(controls.body);
    // The cookie comes back from the client, so it is held within the crowd. With 2500 entries, a
    // page of 1000 from 2000 ends at 2500.
    const long from = std::clamp(paging.from, 0L, entries_);
    const long to = paging.size > 0 ? std::min(entries_, from + paging.size) : entries_;
    std::string out;
    for (long n = from; n < to; ++n) {
        out += Entry(id, n);
        if (out.size() >= kWriteChunk && !SendAll(fd, out)) return false;
    }
    std::string control;
    if (paging.size > 0) {
        // An empty cookie tells the client that this was the last page.
        const std::string cookie = to < entries_ ? std::to_string(to) : std::string();
        const std::string value = Tlv(0x30, Integer(0x02, 0) + Tlv(0x04, cookie));
        control = Tlv(0xa0, Tlv(0x30, Tlv(0x04, kPagedResults) + Tlv(0x04, value)));
    }
    out += Message(id, Result(0x65, 0), control);
    return SendAll(fd, out);
}

}  // namespace kestrom::bench
