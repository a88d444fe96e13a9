/*
 * Puts an SMTP and a POP3 client behind one transport interface and relays their signals as its
 * own. Connect notes the direction, and Close uses it to choose which client quits. Sending goes
 * to SMTP; fetching and deleting go to POP3. Decode works on the message the POP3 client holds, so
 * it belongs after a fetch.
 */
#include "net/mail_client.h"

#include "net/mime_text.h"
#include "platform/error_catalogue.h"

namespace kestrom::net {

MailClient::MailClient(QObject* parent) : MailTransport(parent) {
    connect(&smtp_, &SmtpClient::done, this, &MailClient::Done);
    connect(&smtp_, &SmtpClient::failed, this, &MailClient::AsyncError);
    connect(&smtp_, &SmtpClient::debug, this, &MailClient::Debug);
    connect(&smtp_, &SmtpClient::progress, this, &MailClient::Progress);
    connect(&smtp_, &SmtpClient::accepted, this, &MailClient::Accepted);
    connect(&smtp_, &SmtpClient::refused, this,
            [this](int recipient, int code, const QString& reply, bool sendGoesOn) {
                // Refused goes out for every refusal, AsyncError only when the send goes on. An
                // index outside the list gives an empty name rather than a failed access.
                Q_EMIT Refused(recipient, code, reply);
                if (!sendGoesOn) return;
                Q_EMIT AsyncError(
                    KestromError(err::RecipientRefused,
                                 recipients_.value(recipient) + QStringLiteral(": ") + reply));
            });
    connect(&pop3_, &Pop3Client::done, this, &MailClient::Done);
    connect(&pop3_, &Pop3Client::failed, this, &MailClient::AsyncError);
    connect(&pop3_, &Pop3Client::debug, this, &MailClient::Debug);
    connect(&pop3_, &Pop3Client::progress, this, &MailClient::Progress);
}

MailClient::~MailClient() {
    // Runs before the members are destroyed, so a signal raised while aborting would still find
    // them alive.
    smtp_.abort();
    pop3_.abort();
}

void MailClient::setTimeouts(const Timeouts& timeouts) {
    smtp_.setTimeouts(timeouts);
    pop3_.setTimeouts(timeouts);
}

void MailClient::setStreams(const StreamFactory& streams) {
    smtp_.setStreams(streams);
    pop3_.setStreams(streams);
}

void MailClient::Reset() {
    // Both are aborted, whichever was in use. incoming_ keeps its value until the next Connect.
    smtp_.abort();
    pop3_.abort();
    host_.clear();
    headerText_.clear();
    recipients_.clear();
}

void MailClient::Connect(const ServerSettings& server, bool incoming) {
    host_ = server.host;
    incoming_ = incoming;
    if (incoming) return pop3_.connectToServer(server);
    smtp_.connectToServer(server);
}

void MailClient::Send(const Envelope& envelope) {
    // Stored before the send starts, so that a refusal can already look up its recipient.
    recipients_ = envelope.recipients;
    smtp_.send(envelope);
}

void MailClient::ReleaseEnd() { smtp_.releaseEnd(); }

void MailClient::Fetch(int number) {
    // Keeps the previous message's header from showing until Decode runs again.
    headerText_.clear();
    pop3_.fetch(number);
}

void MailClient::FetchHeader(int number) {
    headerText_.clear();
    pop3_.fetchHeader(number);
}

int MailClient::Decode() {
    try {
        // Assigned only on success; a KestromError leaves the text as it was and becomes the
        // returned status.
        headerText_ = DecodedHeaderText(pop3_.message());
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void MailClient::Delete() { pop3_.remove(); }

void MailClient::Delete(int number) { pop3_.remove(number); }

void MailClient::Close() {
    if (incoming_) return pop3_.quit();
    // Once the data is accepted the message is sent: whatever QUIT meets
    // is no failure of the send.
    smtp_.quit();
}

}  // namespace kestrom::net
