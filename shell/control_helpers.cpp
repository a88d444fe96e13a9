/*
 * Moves items and text between list boxes and text boxes, builds captions and sets how lists
 * scroll and keep their selection. The copy works on plain QWidget references and finds out by
 * cast which of the two forms each side has, so the text helpers above it are used just for sides
 * that are not lists. The remaining functions are independent of it and of each other, and nothing
 * here keeps state between calls.
 */
#include "shell/control_helpers.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeView>

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::shell {

namespace {

bool IsTextBox(const QWidget& w) {
    return qobject_cast<const QLineEdit*>(&w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&w) != nullptr;
}

// Needs a widget that passed IsTextBox: the second cast is used without a null check.
QString TextOf(const QWidget& w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(&w)) return line->text();
    return qobject_cast<const QPlainTextEdit*>(&w)->toPlainText();
}

void SetTextOf(QWidget& w, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(&w)) {
        line->setText(text);
    } else {
        qobject_cast<QPlainTextEdit*>(&w)->setPlainText(text);
    }
}

}  // namespace

void GetListFromList(Ui& ui, QWidget& source, QWidget& target) {
    try {
        auto* sourceList = qobject_cast<QListWidget*>(&source);
        auto* targetList = qobject_cast<QListWidget*>(&target);
        if ((sourceList == nullptr && !IsTextBox(source)) ||
            (targetList == nullptr && !IsTextBox(target))) {
            Raise(err::InvalidCall);
        }
        // Both sides are checked by now, so a wrong kind of control leaves the target untouched.
        // The items are collected before the target is cleared, so a list copied onto itself keeps
        // them.
        QStringList items;
        if (sourceList != nullptr) {
            for (int i = 0; i < sourceList->count(); ++i) items << sourceList->item(i)->text();
        }
        if (targetList != nullptr) {
            targetList->clear();
            targetList->addItems(sourceList != nullptr ? items : SplitItems(TextOf(source)));
        } else {
            // Items "a" and "b" become "a,b"; text copied to text is not split, just trimmed at
            // both ends.
            SetTextOf(target, sourceList != nullptr ? JoinItems(items) : Trim(TextOf(source)));
        }
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("GetListFromList()"));
    }
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

void ShowWholeNames(QAbstractItemView& view) {
    view.setTextElideMode(Qt::ElideNone);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (auto* tree = qobject_cast<QTreeView*>(&view)) {
        // The one column grows with its widest name instead of cutting it.
        tree->header()->setStretchLastSection(false);
        // Section 0 must already exist, so give the tree its column before calling this.
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    }
}

// Tab or a mouse click elsewhere gives true; opening a context menu or switching to another window
// gives false.
bool TakesSelectionAway(const QFocusEvent& event) {
    const Qt::FocusReason reason = event.reason();
    return reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
           reason != Qt::ActiveWindowFocusReason;
}

}  // namespace kestrom::shell
