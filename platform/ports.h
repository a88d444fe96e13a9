#pragma once

#include "platform/clock.h"
#include "platform/help_viewer.h"
#include "platform/pause.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace kestrom {

// The ports handed to whoever needs them; the application owns the real ones,
// a test its fakes.
struct Ports {
    Ui& ui;
    Clock& clock;
    Pause& pause;
    Random& random;
    HelpViewer& help;
    Shell& shell;
};

}  // namespace kestrom
