#pragma once

class QListWidget;
class QTreeWidget;
class QWidget;

namespace kestrom {

// What the wizards and dialogs need from the main window, which implements
// it; they never include the main window itself.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;

    // The window dialogs centre over.
    virtual QWidget* mainWindow() = 0;
    // Rebuilds the resource tree and every list box of Mail Lists.
    virtual void GetResourceList() = 0;
    // Refills a tree (a "MAIL LISTS" root with one child per list) or a list
    // box with the Mail Lists.
    virtual void GetMailListTree(QTreeWidget& tree) = 0;
    virtual void GetMailListTree(QListWidget& list) = 0;
    // The toolbar's hover highlight goes when the mouse moves over another
    // window of the program.
    virtual void ClearToolbarHighlight() {}
};

}  // namespace kestrom
