#pragma once

#include <QWidget>
#include <array>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kestrom::shell {

// The Send page: the recipients box, the message being edited, the
// attachment names and the resource tree. The page lays them out and says
// when a message box changes; the main window's parts, the resource tree and
// the message documents, work the controls.
class SendPage : public QWidget {
    Q_OBJECT

public:
    SendPage(bool attachments, QWidget* parent);

    // The controls the main window's parts work; nothing else reaches them.
    struct Controls {
        QTreeWidget& tvResList;
        QListWidget& lstMail;
        QLineEdit& subject;    // txtSend(0)
        QPlainTextEdit& body;  // txtSend(1)
        std::array<QWidget*, 3> txtSend;
    };
    Controls controls();

    QString attachmentList() const;  // txtSend(2)
    void setAttachmentList(const QString& list);

Q_SIGNALS:
    void textChanged(int index);
    void attachClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* lstMail = nullptr;
    QLineEdit* txtSubject = nullptr;      // txtSend(0)
    QPlainTextEdit* txtBody = nullptr;    // txtSend(1)
    QLineEdit* txtAttachments = nullptr;  // txtSend(2)
    std::array<QWidget*, 3> txtSend{};
    QPushButton* cmdAttach = nullptr;
    QTreeWidget* tvResList = nullptr;
    QTimer* tmrNet = nullptr;
};

}  // namespace kestrom::shell
