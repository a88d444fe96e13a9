/*
 * Turns the raw bytes of a mail into a reading: a bounce with its failed recipients, an automatic
 * reply, or neither. ReadBounce parses the bytes with GMime and hands the message to Read, which
 * sorts its parts with Collect and tries delivery-status parts first, then attached messages, then
 * the human-readable text. The text route cuts the report into paragraphs, judges each by codes
 * and words, and merges the results per address in Found. One Budget is passed by reference
 * through all stages, so what one stage spends is gone for the next. The part pointers are
 * borrowed from the parsed message, which must outlive the reading.
 */
#include "requests/bounce_reader.h"

#include <gmime/gmime.h>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "addresses/address_rules.h"
#include "net/gobject_ref.h"
#include "net/mime_text.h"

namespace kestrom::requests {

namespace {

// Going over one of these limits is not an error: the surplus is ignored and the message is judged
// by the rest.
constexpr qsizetype kMessageLimit = 64 * 1024 * 1024;  // bytes of a message looked at
constexpr qsizetype kPartText = 256 * 1024;            // decoded text read from one part
constexpr qsizetype kMessageText = 1024 * 1024;        // from the whole message
// Counts MIME nodes in Collect, and also caps the headers MessageFields takes from one attached
// message.
constexpr int kPartLimit = 200;
constexpr int kTextParts = 4;
constexpr int kDepthLimit = 3;  // bounces forwarded inside forwarded messages
// Applied separately to the addresses of one header, the field groups of one text and the
// recipients of one result.
constexpr int kRecipientLimit = 1000;
constexpr qsizetype kReasonLength = 500;

using net::GRef;

// An unchecked cast: p must already point to a GMimeObject or a type derived from it.
GMimeObject* AsObject(void* p) { return reinterpret_cast<GMimeObject*>(p); }

template <size_t N>
bool ContainsAny(const QString& lower, const char16_t* const (&phrases)[N]) {
    // The phrases are in lower case and match anywhere, even inside a word, so the caller must
    // lower the text first; a stem such as "temporar" finds both "temporary" and "temporarily".
    for (const char16_t* p : phrases) {
        if (lower.contains(QStringView(p))) return true;
    }
    return false;
}

// Words of reports, replies and notices, in lower case.
constexpr const char16_t* kQuotaWords[] = {
    u"mailbox full",     u"mailbox is full", u"over quota",           u"quota exceed",
    u"exceeded storage", u"exceeds storage", u"insufficient storage", u"storage allocation"};
// Consulted only after the quota and transient words have failed to match, so an uncoded "delayed,
// user not found" is soft.
constexpr const char16_t* kPermanentWords[] = {
    u"user unknown",      u"unknown user",      u"no such",          u"mailbox unavailable",
    u"does not exist",    u"doesn't exist",     u"no mailbox",       u"invalid recipient",
    u"invalid mailbox",   u"invalid address",   u"address rejected", u"recipient rejected",
    u"unknown recipient", u"recipient unknown", u"not found",        u"be found",
    u"disabled",          u"unrouteable",       u"unroutable",       u"not listed in",
    u"bad destination",   u"permanent",         u"given up",         u"not a valid"};
constexpr const char16_t* kTransientWords[] = {u"temporar",
                                               u"try again later",
                                               u"will be retried",
                                               u"will retry",
                                               u"still trying",
                                               u"retrying",
                                               u"delayed",
                                               u"deferred",
                                               u"not yet been delivered",
                                               u"has not been delivered yet",
                                               u"greylist",
                                               u"warning message only"};
// Looked for in a part's Content-Description, to tell an enclosed copy of the mail from the
// server's report.
constexpr const char16_t* kCopyDescriptions[] = {u"undelivered", u"original", u"returned", u"copy"};
// A subject with one of these only opens the text route; FromText must still find a recipient and
// a reason before the message counts as a bounce.
constexpr const char16_t* kBounceSubjects[] = {u"undeliver",
                                               u"delivery status notification",
                                               u"delivery failure",
                                               u"delivery failed",
                                               u"delivery has failed",
                                               u"failure notice",
                                               u"failed delivery",
                                               u"returned mail",
                                               u"returned to sender",
                                               u"delivery problem",
                                               u"could not be delivered",
                                               u"not delivered",
                                               u"non-delivery",
                                               u"nondeliverable",
                                               u"delivery notification",
                                               u"could not send message",
                                               u"delayed mail",
                                               u"unzustellbar",
                                               u"nicht zustellbar",
                                               u"non remis",
                                               u"non recapitabile"};
constexpr const char16_t* kReplySubjects[] = {u"out of office",        u"out of the office",
                                              u"automatic reply",      u"auto reply",
                                              u"auto-reply",           u"autoreply",
                                              u"auto response",        u"auto-response",
                                              u"autoresponse",         u"vacation",
                                              u"away from the office", u"on holiday",
                                              u"abwesenheit",          u"abwesend",
                                              u"automatische antwort", u"réponse automatique",
                                              u"absence du bureau",    u"respuesta automática",
                                              u"fuera de la oficina",  u"risposta automatica",
                                              u"automatisch antwoord"};
// Sought only at the start of the text, see IsAutomaticReply, and only in a message that does not
// look like a bounce.
constexpr const char16_t* kReplyTexts[] = {
    u"out of the office", u"out of office",        u"on vacation",   u"on holiday",
    u"on annual leave",   u"away from the office", u"i am away",     u"i'm away",
    u"currently away",    u"automatic reply",      u"nicht im büro", u"absent du bureau"};
constexpr const char16_t* kCopySeparators[] = {u"copy of the message",
                                               u"copy of your message",
                                               u"unsent message below",
                                               u"message headers follow",
                                               u"header of the original message",
                                               u"headers of the original message",
                                               u"original message follows"};

bool IsServiceAddress(const QString& address) {
    // Without an "@" indexOf gives -1, and left(-1) keeps the whole text, so a bare
    // "MAILER-DAEMON" is recognised too.
    const QString local = address.left(address.indexOf(u'@')).toLower();
    return local == u"postmaster" || local == u"mailer-daemon" || local == u"mail-daemon" ||
           local == u"mailerdaemon" || local == u"maildaemon";
}

// The addresses of an address header (From, To, X-Original-To).
QStringList HeaderAddresses(const char* value) {
    // A null or unparsable header gives an empty list, so callers may pass a header lookup's
    // result straight in.
    QStringList out;
    if (value == nullptr) return out;
    InternetAddressList* list = internet_address_list_parse(nullptr, value);
    if (list == nullptr) return out;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n && i < kRecipientLimit; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        // Address groups are passed over, and their members are not looked into.
        if (!INTERNET_ADDRESS_IS_MAILBOX(a)) continue;
        const char* mailbox =
            internet_address_mailbox_get_addr(reinterpret_cast<InternetAddressMailbox*>(a));
        if (mailbox != nullptr && *mailbox != '\0') out << QString::fromUtf8(mailbox);
    }
    // The list is owned here and its entries are only borrowed; the mailboxes were copied into
    // QStrings before it goes.
    g_object_unref(list);
    return out;
}

// An address cut out of report text: "rfc822; <a@b.org>", "a@b.org".
QString FieldAddress(const QString& value) {
    // Without a ";" indexOf gives -1, so mid(0) keeps the whole value.
    QString v = value.mid(value.indexOf(u';') + 1).trimmed();
    if (v.startsWith(u'<') && v.endsWith(u'>')) v = v.mid(1, v.size() - 2).trimmed();
    return v;
}

// Finds addresses in running text. The domain needs at least one dot, so "root@localhost" is not
// found. The match can take in punctuation around the address, which Tidy removes.
const QRegularExpression& AddressPattern() {
    static const QRegularExpression re(QStringLiteral(
        "[A-Za-z0-9!#$%&'*+/=?^_`{|}~.\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"));
    return re;
}

QString Tidy(QString address) {
    while (!address.isEmpty() &&
           (address.front() == u'.' || address.front() == u'\'' || address.front() == u'`'))
        address.remove(0, 1);
    while (!address.isEmpty() && (address.back() == u'.' || address.back() == u'-'))
        address.chop(1);
    return address;
}

struct Field {
    QString name;  // lower case
    QString value;
};
using Fields = std::vector<Field>;

// The first field of that name wins, and name must be given in lower case. A missing field and an
// empty one both give empty text.
QString Value(const Fields& fields, const char16_t* name) {
    for (const Field& f : fields) {
        if (f.name == QStringView(name)) return f.value;
    }
    return {};
}

// Groups of "Name: value" lines between blank lines, continuation lines
// joined: the body of a delivery status part, or a header block.
std::vector<Fields> Groups(const QString& text) {
    // The vector always has a last group to fill. A blank line opens another only when that one
    // has fields, so several blank lines in a row leave no empty groups between.
    std::vector<Fields> groups(1);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty()) {
            if (!groups.back().empty()) groups.emplace_back();
            continue;
        }
        // A line that starts with a blank or tab continues the field before it: "Status: 5.1.1"
        // followed by "  (unknown)" gives the value "5.1.1 (unknown)". In a group without fields
        // there is nothing to continue, so the line is read as a field of its own.
        if ((line.front() == u' ' || line.front() == u'\t') && !groups.back().empty()) {
            groups.back().back().value += u' ' + line.trimmed().toString();
            continue;
        }
        const qsizetype colon = line.indexOf(u':');
        // Lines without a colon, or with nothing before it, are dropped.
        if (colon <= 0) continue;
        groups.back().push_back({line.left(colon).trimmed().toString().toLower(),
                                 line.mid(colon + 1).trimmed().toString()});
        if (groups.size() > static_cast<size_t>(kRecipientLimit)) break;
    }
    // Text that ends in blank lines leaves an empty last group. Empty text therefore gives no
    // groups at all, which callers must expect before they use front().
    if (groups.back().empty()) groups.pop_back();
    return groups;
}

// Gives an attached message the same shape as a parsed header block, so that ReturnedRecipient and
// OwnAddresses can read both alike.
Fields MessageFields(GMimeMessage* message) {
    Fields out;
    GMimeHeaderList* list = g_mime_object_get_header_list(AsObject(message));
    const int n = g_mime_header_list_get_count(list);
    for (int i = 0; i < n && i < kPartLimit; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(list, i);
        const char* name = g_mime_header_get_name(h);
        const char* value = g_mime_header_get_value(h);
        if (name == nullptr) continue;
        out.push_back(
            {QString::fromUtf8(name).toLower(), QString::fromUtf8(value != nullptr ? value : "")});
    }
    return out;
}

// What a text says about a failure. None means it gives no hint; status holds the code that
// decided, and stays empty when only words did.
struct Reason {
    enum Kind { None, Soft, Hard } kind = None;
    QString status;
    bool coded() const { return !status.isEmpty(); }
};

const QRegularExpression& EnhancedCode() {
    static const QRegularExpression re(
        QStringLiteral("(?<![\\d.])([245])\\.(\\d{1,3})\\.(\\d{1,3})(?![\\d.])"));
    return re;
}

// Finds a three-digit SMTP reply code that stands alone: "550-Rejected" gives 550, while "1550"
// and "587" give nothing. The character before the code is part of the match, so the code must be
// read from group 1.
const QRegularExpression& ReplyCode() {
    static const QRegularExpression re(
        QStringLiteral("(?:^|[\\s(\\[;])([45][0-5]\\d)(?=[\\s\\-:;,)]|$)"));
    return re;
}

// Full mailboxes are temporary however they are coded: the owner can make
// room (the X.2.2 status is a persistent transient failure).
bool IsQuota(const QString& lower) { return ContainsAny(lower, kQuotaWords); }

bool IsPermanentPhrase(const QString& lower) { return ContainsAny(lower, kPermanentWords); }

bool IsTransientPhrase(const QString& lower) {
    return IsQuota(lower) || ContainsAny(lower, kTransientWords);
}

// Expects a match of EnhancedCode; group 1, the class, is left to the caller.
bool IsDetailTwoTwo(const QRegularExpressionMatch& m) {
    return m.captured(2) == u"2" && m.captured(3) == u"2";
}

// The reason a piece of a report gives: a status code, a reply code, or
// words that say permanent or temporary.
Reason ReasonIn(const QString& text) {
    // Codes outrank words, and an enhanced code outranks a reply code. "550 5.1.1 User unknown" is
    // hard with status 5.1.1, "550 5.2.2 Rejected" is soft with 5.2.2, and "552 Mailbox full" is
    // soft with 552 because of its words.
    const QString lower = text.toLower();
    Reason r;
    auto it = EnhancedCode().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Class 2 means success. A quoted SMTP dialogue can hold "250 2.1.0 Ok" ahead of the
        // refusal, so the search goes on to the next code.
        if (m.captured(1) == u"2") continue;
        r.status = m.captured(0);
        r.kind = m.captured(1) == u"5" && !IsDetailTwoTwo(m) && !IsQuota(lower) ? Reason::Hard
                                                                                : Reason::Soft;
        return r;
    }
    const QRegularExpressionMatch code = ReplyCode().match(text);
    if (code.hasMatch()) {
        r.status = code.captured(1);
        r.kind = r.status.front() == u'5' && !IsQuota(lower) ? Reason::Hard : Reason::Soft;
        return r;
    }
    // Temporary words are tried first, so a text with both kinds is soft and does not cost the
    // recipient its address.
    if (IsTransientPhrase(lower)) {
        r.kind = Reason::Soft;
    } else if (IsPermanentPhrase(lower)) {
        r.kind = Reason::Hard;
    }
    return r;
}

// Runs of white space, line breaks included, become single blanks before the length is measured.
QString Shortened(const QString& text) {
    QString t = text.simplified();
    if (t.size() > kReasonLength) t = t.left(kReasonLength);
    return t;
}

// What is left to spend for one call of ReadBounce: bytes of decoded text and MIME nodes. Attached
// messages draw on the same amounts, so nesting cannot multiply the work.
struct Budget {
    qsizetype text = kMessageText;
    int parts = kPartLimit;
};

// The decoded text of a leaf part, at most `limit` bytes of it, as UTF-8.
QString PartText(GMimePart* part, Budget& budget) {
    // With 100 KiB left in the budget, a part of 200 KiB gives its first 100 KiB; after that
    // further parts give empty text.
    const qsizetype limit = std::min(kPartText, budget.text);
    if (limit <= 0) return {};
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) return {};
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    if (raw == nullptr) return {};
    // The stream belongs to the part and keeps its position, so it is wound back before reading.
    g_mime_stream_reset(raw);
    GRef<GMimeStream> filtered(g_mime_stream_filter_new(raw));
    auto* filter = reinterpret_cast<GMimeStreamFilter*>(filtered.get());
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    // The other encodings leave the bytes as they are and need no filter.
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 ||
        encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
        GRef<GMimeFilter> decode(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(filter, decode.get());
    }
    const char* charset = g_mime_object_get_content_type_parameter(AsObject(part), "charset");
    // The charset filter must be added after the decoder, since filters run in the order they were
    // added and it needs decoded bytes.
    if (charset != nullptr && g_ascii_strcasecmp(charset, "utf-8") != 0 &&
        g_ascii_strcasecmp(charset, "us-ascii") != 0) {
        GRef<GMimeFilter> convert(g_mime_filter_charset_new(charset, "UTF-8"));
        // For a charset the converter doesn't know there is no filter; the bytes are then read as
        // UTF-8, with replacement characters where they do not fit.
        if (convert) g_mime_stream_filter_add(filter, convert.get());
    }
    QByteArray bytes;
    char buffer[4096];
    while (bytes.size() < limit) {
        const ssize_t n = g_mime_stream_read(filtered.get(), buffer, sizeof buffer);
        if (n <= 0) break;
        // The last block is trimmed so that the total never passes limit. The cut can fall inside
        // a multi-byte character, which fromUtf8 turns into a replacement character.
        bytes.append(buffer, static_cast<qsizetype>(std::min<qsizetype>(n, limit - bytes.size())));
    }
    budget.text -= bytes.size();
    return QString::fromUtf8(bytes);
}

QString WithoutTags(const QString& html) {
    static const QRegularExpression breaks(QStringLiteral("<\\s*(br|/p|/div|/tr|/li|/h\\d)[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hidden(
        QStringLiteral("<(style|script)[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString t = html;
    // Styles and scripts go first, with their content, while their tags still mark where they end.
    // Line-breaking tags then become line feeds before the remaining tags go, because the later
    // reading depends on lines and paragraphs.
    t.remove(hidden);
    t.replace(breaks, QStringLiteral("\n"));
    t.remove(tags);
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    t.replace(QStringLiteral("&#64;"), QStringLiteral("@"));
    // Must come last: "&amp;lt;" is then the literal text "&lt;" and is not resolved a second time
    // to "<".
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return t;
}

// The leaf parts of one message, sorted by use. The pointers are borrowed from the parsed message
// and are not released here.
struct Parts {
    bool report = false;  // a multipart/report of delivery status
    std::vector<GMimePart*> statuses;
    std::vector<GMimePart*> plain;
    std::vector<GMimePart*> html;
    std::vector<GMimePart*> returnedHeaders;
    std::vector<GMimeMessage*> messages;
};

bool IsType(GMimeObject* o, const char* type, const char* subtype) {
    GMimeContentType* ct = g_mime_object_get_content_type(o);
    return ct != nullptr && g_mime_content_type_is_type(ct, type, subtype);
}

// The returned message, when a server attaches it as text.
bool IsReturnedCopy(GMimeObject* o) {
    const char* disposition = g_mime_object_get_disposition(o);
    // An attachment counts as a copy whatever its description says. Reading it as report text
    // would take the returned mail's own addresses and words for the server's.
    if (disposition != nullptr && g_ascii_strcasecmp(disposition, "attachment") == 0) return true;
    const char* description = g_mime_object_get_header(o, "Content-Description");
    if (description == nullptr) return false;
    const QString d = QString::fromUtf8(description).toLower();
    return ContainsAny(d, kCopyDescriptions);
}

// Walks the MIME tree in document order and files each leaf under its use. Each node counts
// against the budget, containers too; once it is spent, the remaining nodes are skipped.
void Collect(GMimeObject* o, Parts& parts, Budget& budget) {
    if (o == nullptr || --budget.parts < 0) return;
    if (GMIME_IS_MULTIPART(o)) {
        if (IsType(o, "multipart", "report")) {
            const char* type = g_mime_object_get_content_type_parameter(o, "report-type");
            if (type != nullptr && g_strrstr(type, "delivery-status") != nullptr)
                parts.report = true;
        }
        auto* multipart = reinterpret_cast<GMimeMultipart*>(o);
        const int n = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < n; ++i) Collect(g_mime_multipart_get_part(multipart, i), parts, budget);
        return;
    }
    // An attached message is noted but not entered. Read opens it as a message of its own, and
    // ReturnedHeaders takes its header fields.
    if (GMIME_IS_MESSAGE_PART(o)) {
        GMimeMessage* m = g_mime_message_part_get_message(reinterpret_cast<GMimeMessagePart*>(o));
        if (m != nullptr) parts.messages.push_back(m);
        return;
    }
    if (!GMIME_IS_PART(o)) return;
    auto* part = reinterpret_cast<GMimePart*>(o);
    // Status and header parts are tested before IsReturnedCopy, so they are still used when a
    // server marks them as attachments.
    if (IsType(o, "message", "delivery-status") || IsType(o, "message", "global-delivery-status")) {
        parts.statuses.push_back(part);
    } else if (IsType(o, "text", "rfc822-headers") || IsType(o, "text", "global-headers")) {
        parts.returnedHeaders.push_back(part);
    } else if (IsReturnedCopy(o)) {
        return;
    } else if (IsType(o, "text", "plain")) {
        parts.plain.push_back(part);
    } else if (IsType(o, "text", "html")) {
        parts.html.push_back(part);
    }
}

// Gathers recipients without duplicates, comparing addresses without regard to case. The map finds
// an entry; order keeps the sequence in which the addresses were first seen.
struct Found {
    std::map<QString, FailedRecipient> byAddress;  // lower-case address
    std::vector<QString> order;

    void add(const QString& address, bool hard, const QString& status, const QString& text) {
        const QString key = address.toLower();
        auto it = byAddress.find(key);
        if (it == byAddress.end()) {
            // At the limit new addresses are ignored, but a known one can still turn from soft to
            // hard.
            if (order.size() >= static_cast<size_t>(kRecipientLimit)) return;
            order.push_back(key);
            byAddress[key] = {address, hard, status, Shortened(text)};
        } else if (hard && !it->second.hard) {
            it->second = {it->second.address, true, status, Shortened(text)};
        }
    }
    std::vector<FailedRecipient> list() const {
        std::vector<FailedRecipient> out;
        for (const QString& key : order) out.push_back(byAddress.at(key));
        return out;
    }
};

// Each recipient of the delivery status parts that failed or was delayed.
// Nothing when no recipient group says so.
std::optional<std::vector<FailedRecipient>> FromStatusParts(const Parts& parts, Budget& budget) {
    // Tells "no failed or delayed group" apart from "such groups, but no usable address": the
    // first returns nullopt, the second an empty list.
    bool read = false;
    Found found;
    for (GMimePart* part : parts.statuses) {
        for (const Fields& group : Groups(PartText(part, budget))) {
            // Only the first word counts, without a comment behind it: "Failed (user unknown)"
            // gives "failed".
            const QString action =
                Value(group, u"action").section(u' ', 0, 0).section(u'(', 0, 0).toLower();
            if (action != u"failed" && action != u"delayed") continue;
            read = true;
            // The original recipient is the address as the sender gave it; forwarding may have
            // changed the final one, which serves only when the original is missing or not valid.
            QString address = FieldAddress(Value(group, u"original-recipient"));
            if (!addresses::IsValidAddress(address))
                address = FieldAddress(Value(group, u"final-recipient"));
            if (!addresses::IsValidAddress(address)) continue;
            // Drops the type before the text: "smtp; 550 5.1.1 User unknown" becomes "550 5.1.1
            // User unknown".
            QString diagnostic = Value(group, u"diagnostic-code");
            diagnostic = diagnostic.mid(diagnostic.indexOf(u';') + 1).trimmed();
            const QString statusField = Value(group, u"status");
            const QRegularExpressionMatch code = EnhancedCode().match(statusField);
            Reason reason;
            if (code.hasMatch()) {
                reason.status = code.captured(0);
                // A 5.x.x status is still soft when it is 5.2.2 or when the diagnostic speaks of a
                // full mailbox.
                reason.kind = code.captured(1) == u"5" && !IsDetailTwoTwo(code) &&
                                      !IsQuota(diagnostic.toLower())
                                  ? Reason::Hard
                                  : Reason::Soft;
            } else {
                reason = ReasonIn(diagnostic);
                // Without a Status code, only a code in the diagnostic can make the failure hard;
                // words alone leave it soft.
                if (!reason.coded()) reason.kind = Reason::Soft;
            }
            // A delayed delivery is still being tried, so it stays soft even with a 5.x.x code.
            const bool hard = action == u"failed" && reason.kind == Reason::Hard;
            found.add(address, hard, reason.status,
                      diagnostic.isEmpty() ? statusField : diagnostic);
        }
    }
    if (!read) return std::nullopt;
    return found.list();
}

// One sign is enough: the X-Failed-Recipients header, a sender name or service address typical of
// mail servers, or a known subject.
bool LooksLikeBounce(GMimeMessage* m) {
    GMimeObject* o = AsObject(m);
    if (g_mime_object_get_header(o, "X-Failed-Recipients") != nullptr) return true;
    const char* from = g_mime_object_get_header(o, "From");
    if (from != nullptr) {
        const QString f = QString::fromUtf8(from).toLower();
        if (f.contains(u"mail delivery")) return true;
        for (const QString& a : HeaderAddresses(from))
            if (IsServiceAddress(a)) return true;
    }
    const char* subject = g_mime_message_get_subject(m);
    if (subject == nullptr) return false;
    return ContainsAny(QString::fromUtf8(subject).toLower(), kBounceSubjects);
}

bool IsAutomaticReply(GMimeMessage* m, const QString& text) {
    GMimeObject* o = AsObject(m);
    if (const char* auto_ = g_mime_object_get_header(o, "Auto-Submitted")) {
        // Parameters and comments are cut off, so "auto-replied; x=y" is read as "auto-replied".
        // Any value but "no" marks an automatic message.
        const QString v = QString::fromUtf8(auto_).section(u';', 0, 0).section(u'(', 0, 0);
        if (v.trimmed().toLower() != u"no") return true;
    }
    for (const char* name :
         {"X-Autoreply", "X-Autorespond", "X-Autoresponder", "X-Auto-Reply", "X-Vacation"}) {
        if (g_mime_object_get_header(o, name) != nullptr) return true;
    }
    if (const char* precedence = g_mime_object_get_header(o, "Precedence")) {
        if (QString::fromUtf8(precedence).trimmed().toLower() == u"auto_reply") return true;
    }
    const char* subject = g_mime_message_get_subject(m);
    const QString s = subject != nullptr ? QString::fromUtf8(subject).toLower() : QString();
    if (s.startsWith(u"auto:") || ContainsAny(s, kReplySubjects)) return true;
    // Limited to the first 2000 characters, where a reply states its purpose, so that words in a
    // long quoted mail further down do not count.
    return ContainsAny(text.left(2000).toLower(), kReplyTexts);
}

bool IsCopySeparator(const QString& lower) {
    if (ContainsAny(lower, kCopySeparators)) return true;
    const QString t = lower.trimmed();
    // Catches dividers such as "----- Original Message -----", which the caller passes in lower
    // case.
    return t.startsWith(u"--") && t.contains(u"original message");
}

// The pattern is anchored at the start, so the line must come without leading blanks. Such lines
// belong to a quoted mail header, and their addresses are no sign of failure.
bool IsHeaderLine(const QString& trimmed) {
    static const QRegularExpression re(
        QStringLiteral("^(from|to|cc|bcc|reply-to|sender|return-path|subject|date|message-id|"
                       "received|delivered-to|x-original-to|envelope-to|in-reply-to|references):"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(trimmed).hasMatch();
}

// The human-readable text of the bounce, lines without quote marks, up to
// the copy of the returned message.
QStringList ReportLines(const Parts& parts, Budget& budget) {
    QStringList lines;
    // HTML is used only when there is no plain text part, as the two normally carry the same
    // report.
    const std::vector<GMimePart*>& texts = parts.plain.empty() ? parts.html : parts.plain;
    int used = 0;
    for (GMimePart* part : texts) {
        if (++used > kTextParts) break;
        QString text = PartText(part, budget);
        if (parts.plain.empty()) text = WithoutTags(text);
        for (QString line : text.split(u'\n')) {
            if (line.endsWith(u'\r')) line.chop(1);
            while (line.startsWith(u'>')) line = line.mid(line.startsWith(u"> ") ? 2 : 1);
            // Ends this part only; a following text part is still read.
            if (IsCopySeparator(line.toLower())) break;
            lines << line;
        }
        // Keeps the last paragraph of one part from running into the first of the next.
        lines << QString();
    }
    return lines;
}

// An address seen in the report, with the reason and text of the piece it stood in. The reason's
// kind is None when that piece gives no hint.
struct Candidate {
    QString address;
    Reason reason;
    QString text;
    bool listed = false;  // the address begins its line, as failed addresses are listed
};

// Does all its work in the constructor: lines are gathered into paragraphs at blank lines, and
// read() turns each into candidates or adds it to the statements. Both results are complete once
// the object exists.
class TextReading {
public:
    TextReading(const QStringList& lines, const std::vector<QString>& excluded) {
        for (const QString& e : excluded) excluded_.push_back(e.toLower());
        QStringList paragraph;
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty()) {
                read(paragraph);
                paragraph.clear();
            } else {
                paragraph << line;
            }
        }
        // The last paragraph may have no blank line after it; read() ignores an empty one.
        read(paragraph);
    }

    std::vector<Candidate> candidates;
    QString statements;  // the paragraphs without an address

private:
    bool excluded(const QString& address) const {
        return std::find(excluded_.begin(), excluded_.end(), address.toLower()) !=
                   excluded_.end() ||
               IsServiceAddress(address);
    }

    QStringList addressesIn(const QString& line) const {
        QStringList out;
        if (IsHeaderLine(line.trimmed())) return out;
        auto it = AddressPattern().globalMatch(line);
        while (it.hasNext()) {
            const QString a = Tidy(it.next().captured(0));
            if (!excluded(a) && !out.contains(a, Qt::CaseInsensitive)) out << a;
        }
        return out;
    }

    bool beginsWithAddress(const QString& line) const {
        QString t = line.trimmed();
        if (t.startsWith(u'<')) t.remove(0, 1);
        const QRegularExpressionMatch m = AddressPattern().match(t);
        return m.hasMatch() && m.capturedStart() == 0 && !IsHeaderLine(t);
    }

    void read(const QStringList& paragraph) {
        if (paragraph.isEmpty()) return;
        // A paragraph that lists addresses falls into one piece per listed
        // address with the lines below it.
        std::vector<QStringList> pieces(1);
        // Runs parallel to pieces. The first piece holds the lines ahead of any listed address, so
        // it is not listed and may stay empty.
        std::vector<bool> listed(1, false);
        for (const QString& line : paragraph) {
            // An excluded address at the start of a line opens no piece; the line stays with the
            // piece above.
            if (beginsWithAddress(line) && !addressesIn(line).isEmpty()) {
                pieces.emplace_back();
                listed.push_back(true);
            }
            pieces.back() << line;
        }
        bool any = false;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].isEmpty()) continue;
            const QString text = pieces[i].join(u'\n');
            QStringList found;
            for (const QString& line : pieces[i]) {
                for (const QString& a : addressesIn(line))
                    if (!found.contains(a, Qt::CaseInsensitive)) found << a;
            }
            if (found.isEmpty()) continue;
            any = true;
            const Reason reason = ReasonIn(text);
            // Addresses in one piece share its reason, but only the first can be the listed one;
            // the others are mentions in its text.
            for (int k = 0; k < found.size(); ++k)
                candidates.push_back({found[k], reason, text, listed[i] && k == 0});
        }
        if (!any) statements += paragraph.join(u'\n') + u'\n';
    }

    std::vector<QString> excluded_;
};

// Whatever the words around the addresses say for all of them.
Reason StatementReason(const QString& statements) {
    // Works from words alone, so status stays empty; without statements the kind is None.
    Reason r;
    const QString lower = statements.toLower();
    if (IsTransientPhrase(lower)) {
        r.kind = Reason::Soft;
    } else if (IsPermanentPhrase(lower)) {
        r.kind = Reason::Hard;
    }
    return r;
}

// The header blocks of the returned message: text/rfc822-headers parts and
// attached messages.
std::vector<Fields> ReturnedHeaders(const Parts& parts, Budget& budget) {
    std::vector<Fields> blocks;
    for (GMimePart* part : parts.returnedHeaders) {
        std::vector<Fields> groups = Groups(PartText(part, budget));
        // Only the first group is the header; after a blank line the body may follow.
        if (!groups.empty()) blocks.push_back(std::move(groups.front()));
    }
    for (GMimeMessage* m : parts.messages) blocks.push_back(MessageFields(m));
    return blocks;
}

// The one recipient the returned message names, if it names only one.
QString ReturnedRecipient(const std::vector<Fields>& blocks, const std::vector<QString>& excluded) {
    static const QRegularExpression receivedFor(QStringLiteral("\\bfor\\s+<([^>\\s]+)>"));
    QStringList found;
    auto note = [&](const QString& a) {
        if (!addresses::IsValidAddress(a) || IsServiceAddress(a)) return;
        for (const QString& e : excluded)
            if (a.compare(e, Qt::CaseInsensitive) == 0) return;
        if (!found.contains(a, Qt::CaseInsensitive)) found << a;
    };
    for (const Fields& block : blocks) {
        for (const Field& f : block) {
            if (f.name == u"x-original-to" || f.name == u"delivered-to" ||
                f.name == u"envelope-to" || f.name == u"x-envelope-to" || f.name == u"to" ||
                f.name == u"cc") {
                for (const QString& a : HeaderAddresses(f.value.toUtf8().constData())) note(a);
            } else if (f.name == u"received") {
                const QRegularExpressionMatch m = receivedFor.match(f.value);
                if (m.hasMatch()) note(m.captured(1));
            }
        }
    }
    // With two or more different addresses nothing tells which one failed, so none is named.
    return found.size() == 1 ? found.front() : QString();
}

// The bounce's own addresses and the sender's: never a failed recipient.
std::vector<QString> OwnAddresses(GMimeMessage* m, const std::vector<Fields>& returned,
                                  const QStringList& own) {
    std::vector<QString> out(own.begin(), own.end());
    auto add = [&](const char* value) {
        for (const QString& a : HeaderAddresses(value)) out.push_back(a);
    };
    for (const char* name : {"From", "To", "Cc", "Reply-To", "Sender", "Return-Path"})
        add(g_mime_object_get_header(AsObject(m), name));
    // Only the sender fields of the returned mail are excluded. Its To and Cc stay available, as
    // they may name the failed recipient.
    for (const Fields& block : returned)
        for (const char16_t* name : {u"from", u"reply-to", u"sender", u"return-path"})
            add(Value(block, name).toUtf8().constData());
    return out;
}

BounceReading Bounce(std::vector<FailedRecipient> recipients) {
    return {MessageKind::Bounce, std::move(recipients)};
}

BounceReading FromText(GMimeMessage* m, const Parts& parts, const QStringList& lines,
                       const QStringList& ownAddresses, Budget& budget) {
    // The returned headers come first because the exclusion list needs the original sender from
    // them, and TextReading needs that list.
    const std::vector<Fields> returned = ReturnedHeaders(parts, budget);
    const std::vector<QString> excluded = OwnAddresses(m, returned, ownAddresses);
    const TextReading reading(lines, excluded);
    const QString all = lines.join(u'\n');
    const Reason overall = ReasonIn(all);
    const Reason stated = StatementReason(reading.statements);

    // An address repeated in several pieces, in whatever case, still counts as one, so the
    // report's overall reason can be applied to it.
    std::set<QString> distinct;
    for (const Candidate& c : reading.candidates) distinct.insert(c.address.toLower());
    const bool single = distinct.size() == 1;

    Found found;
    auto record = [&](const QString& address, Reason reason, const QString& text) {
        // An address without any reason is not recorded, as it may be a mere mention.
        if (!addresses::IsValidAddress(address) || reason.kind == Reason::None) return;
        found.add(address, reason.kind == Reason::Hard, reason.status, text);
    };
    // A listed address, or one a header names, takes the report's words
    // where its own lines have none; with one address, a code anywhere.
    auto withReport = [&](const Reason& own, bool one) {
        if (own.kind != Reason::None) {
            // A piece that says only "user unknown" takes over a code such as 5.1.1 from elsewhere
            // in the report, provided both agree on hard or soft.
            if (!own.coded() && one && overall.coded() && overall.kind == own.kind) return overall;
            return own;
        }
        // With several addresses a code elsewhere may belong to another one, so only the
        // paragraphs without addresses speak for all.
        return one && overall.kind != Reason::None ? overall : stated;
    };
    // Lines that give their own reason first: their words are the server's text.
    for (const Candidate& c : reading.candidates) {
        if (c.reason.kind != Reason::None) record(c.address, withReport(c.reason, single), c.text);
    }
    // Addresses that neither begin a line nor have a reason of their own are passed over here.
    for (const Candidate& c : reading.candidates) {
        if (c.listed && c.reason.kind == Reason::None)
            record(c.address, withReport(c.reason, single), c.text);
    }
    if (const char* header = g_mime_object_get_header(AsObject(m), "X-Failed-Recipients")) {
        const QStringList failed = QString::fromUtf8(header).split(u',', Qt::SkipEmptyParts);
        for (const QString& item : failed) {
            const QString address = FieldAddress(item.trimmed());
            Reason own;
            QString text = all;
            // Looks for the report's own words on this address; when several pieces give a reason,
            // the last one is used. Otherwise the whole report serves as text.
            for (const Candidate& c : reading.candidates) {
                if (c.address.compare(address, Qt::CaseInsensitive) == 0 &&
                    c.reason.kind != Reason::None) {
                    own = c.reason;
                    text = c.text;
                }
            }
            record(address, withReport(own, failed.size() == 1), text);
        }
    }
    // Last resort, used only when the report text names no address at all: the returned mail's
    // single recipient, with the report's overall reason.
    if (found.order.empty() && reading.candidates.empty()) {
        const QString address = ReturnedRecipient(returned, excluded);
        if (!address.isEmpty()) record(address, withReport({}, true), all);
    }
    if (found.order.empty()) return {};
    return Bounce(found.list());
}

// Judges one message and, through recursion, the messages attached to it. The order of the steps
// matters, since the first source that gives an answer decides.
BounceReading Read(GMimeMessage* m, int depth, const QStringList& own, Budget& budget) {
    Parts parts;
    Collect(g_mime_message_get_mime_part(m), parts, budget);
    // A status report is final: when it names no failed or delayed recipient, the words of the
    // text are not tried in its place.
    if (parts.report || !parts.statuses.empty()) {
        std::optional<std::vector<FailedRecipient>> r = FromStatusParts(parts, budget);
        if (r) return Bounce(std::move(*r));
        // A report of delivery, or one that cannot be read: it stays for a person.
        return {};
    }
    // Attached messages come before the outer text, so a bounce forwarded by a person is still
    // read. Only a bounce is taken from them; an attached automatic reply says nothing about this
    // message.
    if (depth < kDepthLimit) {
        for (GMimeMessage* inner : parts.messages) {
            BounceReading r = Read(inner, depth + 1, own, budget);
            if (r.kind == MessageKind::Bounce) return r;
        }
    }
    const QStringList lines = ReportLines(parts, budget);
    // Tested before the reply check because bounces often carry Auto-Submitted too. What FromText
    // returns is final, even when it found no recipient.
    if (LooksLikeBounce(m)) return FromText(m, parts, lines, own, budget);
    if (depth == 0 && IsAutomaticReply(m, lines.join(u'\n')))
        return {MessageKind::AutomaticReply, {}};
    return {};
}

}  // namespace

BounceReading ReadBounce(QByteArrayView message, const QStringList& ownAddresses) {
    try {
        net::EnsureGMime();
        // GMime reads the bytes where they are: a memory stream that does not
        // own its array neither copies nor frees it.
        GByteArray view{reinterpret_cast<guint8*>(const_cast<char*>(message.data())),
                        static_cast<guint>(std::min(message.size(), kMessageLimit))};
        GRef<GMimeStream> stream(g_mime_stream_mem_new());
        // The view is declared before the stream and so outlives it, and the caller's bytes must
        // stay unchanged until the reading is done.
        g_mime_stream_mem_set_byte_array(reinterpret_cast<GMimeStreamMem*>(stream.get()), &view);
        GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
        // Lets the parts refer back to this stream for their content in place of holding copies,
        // which is why the stream must live as long as the message.
        g_mime_parser_set_persist_stream(parser.get(), TRUE);
        GRef<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
        if (!parsed) return {};
        Budget budget;
        return Read(parsed.get(), 0, ownAddresses, budget);
    } catch (const std::exception&) {
        // A failure while reading gives the same default result as a message that cannot be
        // parsed, and does not reach the caller as an exception.
        return {};
    }
}

}  // namespace kestrom::requests
