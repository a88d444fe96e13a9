#pragma once

#include <QString>

class QWidget;

namespace kestrom {

// The buttons and texts that every wizard-like window shares, found by their
// names: the button array "cmdWiz(i)" and the label array "vseWizLabel(i)".
// A window without one of the controls is passed over for that control.

// Enabled of cmdWiz(0) to cmdWiz(count - 1).
void SetWizardButtons(QWidget& form, int count, bool enabled);

// Gives the focus to the first control of the page that takes it by Tab
// (the chosen one of a group of option buttons), else to the fallback.
void FocusFirstField(QWidget& page, QWidget& fallback);

// -1 import done, 1 import ready, 2 export ready, 3 export done; any other
// value v enables (v != 0) or disables (0) the three buttons.
void SetWizardStage(QWidget& form, int stage);

// The captions of cmdWiz(1), in the user's language; a wizard tells its
// last step by the caption, so it compares with these.
QString WizardDoneCaption();
QString WizardNextCaption();

}  // namespace kestrom
