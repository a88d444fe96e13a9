#pragma once

// The outgoing-mail subsystem's own error numbers. They never reach the
// standard error box: each has a message of its own.
namespace kestrom::mail {

inline constexpr int kNoServer = 999;          // no outgoing server name is set
inline constexpr int kNoSenderAddress = 996;   // the sender's own address is not set
inline constexpr int kBadSenderAddress = 995;  // no mailbox a server takes as a sender
inline constexpr int kNoRemoveRequests = 994;  // remove processing found nothing to do
inline constexpr int kBadBounceAddress = 993;  // the bounce address is no such mailbox
// A broadcast's journal fails its checks: damaged, or written by something
// else; nothing of it is sent.
inline constexpr int kJournalDamaged = 992;
inline constexpr int kNotInJournal = 991;  // the broadcast is no longer in the journal
// 990 is database::kListsBusy.

}  // namespace kestrom::mail
