/*
 * Holds the rule for choosing replies from a table, and the script that applies it to a socket
 * connection. NextNewsReply() keeps no state itself: the caller owns the list of used entries,
 * which decides how long a sequence of replies lasts.
 */
#include "tests/servers/scripted_reader.h"

#include <algorithm>

namespace kestrom::test::servers {

NewsReplies WithCapabilities(NewsReplies replies) {
    const bool capabilities = std::any_of(replies.begin(), replies.end(),
                                          [](const auto& r) { return r.first == "CAPABILITIES"; });
    if (!capabilities) replies.push_back({"CAPABILITIES", {kReaderCapabilities}});
    return replies;
}

// With two entries A and B for one command, calls give A, B, B. The used list matches the table by
// index, and the result points into the table, which must outlive it.
const NewsReply* NextNewsReply(const NewsReplies& replies, std::vector<bool>& used,
                               const QByteArray& command) {
    used.resize(replies.size());
    const NewsReply* reply = nullptr;
    for (size_t i = 0; i < replies.size(); ++i) {
        if (replies[i].first != command) continue;
        reply = &replies[i].second;
        if (!used[i]) {
            used[i] = true;
            break;
        }
    }
    return reply;
}

ScriptedPeer::Script NewsReader(NewsReplies table, QByteArray greeting) {
    const NewsReplies replies = WithCapabilities(std::move(table));
    return [replies, greeting](PeerConnection& c, int) {
        // Local to the run, so each connection starts the sequences again.
        std::vector<bool> used;
        c.send(greeting);
        for (;;) {
            const QByteArray command = c.readLine(3000);
            // A closed client or three seconds without a full line ends the script, and the peer
            // then closes the connection.
            if (command.isNull()) return;
            const NewsReply* reply = NextNewsReply(replies, used, command);
            if (reply) {
                c.send(reply->bytes);
                if (reply->drop) return c.drop();
            } else if (command == "QUIT") {
                return c.send("205 bye\r\n");
            } else {
                c.send("500 What?\r\n");
            }
        }
    };
}

QByteArrayList NewsRequests(const ScriptedPeer& peer) {
    QByteArrayList requests;
    for (const QByteArray& line : peer.received()) {
        if (line != "CAPABILITIES" && line != "MODE READER" && line != "QUIT") requests << line;
    }
    return requests;
}

}  // namespace kestrom::test::servers
