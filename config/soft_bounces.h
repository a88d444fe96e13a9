#pragma once

#include "config/config_store.h"

// When soft bounces count as a hard one: that many of one address within
// that many days.
namespace kestrom::config {

struct SoftBounceRule {
    int bounces = 3;  // 1 to 100
    int days = 30;    // 1 to 3650

    bool operator==(const SoftBounceRule&) const = default;
};

// A value missing or out of its range gets its default; never fails.
SoftBounceRule GetSoftBounceRule(const ConfigStore& store);
// 0 or the error number; values out of range are written as their defaults.
int PutSoftBounceRule(ConfigStore& store, const SoftBounceRule& rule);

}  // namespace kestrom::config
