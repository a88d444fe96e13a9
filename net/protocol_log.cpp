/*
 * Masks secrets in protocol lines and reads reply codes; received() sets the flag that the next
 * sent() uses up, so both must see the lines in the order of the conversation.
 */
#include "net/protocol_log.h"

namespace kestrom::net {

namespace {
const QString kMask = QStringLiteral("****");
}

QString ProtocolMasker::sent(const QString& line) {
    if (challenged_) {
        challenged_ = false;
        return kMask;
    }
    const QString upper = line.left(5).toUpper();
    if (upper == u"PASS ") return line.left(5) + kMask;
    if (upper == u"AUTH ") {
        // The mechanism stays readable; whatever follows it is secret.
        const qsizetype space = line.indexOf(u' ', 5);
        // "AUTH LOGIN" stays whole, "AUTH PLAIN abc" becomes "AUTH PLAIN ****".
        return space < 0 ? line : line.left(space + 1) + kMask;
    }
    return line;
}

void ProtocolMasker::received(const QString& line) {
    challenged_ = line.startsWith(u"334") || line.startsWith(u"+ ") || line == u"+";
}

int ReplyCode(const QString& line) {
    if (line.size() < 3) return 0;
    for (int i = 0; i < 3; ++i) {
        if (!line[i].isDigit()) return 0;
    }
    // "250" and "250-SIZE" pass; "2500" is no reply code.
    if (line.size() > 3 && line[3] != u' ' && line[3] != u'-') return 0;
    return line.left(3).toInt();
}

bool IsFinalReplyLine(const QString& line) { return line.size() <= 3 || line[3] != u'-'; }

}  // namespace kestrom::net
