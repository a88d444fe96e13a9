#include "requests/message_sender.h"

#include <gmime/gmime.h>

#include <QByteArray>
#include <algorithm>

#include "addresses/address_rules.h"
#include "net/mime_text.h"

namespace kestrom::requests {

namespace {

// Bytes of the header block looked at: a header longer than this is no
// request anyone wrote.
constexpr qsizetype kHeaderLimit = 256 * 1024;
// No mail server takes a longer address (RFC 5321).
constexpr qsizetype kAddressLimit = 254;

// The unfolded value of the one From header, or empty.
QByteArray FromValue(QByteArrayView message) {
    const qsizetype end = std::min(message.size(), kHeaderLimit);
    QByteArray value;
    int fields = 0;
    bool inFrom = false;
    qsizetype pos = 0;
    while (pos < end) {
        qsizetype next = message.indexOf('\n', pos);
        if (next < 0 || next > end) next = end;
        QByteArrayView line = message.sliced(pos, next - pos);
        pos = next + 1;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) break;  // the body begins
        if (line.front() == ' ' || line.front() == '\t') {
            if (inFrom) value += line;
            continue;
        }
        inFrom = false;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        if (line.first(colon).trimmed().compare("From", Qt::CaseInsensitive) == 0) {
            ++fields;
            inFrom = true;
            value = line.sliced(colon + 1).toByteArray();
        }
    }
    return fields == 1 ? value : QByteArray();
}

QString OneMailbox(const QByteArray& value) {
    net::EnsureGMime();
    InternetAddressList* list = internet_address_list_parse(nullptr, value.constData());
    if (list == nullptr) return {};
    QString address;
    if (internet_address_list_length(list) == 1) {
        InternetAddress* first = internet_address_list_get_address(list, 0);
        if (INTERNET_ADDRESS_IS_MAILBOX(first)) {
            address = QString::fromUtf8(
                internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first)));
        }
    }
    g_object_unref(list);
    return address;
}

}  // namespace

QString SenderAddress(QByteArrayView message) {
    const QByteArray value = FromValue(message);
    if (value.trimmed().isEmpty()) return {};
    const QString mailbox = OneMailbox(value);
    if (mailbox.isEmpty() || mailbox.size() > kAddressLimit) return {};
    // The address rules judge it as they judge a From line.
    return addresses::GetFromAddress(QStringLiteral("From: ") + mailbox);
}

}  // namespace kestrom::requests
