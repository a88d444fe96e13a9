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
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::exports {

namespace {

constexpr int kScratchFailed = err::NothingSelected;  // 998
constexpr int kOutputFailed = err::AlreadyExists;     // 999

// A byte LDIF can carry inside a plain value (UTF-8's bytes cannot).
bool IsPlainByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b != 0 && b != '\r' && b != '\n' && b < 0x80;
}

bool IsSafeLdifValue(QByteArrayView value) {
    if (value.isEmpty()) return true;
    const char first = value.front();
    if (first == ' ' || first == ':' || first == '<' || value.back() == ' ') return false;
    for (const char c : value) {
        if (!IsPlainByte(c)) return false;
    }
    return true;
}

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
        f.write(QByteArray::fromRawData(value.data(), value.size()).toBase64());
    }
    f.endLine();
}

// "attr: cn=a,mail=a" with a as a distinguished name's value, in the safe form.
QByteArray PersonDnLine(QByteArrayView attr, QByteArrayView a) {
    QByteArray line;
    if (!NeedsDnEscape(a) && IsSafeLdifValue(a)) {
        // Almost every address: written as it is.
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

// Removes the scratch file when the export ends, however it ends.
struct ScratchRemoval {
    QString path;
    ~ScratchRemoval() {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

// The name the export ends with: .ldi becomes .ldif, any other name not
// ending in .ldif gains it.
QString LdifName(const QString& path) {
    const QString lower = path.toLower();
    if (lower.endsWith(u".ldi")) return path + u'f';
    if (!lower.endsWith(u".ldif")) return path + QStringLiteral(".ldif");
    return path;
}

// Renames without ever replacing a file (a plain rename would).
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
        const int number = QFile::exists(to) ? err::FileExists : err::FileAccess;
        throw KestromError(number, ErrorDescription(number) + QStringLiteral(" (") +
                                       file.errorString() + QStringLiteral(")."));
    }
}

// An earlier export ends with its group entry and no empty line: without
// one, this export's first entry would run into that group.
void EndEarlierEntry(OutputFile& out) {
    const qint64 size = out.sizeAtOpen();
    if (size == 0) return;
    char tail[4] = {};
    const qint64 n = std::min<qint64>(size, 4);
    const qint64 got = out.readAt(size - n, tail, n);
    const QByteArrayView end(tail, got);
    if (end.endsWith("\n\n") || end.endsWith("\n\r\n")) return;
    out.endLine();
    if (!end.endsWith("\n")) out.endLine();
}

}  // namespace

QString LdifStamp(const Clock& clock) {
    const QDate today = clock.today();
    return QString::number(today.year()) + QString::number(today.month()) +
           QString::number(today.day()) +
           QString::number(static_cast<long>(clock.secondsSinceMidnight()));
}

int PutLdifPerson(OutputFile& f, QByteArrayView a) {
    try {
        if (!NeedsDnEscape(a) && IsSafeLdifValue(a)) {
            // Almost every address: seven lines as they read, no checks line by line.
            f.write(QByteArrayView("dn: cn=", 7));
            f.write(a);
            f.write(QByteArrayView(",mail=", 6));
            f.write(a);
            f.write(QByteArrayView("\r\ncn: ", 6));
            f.write(a);
            f.write(QByteArrayView("\r\ngivenname: ", 13));
            f.write(a);
            f.write(QByteArrayView("\r\nObjectClass: top\r\nObjectClass: person\r\nmail: "));
            f.write(a);
            f.write(QByteArrayView("\r\n\r\n", 4));
            return 0;
        }
        f.write(PersonDnLine("dn", a));
        f.endLine();
        PutLine(f, "cn", a);
        PutLine(f, "givenname", a);
        f.write(QByteArrayView("ObjectClass: top\r\nObjectClass: person\r\n"));
        PutLine(f, "mail", a);
        f.endLine();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

QByteArray GetLdifMember(QByteArrayView a) { return PersonDnLine("member", a); }

int PutLdifGroup(OutputFile& f, const QString& g) {
    try {
        const QByteArray name = g.toUtf8();
        const QByteArray dn = "cn=" + (NeedsDnEscape(name) ? EscapeDn(name) : name);
        PutLine(f, "dn", dn);
        PutLine(f, "cn", name);
        f.write(QByteArrayView("ObjectClass: top\r\nObjectClass: groupOfNames\r\n"));
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int PutLdifList(ExportList& list, OutputFile& out, OutputFile& s, const ExportContext& context) {
    try {
        ForEachAddress(list, context, [&](const QString& address) {
            const QByteArray a = Trim(address).toUtf8();
            RaiseIfFailed(PutLdifPerson(out, a));
            const QByteArray m = GetLdifMember(a);
            if (!m.isEmpty()) {
                s.write(m);
                s.endLine();
                ++context.counters.exported;
            }
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int PutGroupFile(OutputFile& out, OutputFile& s) {
    try {
        std::vector<char> chunk(64 * 1024);
        qint64 offset = 0;
        Job job([&] {
            const qint64 got = s.readAt(offset, chunk.data(), static_cast<qint64>(chunk.size()));
            if (got == 0) return false;
            out.write(QByteArrayView(chunk.data(), got));
            offset += got;
            return true;
        });
        job.exec();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

QString ScratchFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isWritable()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(folder);
    }
    return folder;
}

void SetLdifExport(const ExportContext& context, const QString& ldifFile,
                   const QString& scratchFolder) {
    enum class Stage { Output, Scratch, Writing, Renaming } stage = Stage::Output;
    std::unique_ptr<OutputFile> out;
    std::unique_ptr<OutputFile> s;
    ScratchRemoval removal;
    try {
        out = OpenOutputFile(ldifFile);
        if (!out) Raise(kOutputFailed);
        stage = Stage::Writing;
        EndEarlierEntry(*out);
        stage = Stage::Scratch;
        const QString stamp = LdifStamp(context.clock);
        s = CreateScratchFile(scratchFolder.isEmpty() ? ScratchFolder() : scratchFolder,
                              QStringLiteral("~ke") + stamp.right(5));
        if (!s) Raise(kScratchFailed);
        removal.path = s->path();
        if (PutLdifGroup(*s, stamp + QStringLiteral("KestromMail")) > 0) Raise(kScratchFailed);

        stage = Stage::Writing;
        {
            database::Workspace::Batch batch(context.dbs.workspace);
            for (const QString& name : context.lists) {
                ExportList list = OpenExportList(context.dbs, name);
                if (context.view.listName) context.view.listName(u'"' + Trim(name) + u'"');
                RaiseIfFailed(PutLdifList(list, *out, *s, context));
            }
        }
        s->flush();
        if (context.view.formattingGroup) context.view.formattingGroup();
        const int r = PutGroupFile(*out, *s);
        if (r > 0) {
            if (context.view.hideListName) context.view.hideListName();
            RaiseIfFailed(r);
        }
        out->close();
        s->close();
        stage = Stage::Renaming;
        RenameKeepingOthers(ldifFile, LdifName(ldifFile));
        if (context.view.hideListName) context.view.hideListName();
    } catch (const KestromError& e) {
        Ui& ui = context.ui;
        switch (stage) {
            case Stage::Output:
                ui.beep();
                ui.messageBox(QStringLiteral("Cannot open output File  \"") + ldifFile +
                                  QStringLiteral("\".\nThis file may be in use by Another "
                                                 "application."),
                              QStringLiteral("Mail List Export"), Icon::Exclamation);
                break;
            case Stage::Scratch:
                ui.beep();
                ui.messageBox(QStringLiteral("Cannot open temporary output file. This file\n"
                                             "may be in use by Another application."),
                              QStringLiteral("Mail List Export"), Icon::Exclamation);
                break;
            case Stage::Writing:
                ReportError(ui, StoppedPartWay(e, ldifFile), QStringLiteral("SetTextImport()"));
                break;
            case Stage::Renaming:
                ReportError(ui, e, QStringLiteral("SetTextImport()"));
                break;
        }
        for (std::unique_ptr<OutputFile>* file : {&out, &s}) {
            try {
                if (*file) (*file)->close();
            } catch (const KestromError&) {
                // The failure reported is the one that counts.
            }
        }
    }
}

}  // namespace kestrom::exports
