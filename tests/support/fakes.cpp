/*
 * Stands in for the program's ports during tests: requests are logged for the test to check, and
 * replies come from queues that the test fills beforehand. Each FakeUi action passes through
 * record(), so events holds boxes, beeps, pointers, modal windows and file dialogs in one
 * sequence. The queues are used up from the front, so they must be filled in the order the program
 * will ask.
 */
#include "tests/support/fakes.h"

#include <algorithm>

namespace kestrom::test {

void FakeUi::record(const UiEvent& e) {
    // Stored before the callback runs, so onEvent already finds the event at the back of events.
    events.push_back(e);
    if (onEvent) onEvent(e);
}

Answer FakeUi::messageBox(const QString& text, const QString& title, Icon icon, Buttons buttons,
                          Answer defaultButton) {
    // The answer is taken before recording because the event carries it; one queued from within
    // onEvent serves the next box.
    Answer answer = defaultButton;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    UiEvent e{UiEvent::Kind::Box, text, title, icon, buttons, answer, {}, Pointer::Default};
    record(e);
    return answer;
}

void FakeUi::beep() { record(UiEvent{UiEvent::Kind::Beep, {}, {}}); }

void FakeUi::setPointer(QWidget* window, Pointer pointer) {
    UiEvent e{UiEvent::Kind::Pointer, {}, {}};
    e.window = window;
    e.pointer = pointer;
    record(e);
}

int FakeUi::showModal(QDialog& dialog) {
    UiEvent e{UiEvent::Kind::Modal, {}, {}};
    e.window = &dialog;
    // Recorded before modals is looked at, so onEvent can still queue the handler for this very
    // window.
    record(e);
    if (modals.empty()) return 0;  // QDialog::Rejected
    // Taken off the queue before it runs: a handler may open another modal window, which must get
    // the next callback.
    auto handler = std::move(modals.front());
    modals.pop_front();
    return handler(dialog);
}

QString FakeUi::fileDialog(UiEvent::Kind kind, const QString& title, const QString& folder,
                           const QString& filter) {
    UiEvent e{kind, title, {}};
    e.folder = folder;
    e.filter = filter;
    record(e);
    // With no name left the result is a null string, as when a user cancels the dialog.
    if (fileNames.empty()) return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QString FakeUi::openFileName(QWidget*, const QString& title, const QString& folder,
                             const QString& filter) {
    return fileDialog(UiEvent::Kind::OpenFile, title, folder, filter);
}

QString FakeUi::saveFileName(QWidget*, const QString& title, const QString& folder,
                             const QString& filter) {
    return fileDialog(UiEvent::Kind::SaveFile, title, folder, filter);
}

std::vector<UiEvent> FakeUi::boxes() const {
    std::vector<UiEvent> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [](const UiEvent& e) { return e.kind == UiEvent::Kind::Box; });
    return out;
}

int FakeUi::beeps() const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const UiEvent& e) {
        return e.kind == UiEvent::Kind::Beep;
    }));
}

Pointer FakeUi::lastPointer(const void* window) const {
    // Searched from the newest event back; after clear() an earlier pointer is forgotten and reads
    // as Default.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->kind == UiEvent::Kind::Pointer && it->window == window) return it->pointer;
    }
    return Pointer::Default;
}

double FakeRandom::next() {
    if (values.empty()) return 0.5;
    double v = values.front();
    values.pop_front();
    return v;
}

bool FakeHelpViewer::showContents() {
    shown.push_back(0);
    return succeed;
}

bool FakeHelpViewer::showTopic(int topic) {
    shown.push_back(topic);
    return succeed;
}

bool FakeHelpViewer::showSection(const QString& anchor) {
    sections.push_back(anchor);
    return succeed;
}

bool FakeShell::open(const QString& target) {
    opened.push_back(target);
    return succeed;
}

}  // namespace kestrom::test
