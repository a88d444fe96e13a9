#pragma once

// The Ui port for benchmarks: every box answered with its default, no window
// shown; a box's text goes to the standard error, since a benchmark should
// meet none, and the last one is kept and every one counted.

#include <QString>
#include <cstdio>

#include "platform/help_viewer.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace kestrom::bench {

class QuietUi final : public Ui {
public:
    Answer messageBox(const QString& text, const QString&, Icon, Buttons, Answer answer) override {
        std::fprintf(stderr, "box: %s\n", text.toLocal8Bit().constData());
        last = text;
        ++boxes;
        return answer;
    }
    void beep() override {}
    void setPointer(QWidget*, Pointer) override {}
    int showModal(QDialog&) override { return 0; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString last;
    int boxes = 0;
};

// Help and the desktop's shell that show nothing.
class NoHelp final : public HelpViewer {
public:
    bool showContents() override { return false; }
    bool showTopic(int) override { return false; }
    bool showSection(const QString&) override { return false; }
};

class NoShell final : public Shell {
public:
    bool open(const QString&) override { return false; }
};

}  // namespace kestrom::bench
