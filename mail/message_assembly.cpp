/*
 * Fills an OutgoingMessage from the stored settings, the clock, random numbers and the caller's
 * text. The header, body and attachment steps write separate fields, so none of them reads what
 * another has set. SetMessageHeader and SetAttachments throw KestromError inside and turn it into
 * a status number at their end, leaving the fields filled so far in place. EnvelopeSender reads
 * the finished header fields and so belongs after SetMessageHeader.
 */
#include "mail/message_assembly.h"

#include <QFileInfo>

#include "addresses/address_rules.h"
#include "config/configuration.h"
#include "config/server_settings.h"
#include "config/store_calls.h"
#include "config/value_names.h"
#include "mail/mail_errors.h"
#include "platform/clock.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/random.h"
#include "platform/text.h"

namespace kestrom::mail {

namespace {

QString SmtpValue(const config::ConfigStore& store, const QString& name) {
    return store.readValue(config::kSmtpSection, name, config::kValueBuffer);
}

int Seconds(const Clock& clock) { return static_cast<int>(clock.secondsSinceMidnight()); }

// The product is cut to a whole number and not padded: with a range of 1e12, a draw of 0.25 gives
// 250000000000 and a draw of 0.0625 gives 62500000000, one digit fewer.
QString RandomDigits(Random& random, double range) {
    return QString::number(static_cast<qint64>(random.next() * range));
}

}  // namespace

// Only the name may fail to read: the inner catch then leaves it empty and the line begins with
// the two blanks. A missing section or address reaches the outer catch and empties the whole line.
// Any kind but 0 gives the reply-to form.
QString GetSenderLine(const config::ConfigStore& store, int kind) {
    try {
        store.requireSection(config::kSmtpSection);
        QString name;
        try {
            name = SmtpValue(store, config::kFromName);
        } catch (const KestromError&) {
            // A sender without a name is still a sender.
        }
        if (kind == 0)
            return name + QStringLiteral("  <") + SmtpValue(store, config::kFromAddr) + u'>';
        return u'<' + SmtpValue(store, config::kReplyTo) + u'>';
    } catch (const KestromError&) {
        return {};
    }
}

QString GetOrganization(const config::ConfigStore& store) {
    return config::TextOrEmpty(store, config::kSmtpSection, config::kOrganization,
                               config::kValueBuffer);
}

int SetMessageHeader(const config::ConfigStore& store, const Clock& clock, Random& random,
                     const QString& subject, OutgoingMessage& message) {
    try {
        message.senderLine = GetSenderLine(store, 0);
        message.replyToLine = GetSenderLine(store, 1);
        const auto text = [&](const QString& name) {
            return config::TextOrEmpty(store, config::kSmtpSection, name, config::kValueBuffer);
        };
        message.fromName = text(config::kFromName);
        // Trimmed before the test below, so an address of blanks alone counts as missing. It is
        // stored before the checks because ShowPrepareFailure quotes it from the message when it
        // is not valid.
        message.fromAddr = Trim(text(config::kFromAddr));
        message.replyTo = text(config::kReplyTo);
        if (message.fromAddr.isEmpty()) {
            throw KestromError(kNoSenderAddress, QStringLiteral("No sender address was found."));
        }
        // It goes out as MAIL FROM and names the Message-ID's domain.
        if (!addresses::IsMailboxAddress(message.fromAddr)) {
            throw KestromError(
                kBadSenderAddress,
                QStringLiteral("The sender address is not valid: ") + message.fromAddr);
        }
        message.bounceAddr = Trim(config::GetBounceAddress(store));
        // An empty bounce address is allowed, since EnvelopeSender then falls back to the sender's
        // address.
        if (!message.bounceAddr.isEmpty() && !addresses::IsMailboxAddress(message.bounceAddr)) {
            throw KestromError(
                kBadBounceAddress,
                QStringLiteral("The bounce address is not valid: ") + message.bounceAddr);
        }
        message.subject = Trim(subject);
        // Read once, so that the X-Mailer line and the identifier carry the same seconds count.
        const int seconds = Seconds(clock);
        message.extraHeaders[0] =
            QStringLiteral("X-Mailer: ") + QString::number(seconds) + kMailerTag;
        const QString organization = Trim(GetOrganization(store));
        message.extraHeaders[1] =
            organization.isEmpty() ? QString() : QStringLiteral("Organization: ") + organization;
        const QDate today = clock.today();
        // The parts are not padded: 5 March 2024 at 01:00:00, which is second 3600, gives
        // 2024353600.
        message.identifier = QString::number(today.year()) + QString::number(today.month()) +
                             QString::number(today.day()) + QString::number(seconds);
        message.messageIdRandom = RandomDigits(random, 1e12);
        message.date = QDateTime(today, clock.timeOfDay());
        message.removeAddress = config::GetRemoveRequestsAddress(store);
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

QString EnvelopeSender(const OutgoingMessage& message) {
    return message.bounceAddr.isEmpty() ? message.fromAddr : message.bounceAddr;
}

int SetMessageBody(const config::ConfigStore& store, const QString& body,
                   OutgoingMessage& message) {
    const QString lf(u'\n');
    const QString header = config::GetMsgHeader(store);
    // The three line feeds leave two empty lines between header and body; the two before the
    // footer leave one when the body does not end in a line feed itself. An empty header or footer
    // adds no line feeds either.
    QString text = header.isEmpty() ? QString() : header + lf + lf + lf;
    text += body;
    const QString footer = config::GetMsgFooter(store);
    if (!footer.isEmpty()) text += lf + lf + footer;
    message.body = text;
    return 0;
}

QStringList SplitAttachmentList(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(u',')) {
        const QString path = Trim(piece);
        if (!path.isEmpty()) out << path;
    }
    return out;
}

QString AttachmentName(const QString& path) {
    const QString p = Trim(path);
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole path.
    // "/tmp/Plan.PDF" becomes "plan.pdf".
    return p.mid(p.lastIndexOf(u'/') + 1).toLower();
}

// The old parts are dropped first, but a failure part-way keeps those already added. The boundary
// is drawn anew for each file and the last one stands; with an empty list it is not touched.
int SetAttachments(const QString& attachmentList, Random& random, OutgoingMessage& message) {
    try {
        message.attachments.clear();
        for (const QString& path : SplitAttachmentList(attachmentList)) {
            RaiseIfFailed(SetMultipart(random, message));
            const QFileInfo info(path);
            if (!info.exists()) {
                throw KestromError(err::FileMissing, ErrorDescription(err::FileMissing) +
                                                         QStringLiteral(": ") + path);
            }
            // A folder passes the test for existence and is stopped here, with the access error.
            if (!info.isFile() || !info.isReadable()) {
                throw KestromError(err::FileAccess,
                                   ErrorDescription(err::FileAccess) + QStringLiteral(": ") + path);
            }
            message.attachments.push_back({path, AttachmentName(path)});
        }
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int SetMultipart(Random& random, OutgoingMessage& message) {
    message.boundary = RandomDigits(random, 100000000000.0) + QStringLiteral("_boundary");
    return 0;
}

}  // namespace kestrom::mail
