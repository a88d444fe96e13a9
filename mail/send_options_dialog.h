#pragma once

#include <QDialog>
#include <array>

#include "mail/send_context.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrom::mail {

// The confirmation before a broadcast, with a test send to one address.
class frmSendOpts : public QDialog {
    Q_OBJECT

public:
    explicit frmSendOpts(MailContext& context);
    ~frmSendOpts() override;

    QLabel* lblSendOpts = nullptr;
    QLineEdit* txtTestSend = nullptr;
    std::array<QPushButton*, 3> cmdWiz{};

    void cmdWiz_Click(int Index);

protected:
    // The window's close button and Escape mean Cancel.
    void reject() override;

private:
    void Form_Unload();

    MailContext& c_;
    bool unloaded_ = false;
};

}  // namespace kestrom::mail
