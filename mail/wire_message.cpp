/*
 * Turns an OutgoingMessage into the bytes that go to the server and keeps them in a file.
 * WireHeaders puts the message's own header lines together, folding and encoding them with GMime
 * and, where a line stays too long, with EncodedWords. WriteWireMessage has GMime build the body
 * from TextPart and FilePart, then writes headers and body one after the other. MessageFile
 * creates a temporary file, has it written and, when the message has a signer, signs it last,
 * since a signature covers the finished bytes. Failures to open or write are thrown.
 */
#include "mail/wire_message.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cerrno>

#include "mail/dkim_signer.h"
#include "net/gobject_ref.h"
#include "net/mime_text.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::mail {

namespace {

// A header value on one line: line breaks and other control characters
// become blanks.
QString OneLine(const QString& text) {
    // A line break left in a subject or a name would end its header and begin another.
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
    }
    return out;
}

bool IsAscii(const QByteArray& bytes) {
    for (char c : bytes) {
        // char may be signed, and a byte from 0x80 up would then compare as negative; hence the
        // cast.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// GMime's strings come from GLib's allocator and must go back through g_free, not delete.
struct GFree {
    void operator()(char* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFree>;

using net::GRef;

GMimeFormatOptions* Format() {
    // Made on first use and shared for the rest of the process, so nobody frees it. The DOS
    // newline format makes GMime write CR LF.
    static GMimeFormatOptions* format = [] {
        GMimeFormatOptions* f = g_mime_format_options_new();
        g_mime_format_options_set_newline_format(f, GMIME_NEWLINE_FORMAT_DOS);
        return f;
    }();
    return format;
}

constexpr qsizetype kLineLength = 78;  // without the CR LF

// "Name: value" folded to the line length mail wants, CR LF at the end.
QByteArray Folded(const char* name, const QByteArray& value) {
    const QByteArray line = QByteArray(name) + ": " + value;
    GText folded(g_mime_utils_unstructured_header_fold(nullptr, Format(), line.constData()));
    QByteArray out(folded.get());
    // Line ends are first brought to bare LF and those at the end removed, so that whatever the
    // folding returned, the result has CR LF throughout and exactly one at its end.
    out.replace("\r\n", "\n");
    while (out.endsWith('\n')) out.chop(1);
    out.replace("\n", "\r\n");
    return out + "\r\n";
}

bool FitsLines(const QByteArray& lines) {
    for (const QByteArray& line : lines.split('\n')) {
        // The CR is not counted: a line of 78 characters and its CR LF still fits.
        if (line.size() - (line.endsWith('\r') ? 1 : 0) > kLineLength) return false;
    }
    return true;
}

// The text as base64 encoded words, each on a line of its own after the
// first and none longer than the line length. A character's UTF-8 bytes
// stay in one word, as decoders need, and a word but the last takes whole
// groups of three bytes where it can, since some decoders run the base64
// of adjacent words together and stop at padding. firstRoom is what the
// first line has left after the header's name.
QList<QByteArray> EncodedWords(const QByteArray& utf8, qsizetype firstRoom) {
    static const QByteArray open = "=?utf-8?B?", close = "?=";
    // The 12 are the characters of open and close, and 75 is the longest encoded word the mail
    // standard allows. Base64 makes 4 characters of 3 bytes: a room of 77 gives (75 - 12) / 4 * 3
    // = 45 bytes, a word of 72 characters. At least 1 is returned, so that a long header name
    // cannot stall the loop.
    const auto bytesFor = [](qsizetype room) {
        return std::max<qsizetype>(1, (std::min<qsizetype>(room, 75) - 12) / 4 * 3);
    };
    const auto startsCharacter = [&utf8](qsizetype i) {
        // UTF-8 continuation bytes have the form 10xxxxxx; a cut may go before any other byte, or
        // at the end.
        return i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    };
    QList<QByteArray> words;
    qsizetype at = 0;
    while (at < utf8.size()) {
        // Later lines begin with the blank that PiecesLine puts there, which costs one character
        // of the length.
        const qsizetype most =
            std::min(bytesFor(words.isEmpty() ? firstRoom : kLineLength - 1), utf8.size() - at);
        qsizetype take = most;
        // If the rest fits, it goes whole, and padding at its end does no harm.
        if (at + most < utf8.size()) {
            take = 0;
            // Looks for a cut at a whole group of three bytes that is also a character's start.
            // Twelve steps are enough for text of equally long characters: with four-byte ones and
            // 45 bytes of room, 45, 42 and 39 fail and 36 is taken.
            for (qsizetype t = most; t > 0 && take == 0 && t > most - 12; --t) {
                if (t % 3 == 0 && startsCharacter(at + t)) take = t;
            }
            // In mixed text the two may not meet; then whole characters count for more than whole
            // groups.
            for (qsizetype t = most; t > 0 && take == 0; --t) {
                if (startsCharacter(at + t)) take = t;
            }
            // Reached when the room is smaller than one character: the character is split, but the
            // loop still moves on.
            if (take == 0) take = most;
        }
        words << open + utf8.mid(at, take).toBase64() + close;
        at += take;
    }
    return words;
}

// "Name: " and the words, folded between them; then the tail (an address)
// on a line of its own.
QByteArray PiecesLine(const char* name, const QByteArray& utf8, const QByteArray& tail = {}) {
    const QByteArray head = QByteArray(name) + ": ";
    QByteArray out = head;
    // The first word shares its line with the name: "Subject: " takes 9 characters and leaves 69,
    // which is 42 bytes in a word of 68.
    const QList<QByteArray> words = EncodedWords(utf8, kLineLength - head.size());
    out += words.join("\r\n ");
    if (!tail.isEmpty()) out += (words.isEmpty() ? "" : "\r\n ") + tail;
    return out + "\r\n";
}

// An unstructured header: folded at its blanks, with encoded words for
// non-ASCII text; text that cannot fold to the line length goes as encoded
// words in pieces, which a reader joins again without a gap.
QByteArray TextHeader(const char* name, const QString& text) {
    const QByteArray utf8 = OneLine(text).toUtf8();
    QByteArray value = utf8;
    if (!IsAscii(utf8)) {
        GText encoded(g_mime_utils_header_encode_text(Format(), utf8.constData(), "utf-8"));
        value = QByteArray(encoded.get());
    }
    const QByteArray folded = Folded(name, value);
    // The pieces are made from utf8, not from value, which may hold encoded words already and
    // would be encoded twice.
    return FitsLines(folded) ? folded : PiecesLine(name, utf8);
}

QByteArray MailboxHeader(const char* name, const QString& displayName, const QString& address) {
    const QByteArray n = OneLine(displayName).toUtf8();
    const QByteArray a = OneLine(address).toUtf8();
    // Without a display name GMime writes the bare address. With one it quotes or encodes the name
    // as needed and puts the address in angle brackets.
    GRef<InternetAddress> box(
        internet_address_mailbox_new(n.isEmpty() ? nullptr : n.constData(), a.constData()));
    GText text(internet_address_to_string(box.get(), Format(), TRUE));
    const QByteArray folded = Folded(name, QByteArray(text.get()));
    // A bare address cannot be cut into encoded words, so it stays as folded even when too long.
    if (FitsLines(folded) || n.isEmpty()) return folded;
    return PiecesLine(name, n, '<' + a + '>');
}

QByteArray RfcDate(const QDateTime& date) {
    // In minutes. The sign is written apart from the magnitude, since division and remainder of a
    // negative number would each bring a minus: -12600 seconds are -210 minutes and give "-0330".
    const int offset = date.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    // The C locale keeps day and month names English, as mail requires, whatever the user's
    // language.
    return QLocale::c().toString(date, QStringLiteral("ddd, d MMM yyyy hh:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
           QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

}  // namespace

QString SenderDomain(const QString& address) {
    // Keeps ASCII letters, digits, dots and hyphens after the last @, so a domain "my_host"
    // becomes "myhost". With no @, or nothing left, it falls back to "localhost", so that a
    // Message-ID has a right-hand side.
    const qsizetype at = address.lastIndexOf(u'@');
    QByteArray domain;
    if (at >= 0) {
        for (QChar c : address.mid(at + 1)) {
            if (c.isLetterOrNumber() && c.unicode() < 0x80)
                domain += static_cast<char>(c.unicode());
            else if (c == u'.' || c == u'-')
                domain += static_cast<char>(c.unicode());
        }
    }
    return QString::fromLatin1(domain.isEmpty() ? QByteArray("localhost") : domain);
}

namespace {

// A value between "<" and ">" keeps neither of them, nor blanks.
QByteArray Bracketed(const QString& text) {
    QByteArray out;
    for (char c : OneLine(text).toUtf8()) {
        // OneLine has made blanks of control characters, so those are dropped here as well.
        if (c != '<' && c != '>' && c != ' ') out += c;
    }
    return out;
}

// The text with its line breaks as bare LF; the writer makes them CR LF.
QByteArray BodyBytes(const QString& text) {
    QString t = text;
    // The pairs go first; otherwise each CR LF would turn into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.toUtf8();
}

bool Needs7bit(const QByteArray& body) {
    // True when the body can go as it is: ASCII without NUL and no line over 998 bytes, the limit
    // mail sets for a line without its CR LF. An empty body passes.
    if (!IsAscii(body) || body.contains('\0')) return false;
    qsizetype start = 0;
    // The = takes in a last line without a line break; after a final one, start equals the size
    // and an empty line is measured.
    while (start <= body.size()) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0) end = body.size();
        if (end - start > 998) return false;
        start = end + 1;
    }
    return true;
}

// Returns a new reference that the caller has to release, as does FilePart.
GMimeObject* TextPart(const QString& text) {
    const QByteArray body = BodyBytes(text);
    GMimePart* part = g_mime_part_new_with_type("text", "plain");
    g_mime_object_set_content_type_parameter(reinterpret_cast<GMimeObject*>(part), "charset",
                                             "utf-8");
    GRef<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(body.constData(), static_cast<size_t>(body.size())));
    // The wrapper's encoding says how the stream's bytes are stored, here plainly. The part's
    // encoding, set below, is applied on writing; quoted-printable also breaks lines that are too
    // long.
    GRef<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, Needs7bit(body)
                                               ? GMIME_CONTENT_ENCODING_7BIT
                                               : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return reinterpret_cast<GMimeObject*>(part);
}

GMimeObject* FilePart(const AttachmentPart& attachment) {
    // Opening it here reports a missing file before any output is written; the contents are read
    // when the body is.
    const int fd = ::open(QFile::encodeName(attachment.path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int number = errno == ENOENT ? err::FileMissing : err::FileAccess;
        throw KestromError(number,
                           ErrorDescription(number) + QStringLiteral(": ") + attachment.path);
    }
    GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
    auto* object = reinterpret_cast<GMimeObject*>(part);
    const QByteArray name = OneLine(attachment.name).toUtf8();
    g_mime_object_set_content_type_parameter(object, "name", name.constData());
    g_mime_object_set_disposition(object, "attachment");
    g_mime_object_set_content_disposition_parameter(object, "filename", name.constData());
    // The stream takes over fd and closes it when it is released.
    GRef<GMimeStream> stream(g_mime_stream_fs_new(fd));
    GRef<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return object;
}

}  // namespace

QByteArray WireHeaders(const OutgoingMessage& m) {
    net::EnsureGMime();
    QByteArray out;
    out += "Date: " + RfcDate(m.date) + "\r\n";
    out += MailboxHeader("From", m.fromName, m.fromAddr);
    if (!m.replyTo.isEmpty()) out += MailboxHeader("Reply-To", {}, m.replyTo);
    // An empty group stands in for the recipients, so that none of them sees the others; their
    // addresses go to the server in the envelope.
    out += "To: undisclosed-recipients:;\r\n";
    out += TextHeader("Subject", m.subject);
    out += "Message-ID: <" + Bracketed(m.identifier) + '.' + Bracketed(m.messageIdRandom) + '@' +
           SenderDomain(m.fromAddr).toLatin1() + ">\r\n";
    for (const QString& extra : m.extraHeaders) {
        // Split at the first ": ", so "X-Note: a: b" has the name "X-Note" and the value "a: b".
        // An entry without that separator, or with no name before it, is left out.
        const qsizetype colon = extra.indexOf(QStringLiteral(": "));
        if (colon <= 0) continue;
        out += TextHeader(extra.left(colon).toLatin1().constData(), extra.mid(colon + 2));
    }
    if (!m.removeAddress.isEmpty()) {
        out += "List-Unsubscribe: <mailto:" + Bracketed(m.removeAddress) + "?subject=remove>\r\n";
    }
    // No blank line follows: the body object writes its own headers next, Content-Type among them,
    // and then the blank line that ends them all.
    out += "MIME-Version: 1.0\r\n";
    return out;
}

void WriteWireMessage(const OutgoingMessage& m, const QString& path) {
    net::EnsureGMime();
    GRef<GMimeObject> body;
    if (m.attachments.empty()) {
        body.reset(TextPart(m.body));
    } else {
        GMimeMultipart* multipart = g_mime_multipart_new_with_subtype("mixed");
        body.reset(reinterpret_cast<GMimeObject*>(multipart));
        const QByteArray boundary = m.boundary.toLatin1();
        // With no boundary given, GMime makes up its own.
        if (!boundary.isEmpty()) g_mime_multipart_set_boundary(multipart, boundary.constData());
        GRef<GMimeObject> text(TextPart(m.body));
        // The multipart takes a reference of its own, so text may release its one at the end of
        // the block.
        g_mime_multipart_add(multipart, text.get());
        for (const AttachmentPart& a : m.attachments) {
            GRef<GMimeObject> part(FilePart(a));
            g_mime_multipart_add(multipart, part.get());
        }
    }
    // Opened only now, so that an attachment that cannot be opened throws before an existing file
    // at path is emptied. The mode 0600 counts only when the file is created.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Raise(err::DeviceIo);
    GRef<GMimeStream> out(g_mime_stream_fs_new(fd));
    const QByteArray headers = WireHeaders(m);
    // A short write counts as a failure, and the first failure skips the remaining steps. What was
    // written by then stays at path.
    bool ok = g_mime_stream_write(out.get(), headers.constData(),
                                  static_cast<size_t>(headers.size())) == headers.size();
    ok = ok && g_mime_object_write_to_stream(body.get(), Format(), out.get()) >= 0;
    ok = ok && g_mime_stream_flush(out.get()) == 0;
    if (!ok) Raise(err::DeviceIo);
}

MessageFile::MessageFile()
    : file_(QDir::tempPath() + QStringLiteral("/kestrom-message-XXXXXX.eml")) {
    // Opening creates the file under a unique name. It is then closed but keeps its name, by which
    // the writer and the signer open it again.
    if (!file_.open()) Raise(err::DeviceIo);
    file_.close();
}

MessageFile::MessageFile(const OutgoingMessage& message) : MessageFile() {
    // The delegated constructor has completed by now, so if writing or signing throws, the
    // destructor still runs and file_ is cleaned up.
    WriteWireMessage(message, file_.fileName());
    if (message.dkim) message.dkim->SignInPlace(file_.fileName());
}

}  // namespace kestrom::mail
