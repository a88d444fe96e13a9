#pragma once

#include <QPoint>
#include <QWidget>
#include <array>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrom::shell {

// The Send page: the recipients box, the message being edited, the
// attachment names and the resource tree. It reports what the user does to
// its controls; the main window decides what follows.
class SendPage : public QWidget {
    Q_OBJECT

public:
    SendPage(bool attachments, QWidget* parent);

    QListWidget* lstMail = nullptr;
    QLineEdit* txtSubject = nullptr;      // txtSend(0)
    QPlainTextEdit* txtBody = nullptr;    // txtSend(1)
    QLineEdit* txtAttachments = nullptr;  // txtSend(2)
    std::array<QWidget*, 3> txtSend{};
    QPushButton* cmdAttach = nullptr;
    QTreeWidget* tvResList = nullptr;
    QTimer* tmrNet = nullptr;

    // The node under the last press on the tree, or the one double-clicked.
    QTreeWidgetItem* DragNode = nullptr;

Q_SIGNALS:
    void textChanged(int index);
    void nodeClicked(QTreeWidgetItem* node);
    void nodeDoubleClicked(QTreeWidgetItem* node);
    void treeKeyReleased(int key);
    // The tree lost the focus to another control of the window.
    void treeFocusLeft();
    void recipientsKeyReleased(int key);
    void recipientsDoubleClicked();
    void droppedOnRecipients(QTreeWidgetItem* node);
    void droppedOnText(int index, QTreeWidgetItem* node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startTreeDrag();

    QPoint pressPosition_;
};

}  // namespace kestrom::shell
