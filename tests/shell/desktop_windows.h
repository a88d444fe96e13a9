#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {

// What the windows are opened over.
struct WindowParts {
    AppState& state;
    kestrom::test::FakePorts& fakes;
    frmMain& main;
};

// A window of the program, opened over the main window of the fixture as its
// command would open it; its F1 section as it opens.
struct DesktopWindow {
    const char* name;
    const char* section;
    std::function<std::unique_ptr<QWidget>(const WindowParts&)> open;
};

// The main window's fixture with the parts the table's windows need.
class DesktopTest : public MainWindowTest {
protected:
    WindowParts parts() { return {*state_, fakes_, *main_}; }
};

const std::vector<DesktopWindow>& DesktopWindows();
const DesktopWindow& DesktopWindowNamed(std::string_view name);

// Shows the window over the main window and makes it the active one.
void ShowActive(QWidget& window);

}  // namespace kestrom::shell::test
