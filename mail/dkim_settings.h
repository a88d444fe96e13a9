#pragma once

// DKIM signing as the settings ask for it, and the record the Options
// dialog's Check shows.

#include <QStringList>
#include <memory>

#include "config/config_store.h"
#include "config/options.h"
#include "config/server_settings.h"
#include "mail/dkim_signer.h"

namespace kestrom::mail {

// Some of the signing domain, the selector and the key file are set, not all.
inline constexpr int kDkimIncomplete = 986;

// The signer the values ask for; null when none of them is set. Errors:
// kDkimIncomplete, and those of DkimSigner for the key, domain and selector.
std::shared_ptr<const DkimSigner> MakeDkimSigner(const config::DkimValues& values);
std::shared_ptr<const DkimSigner> GetDkimSigner(const config::ConfigStore& store);

// The record that publishes the key; kDkimIncomplete also when nothing is set.
config::DkimRecord CheckDkimKey(const config::DkimValues& values);

// A TXT record's text in the strings of at most 255 characters DNS holds.
QStringList TxtStrings(const QString& text);

}  // namespace kestrom::mail
