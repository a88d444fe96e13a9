#pragma once

class QWidget;

namespace kestrom {
class Ui;
}

namespace kestrom::shell {

// Copies the items of a list box or the text of a text box into another list
// box or text box: list to text joins the items with ",", text to list
// splits the text at every ",".
void GetListFromList(Ui& ui, QWidget& source, QWidget& target);

}  // namespace kestrom::shell
