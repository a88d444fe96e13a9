#pragma once

#include <QString>

#include "config/config_store.h"

// How many recipients the outgoing server takes: per minute, per hour and
// per day (0: no limit), and per transaction. Relays block an account that
// goes past their limits, so a broadcast keeps to them.
namespace kestrom::config {

inline constexpr int kMaxPerTransaction = 100;

struct SendLimits {
    int perMinute = 0;
    int perHour = 0;
    int perDay = 0;
    int perTransaction = kMaxPerTransaction;  // 1 to 100

    bool any() const { return perMinute > 0 || perHour > 0 || perDay > 0; }
    bool operator==(const SendLimits&) const = default;
};

// From the SMTP section; a value missing or unreadable is no limit, and the
// transaction's size is kept to 1 to 100 (100 when unset). Never fails.
SendLimits GetSendLimits(const ConfigStore& store);
// 0 or the error number; values out of range are stored as the reader
// would take them.
int PutSendLimits(ConfigStore& store, const SendLimits& limits);

}  // namespace kestrom::config
