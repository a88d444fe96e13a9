#pragma once

#include <QDialog>

class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kestrom::mail {

class BroadcastRun;
enum class MailState;
struct SendWait;

// The progress window of a broadcast, a view of its run: the caption line,
// the recipient being handed over, the bar, the file-copy animation while
// sending, how long it waits for the relay's limits and when it should
// end, and Cancel. Cancel, Escape and the close box stop the broadcast.
class frmSend : public QDialog {
    Q_OBJECT

public:
    frmSend(QWidget* owner, BroadcastRun& run, const QString& firstList);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showState(MailState state);
    void showRecipient(const QString& address);
    void showWait(const SendWait& wait);

    BroadcastRun& run_;
    QLabel* vseSend = nullptr;
    QLabel* lblSend = nullptr;
    QProgressBar* pbSend = nullptr;
    QLabel* anim1 = nullptr;
    QPushButton* cmdCancel = nullptr;
    QMovie* movie_ = nullptr;
    QTimer* labelTimer_ = nullptr;
    QString shownRecipient_;
    bool sent_ = false;  // it has been sending
};

}  // namespace kestrom::mail
