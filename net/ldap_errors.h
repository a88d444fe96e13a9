#pragma once

#include "platform/error_catalogue.h"

// The errors of a directory search. The directory's own result codes keep
// their numbers where they have a name here; the connection's failures
// share the other network clients' numbers.
namespace kestrom::net::ldap {

inline constexpr int kTimeLimit = 3;  // what came before is kept
inline constexpr int kSizeLimit = 4;  // what came before is kept
inline constexpr int kReferral = 10;  // the base lives on another server; never followed
inline constexpr int kNoSuchBase = 32;
inline constexpr int kWrongBind = 49;
inline constexpr int kFilterRefused = 87;

inline constexpr int kUnknownHost = err::HostNotFound;
inline constexpr int kRefused = err::ConnectionRefused;
inline constexpr int kUnreachable = err::HostUnreachable;
inline constexpr int kNoAnswer = err::NoAnswer;  // silent for longer than the request allows
inline constexpr int kConnectionLost = err::ConnectionReset;
inline constexpr int kNoStartTls = err::StartTlsRefused;
inline constexpr int kUntrusted = err::CertificateRejected;
inline constexpr int kTlsFailed = err::TlsFailed;
inline constexpr int kCancelled = err::Cancelled;

inline constexpr int kDirectoryFailed = 20050;  // any other result; the text gives its code
inline constexpr int kBadRequest = 20051;       // refused before anything was sent
inline constexpr int kReplyTooLarge = 20052;    // a message beyond the client's bound

}  // namespace kestrom::net::ldap
