#pragma once

#include "config/config_store.h"
#include "platform/ui.h"

namespace kestrom::config {

// Run once at start, before anything reads the settings: creates the
// installed sections, repairing a damaged file, and tells the user once,
// in a box, what was found: damaged settings and where their copy is.
void CheckSettingsAtStart(ConfigStore& store, Ui& ui);

}  // namespace kestrom::config
