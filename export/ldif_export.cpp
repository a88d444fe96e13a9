/*
 * Builds LDIF text from UTF-8 addresses and group names and appends it to an OutputFile, with
 * helpers for file names and the scratch folder. Each value passes up to two separate tests:
 * whether a distinguished name needs it escaped, and whether a line can carry the result or needs
 * base64. An address that passes both goes straight into the output buffer. The output only grows
 * at its end, so member lines can be gathered in a second file and copied behind the group heading
 * by PutGroupFile.
 */
#include "export/ldif_export.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <vector>

#include "export/output_file.h"
#include "platform/clock.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::exports {

namespace {

// A byte LDIF can carry inside a plain value (UTF-8's bytes cannot).
bool IsPlainByte(char c) {
    // The cast matters where char is signed: the bytes of "é", C3 and A9, would be negative there
    // and pass the test against 0x80.
    const auto b = static_cast<unsigned char>(c);
    return b != 0 && b != '\r' && b != '\n' && b < 0x80;
}

// Empty is settled first because front() and back() need at least one byte. After "attr:", a
// leading ":" would read as the base64 mark, "<" as a URL, and a leading space as part of the
// separator.
bool IsSafeLdifValue(QByteArrayView value) {
    if (value.isEmpty()) return true;
    const char first = value.front();
    if (first == ' ' || first == ':' || first == '<' || value.back() == ' ') return false;
    for (const char c : value) {
        if (!IsPlainByte(c)) return false;
    }
    return true;
}

// NUL is listed so that NeedsDnEscape sends such a value to EscapeDn, which writes it as a hex
// pair before it gets to ask here.
bool IsDnSpecial(char c) {
    switch (c) {
        case ',':
        case '+':
        case '"':
        case '\\':
        case '<':
        case '>':
        case ';':
        case '=':
        case '\0':
            return true;
        default:
            return false;
    }
}

// "#" counts only in front and a space only at either end: "#1" needs escaping, "a#1" and "a b" do
// not.
bool NeedsDnEscape(QByteArrayView value) {
    if (value.isEmpty()) return false;
    if (value.front() == '#' || value.front() == ' ' || value.back() == ' ') return true;
    for (const char c : value) {
        if (IsDnSpecial(c)) return true;
    }
    return false;
}

QByteArray EscapeDn(QByteArrayView value) {
    QByteArray escaped;
    escaped.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\0') {
            escaped += "\\00";
            continue;
        }
        if (IsDnSpecial(c) || (i == 0 && (c == '#' || c == ' ')) ||
            (c == ' ' && i == value.size() - 1)) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// "attr: value", or "attr:: " and the value in base64 when LDIF cannot carry it.
void PutLine(OutputFile& f, QByteArrayView attr, QByteArrayView value) {
    f.write(attr);
    if (IsSafeLdifValue(value)) {
        f.write(QByteArrayView(": ", 2));
        f.write(value);
    } else {
        f.write(QByteArrayView(":: ", 3));
        // fromRawData copies nothing; the bytes only have to last until toBase64 has read them.
        f.write(QByteArray::fromRawData(value.data(), value.size()).toBase64());
    }
    f.endLine();
}

// Almost every address: it goes into every line as it is.
bool IsPlainAddress(QByteArrayView a) { return !NeedsDnEscape(a) && IsSafeLdifValue(a); }

// "attr: value" and its line end; the checks only for a value not known plain.
void PutValue(OutputFile& f, QByteArrayView attr, QByteArrayView value, bool plain) {
    // The flag has to come from IsPlainAddress for this same value: when it is true, nothing below
    // checks the bytes again.
    if (!plain) {
        PutLine(f, attr, value);
        return;
    }
    f.write(attr);
    f.write(QByteArrayView(": ", 2));
    f.write(value);
    f.endLine();
}

// "attr: cn=a,mail=a" with a as a distinguished name's value, in the safe form.
QByteArray PersonDnLine(QByteArrayView attr, QByteArrayView a) {
    QByteArray line;
    // A plain address makes the whole name plain too, since it starts with "cn=" and ends with the
    // address's own last byte. The fixed parts take 11 bytes, so the 12 reserved beside the
    // attribute and both addresses avoid a second allocation.
    if (IsPlainAddress(a)) {
        line.reserve(attr.size() + 2 * a.size() + 12);
        line += attr;
        line += ": cn=";
        line += a;
        line += ",mail=";
        line += a;
        return line;
    }
    const QByteArray v = EscapeDn(a);
    const QByteArray dn = "cn=" + v + ",mail=" + v;
    line += attr;
    if (IsSafeLdifValue(dn)) return line + ": " + dn;
    return line + ":: " + dn.toBase64();
}

// The same with its line end, written straight to the file when a is plain.
void PutPersonDn(OutputFile& f, QByteArrayView attr, QByteArrayView a, bool plain) {
    if (plain) {
        f.write(attr);
        f.write(QByteArrayView(": cn=", 5));
        f.write(a);
        f.write(QByteArrayView(",mail=", 6));
        f.write(a);
    } else {
        f.write(PersonDnLine(attr, a));
    }
    f.endLine();
}

}  // namespace

// The lower-case copy serves only the comparison, so the typed case stays: "A.LDI" gives "A.LDIf",
// and "a.txt" gives "a.txt.ldif".
QString LdifName(const QString& path) {
    const QString lower = path.toLower();
    if (lower.endsWith(u".ldi")) return path + u'f';
    if (!lower.endsWith(u".ldif")) return path + QStringLiteral(".ldif");
    return path;
}

// Equal names return first, or the file would count as the one in its own way. The check up front
// gives a message with both names; QFile::rename itself also refuses an existing target.
void RenameKeepingOthers(const QString& from, const QString& to) {
    if (from == to) return;
    if (QFile::exists(to)) {
        throw KestromError(err::FileExists,
                           ErrorDescription(err::FileExists) + QStringLiteral(": \"") + to +
                               QStringLiteral("\" is there already, so the export keeps the "
                                              "name  \"") +
                               from + QStringLiteral("\"."));
    }
    QFile file(from);
    if (!file.rename(to)) {
        // A target that appeared after the first check is still reported as an existing file, not
        // as an access failure.
        const int number = QFile::exists(to) ? err::FileExists : err::FileAccess;
        throw KestromError(number, ErrorDescription(number) + QStringLiteral(" (") +
                                       file.errorString() + QStringLiteral(")."));
    }
}

// Must run before anything is written, since it judges the end the file had at opening but appends
// at the current end. A file ending in "x" gets two line ends, one ending in "x\r\n" gets one, and
// one with an empty line already gets none.
void EndEarlierEntry(OutputFile& out) {
    const qint64 size = out.sizeAtOpen();
    if (size == 0) return;
    char tail[4] = {};
    // Three bytes are enough to see "\n\r\n"; the minimum keeps the offset from going below zero
    // in a shorter file.
    const qint64 n = std::min<qint64>(size, 4);
    const qint64 got = out.readAt(size - n, tail, n);
    const QByteArrayView end(tail, got);
    if (end.endsWith("\n\n") || end.endsWith("\n\r\n")) return;
    out.endLine();
    if (!end.endsWith("\n")) out.endLine();
}

QString LdifStamp(const Clock& clock) {
    const QDate today = clock.today();
    return QString::number(today.year()) + QString::number(today.month()) +
           QString::number(today.day()) +
           QString::number(static_cast<long>(clock.secondsSinceMidnight()));
}

// The address is tested once and the answer serves all four lines that carry it. The closing empty
// line separates this entry from the next.
void PutLdifPerson(OutputFile& f, QByteArrayView a) {
    const bool plain = IsPlainAddress(a);
    PutPersonDn(f, "dn", a, plain);
    PutValue(f, "cn", a, plain);
    PutValue(f, "givenname", a, plain);
    f.write(QByteArrayView("ObjectClass: top\r\nObjectClass: person\r\n"));
    PutValue(f, "mail", a, plain);
    f.endLine();
}

QByteArray GetLdifMember(QByteArrayView a) { return PersonDnLine("member", a); }

void PutLdifMember(OutputFile& f, QByteArrayView a) {
    PutPersonDn(f, "member", a, IsPlainAddress(a));
}

// Only the distinguished name is escaped: "Staff, north" gives "dn: cn=Staff\, north" but "cn:
// Staff, north". No empty line follows, because the member lines belong to the same entry.
void PutLdifGroup(OutputFile& f, const QString& g) {
    const QByteArray name = g.toUtf8();
    const QByteArray dn = "cn=" + (NeedsDnEscape(name) ? EscapeDn(name) : name);
    PutLine(f, "dn", dn);
    PutLine(f, "cn", name);
    f.write(QByteArrayView("ObjectClass: top\r\nObjectClass: groupOfNames\r\n"));
}

// Start with offset 0 and call until false. 150,000 bytes go over as 65,536, 65,536 and 18,928,
// and the fourth call returns false. Reading drains the buffer of s first, so lines not yet on
// disk are included.
bool PutGroupFile(OutputFile& out, OutputFile& s, qint64& offset) {
    std::vector<char> chunk(64 * 1024);
    const qint64 got = s.readAt(offset, chunk.data(), static_cast<qint64>(chunk.size()));
    if (got == 0) return false;
    out.write(QByteArrayView(chunk.data(), got));
    // Moved on only after the write, so a write that throws leaves the offset at the piece that
    // failed.
    offset += got;
    return true;
}

QString ScratchFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isWritable()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(folder);
    }
    return folder;
}

}  // namespace kestrom::exports
