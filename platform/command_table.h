#pragma once

#include <array>
#include <cstddef>

namespace kestrom {

// The commands of an indexed control array or menu, by index, so that a new
// item changes one line. A null entry (a menu's separator) runs nothing.
template <class Window, std::size_t N>
using CommandTable = std::array<void (Window::*)(), N>;

template <class Window, std::size_t N>
void RunCommand(Window& window, const CommandTable<Window, N>& commands, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) return;
    if (const auto command = commands[static_cast<std::size_t>(index)]) (window.*command)();
}

}  // namespace kestrom
