#pragma once

// The request downloads' own error numbers. They never reach the standard
// error box: each has a message of its own.
namespace kestrom::requests {

inline constexpr int kNoServer = 997;  // no incoming mail server name is set
inline constexpr int kNoUser = 998;    // the mailbox's user name is not set

}  // namespace kestrom::requests
