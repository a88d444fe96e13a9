#pragma once

#include <cstdio>

#include "platform/ui.h"

namespace kestrom::bench {

// Answers every box with its default and shows no window; a box's text goes
// to the standard error, since a benchmark should meet none.
class QuietUi final : public Ui {
public:
    Answer messageBox(const QString& text, const QString&, Icon, Buttons, Answer answer) override {
        std::fprintf(stderr, "box: %s\n", text.toLocal8Bit().constData());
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
};

}  // namespace kestrom::bench
