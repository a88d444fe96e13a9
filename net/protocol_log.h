#pragma once

#include <QString>

namespace kestrom::net {

// Masks what a protocol line must never show: the password of PASS, the
// data of AUTH and the answers given to a server's 334/"+ " challenges.
class ProtocolMasker {
public:
    // A line the client sent.
    QString sent(const QString& line);
    // A line the server sent; a challenge makes the next sent line secret.
    void received(const QString& line);

private:
    bool challenged_ = false;
};

// The reply code of a server line ("250 OK" gives 250); 0 when it has none.
int ReplyCode(const QString& line);
// True for the last line of a reply ("250 OK", not "250-SIZE").
bool IsFinalReplyLine(const QString& line);

}  // namespace kestrom::net
