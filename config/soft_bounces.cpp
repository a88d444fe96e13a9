/*
 * Reads and stores the soft bounce rule in the bounce section. Both directions pass each number
 * through InRange, with defaults taken from a default-built SoftBounceRule.
 */
#include "config/soft_bounces.h"

#include "config/store_calls.h"
#include "config/value_names.h"
#include "platform/text.h"

namespace kestrom::config {

namespace {

// A bad value is replaced, not clamped: 250 bounces become the default 3, not 100.
int InRange(int value, int low, int high, int otherwise) {
    return value >= low && value <= high ? value : otherwise;
}

int Read(const ConfigStore& store, const QString& name, int low, int high, int otherwise) {
    bool ok = false;
    const int value = Trim(TextOrEmpty(store, kBounceSection, name, kValueBuffer)).toInt(&ok);
    // toInt needs the whole text to be a number, so "5x" gives the default just as an empty text
    // does.
    return ok ? InRange(value, low, high, otherwise) : otherwise;
}

}  // namespace

SoftBounceRule GetSoftBounceRule(const ConfigStore& store) {
    const SoftBounceRule d;
    return {Read(store, kSoftBounces, 1, 100, d.bounces),
            Read(store, kSoftBounceDays, 1, 3650, d.days)};
}

int PutSoftBounceRule(ConfigStore& store, const SoftBounceRule& rule) {
    const SoftBounceRule d;
    return StatusOfRun([&] {
        const auto create = ConfigStore::Section::CreateIfMissing;
        // The limits repeat those of GetSoftBounceRule, so change both together.
        store.writeValue(kBounceSection, kSoftBounces,
                         QString::number(InRange(rule.bounces, 1, 100, d.bounces)), create);
        store.writeValue(kBounceSection, kSoftBounceDays,
                         QString::number(InRange(rule.days, 1, 3650, d.days)), create);
    });
}

}  // namespace kestrom::config
