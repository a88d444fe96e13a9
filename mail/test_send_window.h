#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "mail/run_timer.h"

class QLabel;
class QProgressBar;

namespace kestrom {
class Ui;
}

namespace kestrom::mail {

class SendRun;
struct SendOutcome;
struct SendRequest;

// Sends the current message to the one test address: a view of its own
// send run. Its result is Accepted when the message went out (TestSendOk).
class frmTestSend : public QDialog {
    Q_OBJECT

public:
    // prepare fills the request's server and message (PrepareSend).
    frmTestSend(QWidget& owner, Ui& ui, std::unique_ptr<SendRun> run, const MakeTimer& timers,
                QString address, std::function<int(SendRequest&)> prepare);
    ~frmTestSend() override;

protected:
    // The close button means the test is given up.
    void reject() override;

private:
    void tmrNet_Timer();
    void SetTestSend();
    void ended(const SendOutcome& outcome);
    void unload(bool sent);

    Ui& ui_;
    std::unique_ptr<SendRun> run_;
    std::unique_ptr<RunTimer> tmrNet_;
    QString address_;
    std::function<int(SendRequest&)> prepare_;
    QLabel* imgSend = nullptr;
    QLabel* vseSend = nullptr;
    QProgressBar* pbSend = nullptr;
    int ticks_ = 0;
    bool start_ = true;
};

}  // namespace kestrom::mail
