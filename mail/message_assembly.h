#pragma once

// Loads one complete outgoing message: sender identity, subject, the two
// extra header lines, the identifier, the body between the configured
// header and footer, and the attached files. The broadcast and the test
// send share it; they set the recipients themselves.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "config/config_store.h"

namespace kestrom {
class Clock;
class Random;
}  // namespace kestrom

namespace kestrom::mail {

class DkimSigner;

// The fixed tag that follows the seconds count in the X-Mailer line.
inline const QString kMailerTag = QStringLiteral("1000519990405");

struct AttachmentPart {
    QString path;  // as listed, trimmed; its case kept
    QString name;  // the part name: the file's name in lower case
};

// What one outgoing message carries.
struct OutgoingMessage {
    QString senderLine;   // GetSenderLine(0)
    QString replyToLine;  // GetSenderLine(1)
    QString fromName;
    QString fromAddr;
    QString replyTo;
    QString subject;
    std::array<QString, 2> extraHeaders;  // "X-Mailer: ...", "Organization: ..."
    QString identifier;                   // year, month, day and seconds run together
    QString messageIdRandom;
    QDateTime date;
    QString body;  // header block, body, footer block
    std::vector<AttachmentPart> attachments;
    QString boundary;       // set by SetMultipart
    QString removeAddress;  // for List-Unsubscribe; empty for none
    QString bounceAddr;     // where bounces go; empty: fromAddr
    // Signs the message file once it is written; null: unsigned.
    std::shared_ptr<const DkimSigner> dkim;
};

// The MAIL FROM of the message: the bounce address, else the sender's.
QString EnvelopeSender(const OutgoingMessage& message);

// 0: FromName, two blanks, "<", FromAddr, ">"; 1: "<", ReplyTo, ">". Empty
// on any failure.
QString GetSenderLine(const config::ConfigStore& store, int kind);
QString GetOrganization(const config::ConfigStore& store);

// Each gives 0 or the number of the error that stopped it (kNoSenderAddress,
// kBadSenderAddress: the sender's address is missing or is no mailbox a
// server takes; kBadBounceAddress the same for the bounce address).
int SetMessageHeader(const config::ConfigStore& store, const Clock& clock, Random& random,
                     const QString& subject, OutgoingMessage& message);
int SetMessageBody(const config::ConfigStore& store, const QString& body, OutgoingMessage& message);
// One part per listed file; a file that cannot be read stops it (53, 75).
int SetAttachments(const QString& attachmentList, Random& random, OutgoingMessage& message);
int SetMultipart(Random& random, OutgoingMessage& message);

// The entries of an attachment list: the pieces between the commas,
// trimmed, empty ones left out.
QStringList SplitAttachmentList(const QString& text);
// The part name of a listed path: what follows its last "/", lower-cased.
QString AttachmentName(const QString& path);

}  // namespace kestrom::mail
