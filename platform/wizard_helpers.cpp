/*
 * Drives the controls that wizard windows have in common, looked up by object name at each call,
 * so no pointers are kept. SetWizardStage combines caption, label text and button state for one
 * step, through the small helpers above it. FocusFirstField stands apart and walks Qt's focus
 * chain.
 */
#include "platform/wizard_helpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLabel>

#include "platform/window_helpers.h"

namespace kestrom {

namespace {

// Gives nullptr when the window has no such button; the callers test for it and then do nothing.
QAbstractButton* Button(QWidget& form, int index) {
    return form.findChild<QAbstractButton*>(Indexed(u"cmdWiz", index));
}

void SetCaption(QWidget& form, const QString& caption) {
    if (QAbstractButton* next = Button(form, 1)) next->setText(caption);
}

void SetLabel(QWidget& form, int index, const QString& text) {
    if (auto* label = form.findChild<QLabel*>(Indexed(u"vseWizLabel", index))) label->setText(text);
}

}  // namespace

QString WizardDoneCaption() { return QCoreApplication::translate("kestrom::Wizard", "&Done"); }
QString WizardNextCaption() { return QCoreApplication::translate("kestrom::Wizard", "&Next >"); }

void SetWizardButtons(QWidget& form, int count, bool enabled) {
    for (int i = 0; i < count; ++i) {
        if (QAbstractButton* button = Button(form, i)) button->setEnabled(enabled);
    }
}

// The focus chain is a ring, so the walk ends when it comes back to the page; only then does the
// fallback get the focus.
void FocusFirstField(QWidget& page, QWidget& fallback) {
    const QWidget* window = page.window();
    // The chain runs in the order the controls were made, through the
    // whole window: a page's controls need not follow the page.
    for (QWidget* w = page.nextInFocusChain(); w != &page; w = w->nextInFocusChain()) {
        // isVisibleTo(window) asks whether the control would show once the window does, so this
        // also works before the window is shown.
        if (!page.isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(window) ||
            (w->focusPolicy() & Qt::TabFocus) == 0) {
            continue;
        }
        auto* option = qobject_cast<QAbstractButton*>(w);
        // An unchecked radio button gives way to the checked, enabled one under the same parent;
        // when there is none, it takes the focus itself.
        if (option != nullptr && option->autoExclusive() && !option->isChecked()) {
            for (QAbstractButton* other :
                 w->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
                if (other->autoExclusive() && other->isChecked() && other->isEnabled()) {
                    w = other;
                    break;
                }
            }
        }
        // Focus by Tab would give a list a current entry, which some pages
        // take as the user's choice: a list waits for the user's first key.
        w->setFocus(qobject_cast<QAbstractItemView*>(w) != nullptr ? Qt::MouseFocusReason
                                                                   : Qt::TabFocusReason);
        return;
    }
    fallback.setFocus(Qt::TabFocusReason);
}

void SetWizardStage(QWidget& form, int stage) {
    const QString done = QCoreApplication::translate(
        "kestrom::Wizard",
        "Operation completed. Click on Done to return to the Kestrom main window.");
    // The import texts go to label 6, the export texts to label 5. The two ready stages leave the
    // buttons enabled or disabled as they were.
    switch (stage) {
        case -1:
            SetCaption(form, WizardDoneCaption());
            SetLabel(form, 6, done);
            SetWizardButtons(form, 3, true);
            break;
        case 1:
            SetCaption(form, WizardNextCaption());
            SetLabel(form, 6,
                     QCoreApplication::translate(
                         "kestrom::Wizard",
                         "Kestrom is now ready to complete the Import operation. "
                         "Please click on Next to continue."));
            break;
        case 2:
            SetCaption(form, WizardNextCaption());
            SetLabel(form, 5,
                     QCoreApplication::translate(
                         "kestrom::Wizard",
                         "Kestrom is now ready to complete the Mail List Export. "
                         "Please click on Next to continue."));
            break;
        case 3:
            SetCaption(form, WizardDoneCaption());
            SetLabel(form, 5, done);
            SetWizardButtons(form, 3, true);
            break;
        default:
            // Captions and labels stay as they are here; 0 disables the buttons, while 4, for
            // example, enables them.
            SetWizardButtons(form, 3, stage != 0);
            break;
    }
}

}  // namespace kestrom
