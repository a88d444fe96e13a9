#pragma once

#include "platform/ui.h"

namespace kestrom::bench {

// Answers every box with its default and counts it; shows no window.
class QuietUi final : public Ui {
public:
    Answer messageBox(const QString&, const QString&, Icon, Buttons, Answer answer) override {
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

    int boxes = 0;
};

}  // namespace kestrom::bench
