#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <deque>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/help_viewer.h"
#include "platform/pause.h"
#include "platform/ports.h"
#include "platform/random.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace kestrom::test {

// One thing the program did through the Ui port, in order.
struct UiEvent {
    enum class Kind { Box, Beep, Pointer, Modal, OpenFile, SaveFile };
    Kind kind;
    QString text;   // box text; file dialog title
    QString title;  // box title
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer answer = Answer::Ok;    // what the box answered
    const void* window = nullptr;  // the window of a pointer change or modal; nullptr: the screen
    Pointer pointer = Pointer::Default;
    QString folder = {};  // the folder a file dialog opened in
    QString filter = {};  // its filter
};

// Records every box, beep, pointer change and modal window; answers boxes
// from a script (default button when the script is empty) and hands modal
// windows to scripted callbacks.
class FakeUi final : public Ui {
public:
    Answer messageBox(const QString& text, const QString& title, Icon icon, Buttons buttons,
                      Answer defaultButton) override;
    void beep() override;
    void setPointer(QWidget* window, Pointer pointer) override;
    int showModal(QDialog& dialog) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;

    std::vector<UiEvent> events;
    // Called with each event as it happens, to look at the windows then.
    std::function<void(const UiEvent&)> onEvent;
    std::deque<Answer> answers;
    // Each modal window goes to the next callback, which returns its result
    // code; with none left the window is rejected unseen.
    std::deque<std::function<int(QDialog&)>> modals;
    std::deque<QString> fileNames;

    std::vector<UiEvent> boxes() const;
    int beeps() const;
    // The last pointer set on a window (nullptr for the screen).
    Pointer lastPointer(const void* window) const;
    void clear() { events.clear(); }

private:
    void record(const UiEvent& e);
    QString fileDialog(UiEvent::Kind kind, const QString& title, const QString& folder,
                       const QString& filter);
};

class FakeClock final : public Clock {
public:
    QDate today() const override { return date; }
    QTime timeOfDay() const override { return time; }
    double secondsSinceMidnight() const override { return QTime(0, 0).msecsTo(time) / 1000.0; }

    QDate date{2026, 12, 22};
    QTime time{9, 30};
};

class FakePause final : public Pause {
public:
    void pause(int milliseconds) override { pauses.push_back(milliseconds); }
    std::vector<int> pauses;
};

class FakeRandom final : public Random {
public:
    double next() override;
    std::deque<double> values;  // 0.5 when empty
};

class FakeHelpViewer final : public HelpViewer {
public:
    bool showContents() override;
    bool showTopic(int topic) override;
    bool showSection(const QString& anchor) override;
    std::vector<int> shown;  // 0 for the contents page
    std::vector<QString> sections;
    bool succeed = true;
};

class FakeShell final : public Shell {
public:
    bool open(const QString& target) override;
    std::vector<QString> opened;
    bool succeed = true;
};

// Every fake in one place, with the Ports view over them.
struct FakePorts {
    FakeUi ui;
    FakeClock clock;
    FakePause pause;
    FakeRandom random;
    FakeHelpViewer help;
    FakeShell shell;
    Ports ports() { return Ports{ui, clock, pause, random, help, shell}; }
};

}  // namespace kestrom::test
