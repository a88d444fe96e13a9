#pragma once

#include "clock.h"
#include "help_viewer.h"
#include "pause.h"
#include "random.h"
#include "shell.h"
#include "ui.h"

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
