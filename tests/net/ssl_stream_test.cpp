// The byte stream of the program over a real loopback socket: what the
// clients rely on when a server closes, says nothing, or cannot be reached.
#include "net/ssl_stream.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <optional>

#include "tests/servers/scripted_peer.h"
#include "tests/servers/server_process.h"
#include "tests/support/event_loop.h"

namespace kestrom::net {
namespace {

using namespace std::chrono_literals;
using kestrom::test::WaitUntil;
using kestrom::test::servers::PeerConnection;
using kestrom::test::servers::ScriptedPeer;

// A stream with what it signalled.
struct Watched {
    // Each signal sets its own field, so a test can wait on one and check afterwards that another
    // did not come. Incoming bytes are added up in read, as one message may arrive in several
    // pieces.
    Watched() {
        QObject::connect(&stream, &ByteStream::connected, [this] { connected = true; });
        QObject::connect(&stream, &ByteStream::readyRead, [this] { read += stream.read(1 << 20); });
        QObject::connect(&stream, &ByteStream::closed, [this] { closed = true; });
        QObject::connect(&stream, &ByteStream::silent, [this] { silent = true; });
        QObject::connect(&stream, &ByteStream::failed,
                         [this](StreamFailure f, const QString&) { failure = f; });
    }
    SslStream stream;
    bool connected = false, closed = false, silent = false;
    // Empty as long as failed has not been signalled.
    std::optional<StreamFailure> failure;
    QByteArray read;
};

// What the server sent right before it closed is still read after closed.
TEST(SslStreamTest, WhatCameBeforeTheCloseStaysReadable) {
    // 11 bytes of greeting and 102400 of filler, 102411 in all, sent and dropped at once so that
    // data may still be under way when the close arrives.
    const QByteArray sent = "220 hello\r\n" + QByteArray(100 * 1024, 'x');
    ScriptedPeer peer([&](PeerConnection& c, int) {
        c.send(sent);
        c.drop();
    });
    Watched w;
    w.stream.open({QStringLiteral("127.0.0.1"), peer.port(), false, {}});
    ASSERT_TRUE(WaitUntil([&] { return w.closed; }));
    // Takes what the readyRead handler had not yet fetched. The sum of both has to be the full
    // length, however the bytes were divided.
    w.read += w.stream.read(1 << 30);
    EXPECT_TRUE(w.connected);
    EXPECT_EQ(w.read.size(), sent.size());
    EXPECT_FALSE(w.stream.isOpen());
    // A close by the server is an ordinary end and must not be signalled as a failure.
    EXPECT_FALSE(w.failure);
}

TEST(SslStreamTest, SilenceIsToldOnceItsTimeIsOut) {
    // The peer accepts and waits for a line without sending anything, which is the silence to be
    // noticed.
    ScriptedPeer peer([](PeerConnection& c, int) { c.readLine(3000); });
    Watched w;
    w.stream.open({QStringLiteral("127.0.0.1"), peer.port(), false, {}});
    // The watch is set before the connection is up, and the connected signal must still have come
    // by the time silence is told.
    w.stream.watchSilence(20ms);
    ASSERT_TRUE(WaitUntil([&] { return w.silent; }, 3000));
    EXPECT_TRUE(w.connected);
    // The line ends the peer's wait, so it need not sit out its full time.
    w.stream.write("bye\r\n");
    w.stream.close();
}

TEST(SslStreamTest, ServersThatCannotBeReachedOrTrustedFailWithTheirKind) {
    QTemporaryFile noCertificate;
    ASSERT_TRUE(noCertificate.open());
    noCertificate.write("not a certificate\n");
    noCertificate.flush();
    // In the last case nothing listens on the port either, yet the trust file is the failure
    // expected. It must therefore be reported ahead of any refused connection.
    const struct {
        const char* name;
        StreamTarget target;
        StreamFailure failure;
    } cases[] = {
        {"nothing listens",
         {QStringLiteral("127.0.0.1"), kestrom::test::servers::FreePort(), false, {}},
         StreamFailure::ConnectionRefused},
        {"unknown host",
         {QStringLiteral("no-such-host.invalid"), 25, false, {}},
         StreamFailure::HostNotFound},
        {"a trusted file without a certificate",
         {QStringLiteral("127.0.0.1"), kestrom::test::servers::FreePort(), true,
          noCertificate.fileName()},
         StreamFailure::TrustFileUnusable},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new stream for each case, so that no failure is carried over from the one before.
        Watched w;
        w.stream.open(k.target);
        ASSERT_TRUE(WaitUntil([&] { return w.failure.has_value(); }));
        EXPECT_EQ(*w.failure, k.failure);
        EXPECT_FALSE(w.stream.isOpen());
    }
}

}  // namespace
}  // namespace kestrom::net
