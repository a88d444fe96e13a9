#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "config/config_store.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrom {
class Ui;
}

namespace kestrom::mail {

// The confirmation before a broadcast, with a test send to one address.
// Its result is Accepted for "&Send" (SendConfirmed).
class frmSendOpts : public QDialog {
    Q_OBJECT

public:
    // testSend sends to the address from a window over the given one; true
    // when the message went out.
    using TestSend = std::function<bool(QWidget& owner, const QString& address)>;

    frmSendOpts(QWidget* owner, config::ConfigStore& store, Ui& ui, QString messageName,
                TestSend testSend);
    ~frmSendOpts() override;

protected:
    // The window's close button and Escape mean Cancel.
    void reject() override;

private:
    void cmdWiz_Click(int Index);
    void TestSendCommand();
    void SendCommand();
    void CancelCommand();
    void Form_Unload();

    config::ConfigStore& store_;
    Ui& ui_;
    QString messageName_;
    TestSend testSend_;
    QLabel* lblSendOpts = nullptr;
    QLineEdit* txtTestSend = nullptr;
    std::array<QPushButton*, 3> cmdWiz{};
    bool unloaded_ = false;
};

}  // namespace kestrom::mail
