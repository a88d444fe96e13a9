#include "config/max_length_text_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

namespace kestrom::config {

namespace {

// The first room characters, never ending inside a surrogate pair.
QString Fitting(const QString& text, qsizetype room) {
    qsizetype n = std::min(room, text.size());
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate()) --n;
    return text.left(n);
}

// Whether the key puts its text into the box, as the box itself judges it:
// Ctrl combinations are commands, whatever text they carry.
bool InsertsText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    return c.isPrint() || c == u'\t' || c.category() == QChar::Other_PrivateUse ||
           c.isHighSurrogate();
}

}  // namespace

MaxLengthTextEdit::MaxLengthTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent), maxLength_(maxLength) {}

qsizetype MaxLengthTextEdit::room() const {
    const QTextCursor cursor = textCursor();
    // Each line break is one character of the document, as in toPlainText().
    const qsizetype used =
        document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    return std::max<qsizetype>(0, maxLength_ - used);
}

void MaxLengthTextEdit::keyPressEvent(QKeyEvent* event) {
    qsizetype inserted = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        inserted = 1;
    } else if (InsertsText(*event)) {
        inserted = event->text().size();
    }
    if (inserted > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MaxLengthTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().size() <= room()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitting(event->preeditString(), event->attributes());
    fitting.setCommitString(Fitting(event->commitString(), room()), event->replacementStart(),
                            event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&fitting);
    event->accept();
}

void MaxLengthTextEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) return;
    // The document keeps one character for each line break of any kind.
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QMimeData fitting;
    fitting.setText(Fitting(text, room()));
    QPlainTextEdit::insertFromMimeData(&fitting);
}

}  // namespace kestrom::config
