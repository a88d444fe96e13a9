#pragma once

#include <span>

#include "platform/help_keys.h"

namespace kestrom::shell {

// Every window's and page's section of the help file.
std::span<const HelpSection> HelpSections();

}  // namespace kestrom::shell
