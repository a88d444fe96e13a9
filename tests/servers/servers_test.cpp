// The test servers' own ground: what every protocol test relies on.
#include <gtest/gtest.h>

#include <QTcpSocket>

#include "tests/servers/scripted_peer.h"
#include "tests/servers/server_process.h"

namespace kestrom::test::servers {
namespace {

// Waits up to 5 seconds for each new piece of data. On a timeout or a close it returns what has
// arrived, perhaps nothing, so the caller's comparison fails instead of the test hanging.
QByteArray ReadLine(QTcpSocket& socket) {
    while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
    }
    return socket.readLine();
}

// A blocking client on the test's own thread is served, every line it sends
// is recorded, and a dropped connection reaches the client as a close.
TEST(ScriptedPeerTest, AnswersFromItsScriptAndRecordsWhatCame) {
    ScriptedPeer peer([](PeerConnection& c, int number) {
        c.send("200 hello " + QByteArray::number(number) + "\r\n");
        if (c.readLine() == "QUIT") {
            c.send("205 bye\r\n");
            return;
        }
        c.drop();
    });
    ASSERT_NE(peer.port(), 0);
    // The two commands take the script's two ways out: QUIT is answered and the script returns,
    // LIST gets no answer and is dropped.
    for (const QByteArray& command : {QByteArray("QUIT"), QByteArray("LIST")}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, peer.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        EXPECT_TRUE(ReadLine(socket).startsWith("200 hello"));
        socket.write(command + "\r\n");
        if (command == "QUIT") {
            EXPECT_EQ(ReadLine(socket), "205 bye\r\n");
        } else {
            // The close may have been processed already, and waitForDisconnected() returns false
            // on an unconnected socket, so the state is looked at first.
            EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState ||
                        socket.waitForDisconnected(5000));
        }
    }
    EXPECT_EQ(peer.received(), (QByteArrayList{"QUIT", "LIST"}));
    EXPECT_EQ(peer.connections(), 2);
}

TEST(ServerProcessTest, StartsWaitsForItsPortAndStops) {
    ServerFolder folder;
    ASSERT_TRUE(folder.isValid());
    const quint16 port = FreePort();
    ServerProcess server;
    ASSERT_TRUE(
        server.start(kDebianPython,
                     {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
                      QStringLiteral("127.0.0.1"), QString::number(port)},
                     QProcessEnvironment::systemEnvironment(), folder.path()));
    ASSERT_TRUE(WaitForPort(port)) << server.output().toStdString();
    // Taken before stop(), after which pid() gives 0; IsRunning(0) is false whatever became of the
    // server.
    const qint64 pid = server.pid();
    EXPECT_TRUE(IsRunning(pid));
    server.stop();
    EXPECT_FALSE(IsRunning(pid));
    // The process being gone is not enough: the port must also refuse connections.
    EXPECT_TRUE(WaitForPortFree(port));
}

}  // namespace
}  // namespace kestrom::test::servers
