#pragma once

// Error numbers of the protocol clients' own, beside the shared ones of
// platform/error_catalogue.h. Each failure carries its own text.
namespace kestrom::net {

// A server's line or reply is longer than the client takes.
inline constexpr int kReplyTooLong = 20040;
// A server sent more than its request can bring: more lines than the
// articles asked for, a group list or a message beyond its limit.
inline constexpr int kTooMuchData = 20041;
// A login is set for a mail server that offers none the client can use.
inline constexpr int kNoLoginOffered = 20042;

}  // namespace kestrom::net
