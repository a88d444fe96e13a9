#pragma once

#include <QString>

class QAbstractItemView;
class QFocusEvent;
class QLabel;
class QWidget;

namespace kestrom {
class Ui;
}

namespace kestrom::shell {

// Copies the items of a list box or the text of a text box into another list
// box or text box: list to text joins the items with ",", text to list
// splits the text at every ",".
void GetListFromList(Ui& ui, QWidget& source, QWidget& target);

// A caption whose mnemonic gives the focus to the buddy.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent);

// A list box or tree shows every name whole, with a horizontal scroll bar
// when a name is wider than the box.
void ShowWholeNames(QAbstractItemView& view);

// Whether losing the focus this way takes a list's selection away: another
// control of the window does, menus and other windows do not.
bool TakesSelectionAway(const QFocusEvent& event);

}  // namespace kestrom::shell
