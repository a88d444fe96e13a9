#pragma once

#include <QString>

class QLineEdit;
class QProgressBar;
class QWidget;

namespace kestrom {

// The object name of an element of a control array: "cmdWiz(1)".
QString Indexed(const char* name, int index);

// Layout sizes are given in twips; the screen has 15 twips to a pixel.
constexpr int Twips(int twips) { return twips / 15; }

// left = owner left + (owner width - own width) / 2, top likewise; on the
// screen when there is no owner.
void CentreOver(QWidget& window, const QWidget* owner);
void CentreOnScreen(QWidget& window);

// The box's whole text is selected whenever it takes the focus, also by a
// click, which would otherwise place the cursor after the selection.
void SelectAllOnFocus(QLineEdit& box);

// Enables or disables a box that takes input, white while it does and the
// button face while it does not.
void SetInputLook(QWidget& control, bool enabled);

// Sets a progress bar's value, kept within its range.
void SetProgressValue(QProgressBar& bar, int value);

}  // namespace kestrom
