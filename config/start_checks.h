#pragma once

#include "config/config_store.h"
#include "platform/ui.h"

namespace kestrom::config {

// Run once at start, before anything reads the settings: creates the
// installed sections, repairing a damaged file, and tells the user, in a
// box each, what was found: damaged settings and where their copy is;
// stored passwords that the key file does not open (told once for each
// stored value; the values are kept for the right key).
void CheckSettingsAtStart(ConfigStore& store, Ui& ui);

}  // namespace kestrom::config
