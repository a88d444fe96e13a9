#pragma once

#include <QString>
#include <QStringView>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QWidget;

namespace kestrom {

// Layout sizes are given in twips; the screen has 15 twips to a pixel.
constexpr int Twips(int twips) { return twips / 15; }

// The object name of a control of an indexed array: "cmdWiz(1)".
QString Indexed(QStringView name, int index);
inline QString Indexed(const char* name, int index) {
    return Indexed(QString::fromLatin1(name), index);
}

// The text of the first selected entry of a list box; empty when none is.
QString SelectedText(const QListWidget& list);

// left = owner left + (owner width - own width) / 2, top likewise; on the
// screen when there is no owner.
void CentreOver(QWidget& window, const QWidget* owner);
void CentreOnScreen(QWidget& window);
// Makes the window no larger than the screen's room for it, frame and all,
// at any scale; never smaller than its controls need.
void FitOnScreen(QWidget& window);

// A fixed-size window as large as its layout needs, never smaller than
// `least`: a long name or address is shown whole.
void FitToContents(QWidget& window, int leastWidth, int leastHeight);

// A fixed-size window of the design's size, grown where its layout needs
// more: a longer language then widens it instead of cutting its texts.
void FixSizeGrowing(QWidget& window, int width, int height);
// The same first size for a window the user may resize.
void SizeGrowing(QWidget& window, int width, int height);

// The box's whole text is selected whenever it takes the focus, also by a
// click, which would otherwise place the cursor after the selection.
void SelectAllOnFocus(QLineEdit& box);

// Enables or disables a box that takes input; the palette's colours of the
// two states show which it is, so a dark desktop keeps typed text readable.
void SetInputLook(QWidget& control, bool enabled);

// Sets a progress bar's value, kept within its range.
void SetProgressValue(QProgressBar& bar, int value);

}  // namespace kestrom
