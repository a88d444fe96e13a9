#pragma once

#include <QDialog>

class QLabel;
class QMovie;
class QProgressBar;

namespace kestrom::mail {

// The progress window of a broadcast: the caption line, the recipient being
// handed over, the bar, and the file-copy animation while sending.
class frmSend : public QDialog {
    Q_OBJECT

public:
    explicit frmSend(QWidget* owner);

    QLabel* vseSend = nullptr;
    QLabel* lblSend = nullptr;
    QProgressBar* pbSend = nullptr;
    QLabel* anim1 = nullptr;

    // Shows the animation above the bar and plays it.
    void PlayAnimation();

Q_SIGNALS:
    // The user closed the window while the broadcast ran.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMovie* movie_ = nullptr;
};

}  // namespace kestrom::mail
