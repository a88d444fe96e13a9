#pragma once

#include <QObject>
#include <span>

class QPushButton;
class QWidget;

namespace kestrom {

class HelpViewer;

// Where a window's help is: the window's object name, a part of it (a page,
// a frame; empty for the window as a whole) and the section's anchor.
struct HelpSection {
    const char* window;
    const char* part;
    const char* anchor;
};

// The anchor for a widget with the focus: the closest part around it that has
// a section, else the first listed part of its window that shows, else the
// window's own section; empty when its window has none.
QString HelpSectionOf(const QWidget& focus, std::span<const HelpSection> sections);

// F1 anywhere in the program, and a window's Help button, open the section
// of the window or page the user is in. Installed on the application.
class HelpKeys final : public QObject {
public:
    HelpKeys(HelpViewer& help, std::span<const HelpSection> sections, QObject* parent);
    ~HelpKeys() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool showHelpFor(const QWidget& focus);

    HelpViewer& help_;
    std::span<const HelpSection> sections_;
};

// What a Help button does: asks for the help of its window.
void RequestHelp(QWidget& from);

// A window's Help button, "cmdWizHelp", for the left end of its button row.
QPushButton* MakeHelpButton(QWidget& window);

}  // namespace kestrom
