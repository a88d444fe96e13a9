#pragma once

// What the broadcast and the test send share: the steps of a send, the
// application-wide sending values, what the sending windows work with and
// their common texts.

#include <QString>
#include <functional>
#include <memory>

#include "config/config_store.h"
#include "database/list_database.h"
#include "mail/send_host.h"
#include "net/mail_transport.h"
#include "platform/ports.h"

namespace kestrom::mail {

// Steps of a send, shared by the broadcast and the test send.
inline constexpr int kConnecting = 2;
inline constexpr int kSending = 1;
inline constexpr int kClosing = 3;

// The application-wide values of sending.
struct SendState {
    int MailState = 0;
    bool SendConfirmed = false;
    bool SendBusy = false;
    bool TestSendOk = false;
};

// What the sending windows work with.
struct MailContext {
    database::Databases& dbs;
    config::ConfigStore& store;
    Ports ports;
    SendHost& host;
    SendState& state;
    // A fresh mail transport (frmTestSend has one of its own).
    std::function<std::unique_ptr<net::MailTransport>()> makeTransport;
    // The 1000 ms of the connection timers and of the pause after frmSend
    // closes; tests make them short.
    int netInterval = 1000;
    int unloadPause = 1000;
};

// The texts the broadcast and the test send share.
QString NoServerMessage();
QString NoSenderMessage();
QString HostMessage(const QString& host);
QString ConnectionTimedOutMessage();

}  // namespace kestrom::mail
