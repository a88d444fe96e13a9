#pragma once

#include <functional>

namespace kestrom::shell {

// Windows of later work that a command opens; a command whose window is not
// there stays disabled.
struct AvailableWindows {
    bool send = false;
    bool newMailList = false;
    bool listProperties = false;
    bool importWizard = false;
    bool exportWizard = false;
    bool attachments = false;
    bool importRemoves = false;
    bool importBounces = false;
    bool processRemoves = false;
    std::function<void()> showOptions;  // the Options dialog
};

}  // namespace kestrom::shell
