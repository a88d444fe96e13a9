#include "net/protocol_log.h"

#include <gtest/gtest.h>

namespace kestrom::net {
namespace {

// What a protocol line shows: secrets of PASS, AUTH and the answers to a
// server's challenges are masked; every other line stays as it was.
TEST(ProtocolMaskerTest, MasksSecretsAndNothingElse) {
    const struct {
        const char* server;  // the line the server sent before, if any
        const char* sent;
        const char* shown;
    } cases[] = {
        {"", "PASS pop-Secret-1", "PASS ****"},
        {"", "pass lower-case", "pass ****"},
        {"", "AUTH PLAIN AHNlbmRlcgBzM2NyZXQ=", "AUTH PLAIN ****"},
        {"", "AUTH LOGIN", "AUTH LOGIN"},
        {"334 VXNlcm5hbWU6", "c2VuZGVy", "****"},
        {"+ ", "AHNlbmRlcgBzM2NyZXQ=", "****"},
        {"250 OK", "RCPT TO:<ann@example.org>", "RCPT TO:<ann@example.org>"},
        {"", "USER remover", "USER remover"},
        {"", "MAIL FROM:<passer@example.org>", "MAIL FROM:<passer@example.org>"},
    };
    for (const auto& c : cases) {
        ProtocolMasker masker;
        if (*c.server) masker.received(QString::fromLatin1(c.server));
        EXPECT_EQ(masker.sent(QString::fromLatin1(c.sent)), QString::fromLatin1(c.shown)) << c.sent;
        // A challenge covers one answer only.
        EXPECT_EQ(masker.sent(QStringLiteral("NOOP")), QStringLiteral("NOOP"));
    }
}

TEST(ReplyCodeTest, ReadsTheCodeAndTheLastLineOfAReply) {
    const struct {
        const char* line;
        int code;
        bool final;
    } cases[] = {
        {"250 OK", 250, true}, {"250-SIZE 1000", 250, false},
        {"554", 554, true},    {"+OK ready", 0, true},
        {"25", 0, true},       {"2500 x", 0, true},
        {"abc def", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyCode(QString::fromLatin1(c.line)), c.code) << c.line;
        EXPECT_EQ(IsFinalReplyLine(QString::fromLatin1(c.line)), c.final) << c.line;
    }
}

}  // namespace
}  // namespace kestrom::net
