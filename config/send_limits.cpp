/*
 * Reads and writes the outgoing server's recipient limits in the store's SMTP section. Stored text
 * goes through Count, which turns unusable text into 0. Both directions then pass through Clamped,
 * so neither callers nor the store receive a value out of range.
 */
#include "config/send_limits.h"

#include <algorithm>

#include "config/store_calls.h"
#include "platform/text.h"

namespace kestrom::config {

namespace {

const QString kPerMinute = QStringLiteral("RcptPerMinute");
const QString kPerHour = QStringLiteral("RcptPerHour");
const QString kPerDay = QStringLiteral("RcptPerDay");
const QString kPerTransaction = QStringLiteral("RcptPerTransaction");

// A day's limit may pass the 16-bit numbers of the other settings: up to
// nine digits after the blanks; anything else is 0.
int Count(const QString& text) {
    const QString t = Trim(text);
    qsizetype digits = 0;
    while (digits < t.size() && t[digits] >= u'0' && t[digits] <= u'9') ++digits;
    // Nine digits reach at most 999999999, which fits a 32-bit int; ten might not. Text after the
    // digits is ignored: "250x" gives 250, while "-5" starts with no digit and gives 0.
    if (digits == 0 || digits > 9) return 0;
    return t.left(digits).toInt();
}

int Read(const ConfigStore& store, const QString& name) {
    return Count(TextOrEmpty(store, kSmtpSection, name, kValueBuffer));
}

SendLimits Clamped(SendLimits l) {
    l.perMinute = std::max(0, l.perMinute);
    l.perHour = std::max(0, l.perHour);
    l.perDay = std::max(0, l.perDay);
    // Zero becomes the maximum here, so an unusable entry yields kMaxPerTransaction, while the
    // other three limits keep their 0.
    l.perTransaction =
        l.perTransaction <= 0 ? kMaxPerTransaction : std::min(l.perTransaction, kMaxPerTransaction);
    return l;
}

}  // namespace

SendLimits GetSendLimits(const ConfigStore& store) {
    SendLimits l;
    l.perMinute = Read(store, kPerMinute);
    l.perHour = Read(store, kPerHour);
    l.perDay = Read(store, kPerDay);
    l.perTransaction = Read(store, kPerTransaction);
    return Clamped(l);
}

int PutSendLimits(ConfigStore& store, const SendLimits& limits) {
    const SendLimits l = Clamped(limits);
    // A write that throws skips those after it.
    return StatusOfRun([&] {
        const auto rule = ConfigStore::Section::CreateIfMissing;
        store.writeValue(kSmtpSection, kPerMinute, QString::number(l.perMinute), rule);
        store.writeValue(kSmtpSection, kPerHour, QString::number(l.perHour), rule);
        store.writeValue(kSmtpSection, kPerDay, QString::number(l.perDay), rule);
        store.writeValue(kSmtpSection, kPerTransaction, QString::number(l.perTransaction), rule);
    });
}

}  // namespace kestrom::config
