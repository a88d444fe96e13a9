/*
 * Gathers the server and the message for a send, and tells the user why when that fails.
 * PrepareSend stops at the first failing step and returns its status; ShowPrepareFailure turns
 * that status into a box. Both need the same request, because the address that was turned down is
 * read back from it.
 */
#include "mail/outgoing.h"

#include "config/server_settings.h"
#include "mail/dkim_settings.h"
#include "mail/mail_errors.h"
#include "mail/message_assembly.h"
#include "mail/send_texts.h"
#include "mail/wire_message.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/ui.h"

namespace kestrom::mail {

int PrepareSend(const config::ConfigStore& store, const Clock& clock, Random& random,
                const MessageText& text, SendRequest& request) {
    try {
        request.server = config::GetOutgoingServer(store);
        if (request.server.host.isEmpty()) {
            throw KestromError(kNoServer,
                               QStringLiteral("No outgoing mail server name was found."));
        }
        // Starts from an empty message, so nothing of an earlier preparation remains in the
        // request.
        request.message = OutgoingMessage{};
        RaiseIfFailed(SetMessageHeader(store, clock, random, text.subject, request.message));
        RaiseIfFailed(SetMessageBody(store, text.body, request.message));
        RaiseIfFailed(SetAttachments(text.attachmentList, random, request.message));
        // Has to follow SetMessageHeader, which fills fromAddr and has checked by now that it is a
        // mailbox address.
        request.server.clientName = SenderDomain(request.message.fromAddr);
        // The key is read and checked before anything is sent.
        request.message.dkim = GetDkimSigner(store);
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void ShowPrepareFailure(Ui& ui, int status, const SendRequest& request, const QString& title) {
    QString text;
    switch (status) {
        case kNoServer:
            text = NoServerMessage();
            break;
        case kNoSenderAddress:
            text = NoSenderMessage();
            break;
        case kBadSenderAddress:
            text = BadSenderMessage(request.message.fromAddr);
            break;
        case kBadBounceAddress:
            text = BadBounceMessage(request.message.bounceAddr);
            break;
        case kDkimKeyUnreadable:
        case kDkimKeyType:
        case kDkimDomain:
        case kDkimSelector:
        case kDkimIncomplete:
            // The status is only a number; raising it again brings back the description that the
            // box text is built from.
            try {
                RaiseIfFailed(status);
            } catch (const KestromError& e) {
                text = DkimSettingsMessage(e.description());
            }
            break;
        default:
            // Raised again, the status has the description StatusOf kept,
            // with the file's name in it.
            try {
                RaiseIfFailed(status);
            } catch (const KestromError& e) {
                ReportError(ui, e, title);
            }
            // Leaves before the common box below, which would otherwise come up with an empty
            // text.
            return;
    }
    ui.beep();
    ui.messageBox(text, title, Icon::Exclamation);
}

}  // namespace kestrom::mail
