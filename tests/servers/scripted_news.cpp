/*
 * Turns a reply table into a script for the in-process stream, which calls it with a null command
 * for a new connection and then with each command line.
 */
#include "tests/servers/scripted_news.h"

#include <map>
#include <memory>

namespace kestrom::test::servers {

ScriptedServer::Script NewsScript(NewsReplies table, QByteArray greeting) {
    // The lambda keeps its own copy of the table, so the reply pointers stay valid.
    const NewsReplies replies = WithCapabilities(std::move(table));
    // Which replies each connection was given.
    auto given = std::make_shared<std::map<int, std::vector<bool>>>();
    return [replies, greeting, given](ScriptedStream& s, const QByteArray& command) {
        if (command.isNull()) {
            if (!greeting.isEmpty()) s.reply(greeting);
            return;
        }
        // A connection seen for the first time gets an empty list here, so it starts the table
        // from the top.
        const NewsReply* reply = NextNewsReply(replies, (*given)[s.connection()], command);
        // The table is asked before the QUIT default and can therefore override it.
        if (reply) {
            s.reply(reply->bytes);
            if (reply->drop) s.drop();
        } else if (command == "QUIT") {
            s.reply("205 bye\r\n");
            s.drop();
        } else {
            s.reply("500 What?\r\n");
        }
    };
}

QByteArrayList NewsRequests(const ScriptedServer& server) {
    QByteArrayList requests;
    for (const QByteArray& line : server.received()) {
        if (line != "CAPABILITIES" && line != "MODE READER" && line != "QUIT") requests << line;
    }
    return requests;
}

}  // namespace kestrom::test::servers
