#pragma once

#include <QPlainTextEdit>

namespace kestrom::config {

// A multi-line text box that refuses text beyond its maximum length, whether
// it is typed, pasted, dropped or composed; a paste or drop that does not fit
// is cut to the room left.
class MaxLengthTextEdit : public QPlainTextEdit {
public:
    explicit MaxLengthTextEdit(int maxLength, QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // How many characters may still go in place of the selection.
    qsizetype room() const;

    int maxLength_;
};

}  // namespace kestrom::config
