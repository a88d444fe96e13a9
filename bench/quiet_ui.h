#pragma once

// The Ui port for benchmarks: every box answered with its default, no
// window shown; the last box's text kept.

#include <QString>

#include "platform/ui.h"

namespace kestrom::bench {

class QuietUi final : public Ui {
public:
    Answer messageBox(const QString& text, const QString&, Icon, Buttons, Answer answer) override {
        last = text;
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
};

}  // namespace kestrom::bench
