#pragma once

// The scripted news reader of scripted_reader.h on the in-process stream.

#include "tests/servers/scripted_reader.h"
#include "tests/servers/scripted_stream.h"

namespace kestrom::test::servers {

// Answers from the table, "500 What?" to other commands and "205" to QUIT;
// a reply that drops closes the connection after its bytes.
ScriptedServer::Script NewsScript(NewsReplies replies, QByteArray greeting = "200 ready\r\n");

// The commands the server received, without those of the connect and QUIT.
QByteArrayList NewsRequests(const ScriptedServer& server);

}  // namespace kestrom::test::servers
