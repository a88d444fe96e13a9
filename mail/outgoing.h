#pragma once

// What a send is made of, read from the settings and the message boxes:
// the outgoing server and the message.

#include <QString>

#include "config/config_store.h"
#include "mail/send_run.h"

namespace kestrom {
class Clock;
class Random;
class Ui;
}  // namespace kestrom

namespace kestrom::mail {

// The message boxes: txtSend(0), txtSend(1), txtSend(2).
struct MessageText {
    QString subject;
    QString body;
    QString attachmentList;
};

// Fills the request's server (the sender's domain as the client's name) and
// message; the recipients are the caller's. 0, kNoServer, the errors of
// SetMessageHeader, SetMessageBody and SetAttachments.
int PrepareSend(const config::ConfigStore& store, const Clock& clock, Random& random,
                const MessageText& text, SendRequest& request);

// The box for a PrepareSend that failed, after a beep: the messages for no
// server, no sender and a sender that is no address, else the standard
// error box.
void ShowPrepareFailure(Ui& ui, int status, const SendRequest& request, const QString& title);

}  // namespace kestrom::mail
