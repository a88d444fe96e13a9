#pragma once

// A scripted news reader server for the fault tests: it greets, then answers
// each command from a table.

#include <QByteArray>
#include <QByteArrayList>
#include <utility>
#include <vector>

#include "tests/servers/scripted_peer.h"

namespace kestrom::test::servers {

struct NewsReply {
    QByteArray bytes;
    bool drop = false;  // the connection drops after the bytes
};
// Replies by command as the client sends it; a command listed twice gets its
// replies in turn, and the last one again after that.
using NewsReplies = std::vector<std::pair<QByteArray, NewsReply>>;

// What CAPABILITIES gets unless the table says otherwise.
inline const QByteArray kReaderCapabilities =
    "101 Capability list:\r\nVERSION 2\r\nREADER\r\nOVER\r\nHDR\r\n.\r\n";

// The table with the default CAPABILITIES reply added when it has none.
NewsReplies WithCapabilities(NewsReplies replies);
// The reply to the command: the first one not yet used, else the last one
// for it; null when the table has none.
const NewsReply* NextNewsReply(const NewsReplies& replies, std::vector<bool>& used,
                               const QByteArray& command);

// Answers from the table, "500 What?" to other commands and "205" to QUIT,
// until the client goes or a reply drops the connection.
ScriptedPeer::Script NewsReader(NewsReplies replies, QByteArray greeting = "200 ready\r\n");

// The commands the peer received, without those of the connect and QUIT.
QByteArrayList NewsRequests(const ScriptedPeer& peer);

}  // namespace kestrom::test::servers
