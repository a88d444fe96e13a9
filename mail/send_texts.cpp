/*
 * Builds the wording of the boxes that a broadcast and a test send show. The functions take names,
 * addresses or a finished SendOutcome and return a QString; they display nothing and keep no
 * state. One group reports settings or a connection that stand in the way of sending. The other
 * turns the counters of an outcome into sentences and lets Refusals list who was turned down and
 * with what reply. Optional pieces come back as empty strings and bring their own leading line
 * breaks, so a caller appends them without a test.
 */
#include "mail/send_texts.h"

#include "mail/mail_errors.h"
#include "mail/send_run.h"
#include "platform/error_report.h"
#include "platform/text.h"

namespace kestrom::mail {

// Qt's message boxes show a carriage return after a line feed as an empty
// line, so the lines are joined by line feeds alone.
QString NoServerMessage() {
    return QStringLiteral(
        "No Mail Server name was found. Please enter a valid Mail Server\n"
        "name on the \"Servers\"tab of the Options dialog.");
}

QString NoSenderMessage() {
    return QStringLiteral(
        "No sender address was found. Please enter your Email address on the\n"
        "\"Identity\" tab of the Options dialog.");
}

QString BadSenderMessage(const QString& address) {
    return QStringLiteral("Your Email address  \"") + address +
           QStringLiteral(
               "\"  is not a valid Email address, so nothing was sent.\n"
               "Please correct it on the \"Identity\" tab of the Options dialog.");
}

QString BadBounceMessage(const QString& address) {
    return QStringLiteral("The bounce address  \"") + address +
           QStringLiteral(
               "\"  is not a valid Email address, so nothing was sent.\n"
               "Please correct it on the \"Delivery\" tab of the Options dialog.");
}

QString DkimSettingsMessage(const QString& reason) {
    // The reason stands first and needs no line break at its end, since the fixed text begins with
    // one.
    return reason + QStringLiteral(
                        "\nNothing was sent. Please correct the DKIM settings on the\n"
                        "\"Delivery\" tab of the Options dialog.");
}

QString HostMessage(const QString& host) {
    return QStringLiteral("Mail host ") + host +
           QStringLiteral(" does not respond. If this\nHost Name Is correct, try again later.");
}

QString ConnectionTimedOutMessage() {
    return QStringLiteral(
        "Kestrom is unable to connect to your Mail Server\n"
        "at this time. If you use a modem to connect to a network,\n"
        "try re-dialing before attempting to resend.");
}

QString SendTimedOutMessage() {
    return QStringLiteral(
        "Send operation timed out. This may be due to\n"
        "a disruption of your network connection.");
}

namespace {

QString Number(int n) { return QString::number(n); }

// "Refused for good (2):" and the first few addresses with the replies.
QString RefusalLines(const char* what, int count, const std::vector<Refusal>& kept) {
    if (count == 0) return {};
    QString out = QStringLiteral("\n\n") + QString::fromLatin1(what) + QStringLiteral(" (") +
                  Number(count) + QStringLiteral("):");
    for (const Refusal& r : kept) {
        // A refusal without any reply text says so, rather than ending at the colon.
        out += u'\n' + r.address + QStringLiteral(": ") +
               (r.reply.isEmpty() ? QStringLiteral("no reply") : r.reply);
    }
    // count covers all refusals of the kind, while kept holds at most the first kKeptRefusals of
    // them. With 8 refused and 5 kept, the list ends in "... and 3 more"; with 5 or fewer the two
    // agree and this line is left out.
    if (count > static_cast<int>(kept.size())) {
        out += QStringLiteral("\n... and ") + Number(count - static_cast<int>(kept.size())) +
               QStringLiteral(" more");
    }
    return out;
}

QString Refusals(const SendOutcome& o) {
    // The kinds stay apart because only the second is worth another try.
    return RefusalLines("Refused for good", o.counters.refusedForGood, o.refusedForGood) +
           RefusalLines("Refused for now, try again later", o.counters.refusedForNow,
                        o.refusedForNow);
}

QString Quoted(const QString& name) { return u'"' + Trim(name) + u'"'; }

}  // namespace

QString SentMessage(const QString& messageName, const SendOutcome& o) {
    const SendCounters& c = o.counters;
    // Nothing was refused, so the short form with the sent figure is enough. With 10 recipients, 8
    // sent and 2 refused, the last form says "to 8 of 10 recipients." and lists the two.
    if (c.refusedForGood == 0 && c.refusedForNow == 0) {
        return QStringLiteral("Sent ") + Quoted(messageName) + QStringLiteral(" to ") +
               Number(c.sent) + QStringLiteral(" recipients");
    }
    // Coming after the case above, a sent of 0 here goes with at least one refusal to list.
    if (c.sent == 0) {
        return Quoted(messageName) + QStringLiteral(" reached no one: the server refused all ") +
               Number(c.recipients) + QStringLiteral(" recipients.") + Refusals(o);
    }
    return QStringLiteral("Sent ") + Quoted(messageName) + QStringLiteral(" to ") + Number(c.sent) +
           QStringLiteral(" of ") + Number(c.recipients) + QStringLiteral(" recipients.") +
           Refusals(o);
}

QString CancelledMessage(const QString& messageName, const SendOutcome& o) {
    // Recipients not yet handed over when the user stopped are neither sent nor refused, so the
    // figures need not add up to recipients.
    const SendCounters& c = o.counters;
    return QStringLiteral("The broadcast of ") + Quoted(messageName) +
           QStringLiteral(" was stopped. The server had accepted ") + Number(c.sent) +
           QStringLiteral(" of ") + Number(c.recipients) +
           QStringLiteral(" recipients; they are marked as sent.") + Refusals(o);
}

QString JournalFailedMessage(const SendOutcome& o) {
    // For these two errors the description is the whole text: neither the sentence about writing
    // the journal nor the accepted count follows it.
    if (o.error == kJournalDamaged || o.error == kNotInJournal) return o.description;
    return ErrorText(o.error, o.description) +
           QStringLiteral(
               "\n\nThe broadcast was stopped: its journal could not be written, "
               "so it could not be resumed.") +
           AcceptedBefore(o);
}

QString AcceptedBefore(const SendOutcome& o) {
    // Empty for 0, so that a failure before the first acceptance does not speak of marked
    // recipients.
    if (o.counters.sent == 0) return {};
    return QStringLiteral("\n\nThe server had accepted ") + Number(o.counters.sent) +
           QStringLiteral(" of ") + Number(o.counters.recipients) +
           QStringLiteral(" recipients before this; they are marked as sent.");
}

}  // namespace kestrom::mail
