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

bool IsSafeLdifValue(const QString& value) {
    if (value.isEmpty()) return true;
    const char16_t first = value.front().unicode();
    if (first == u' ' || first == u':' || first == u'<') return false;
    if (value.back().unicode() == u' ') return false;
    for (const QChar ch : value) {
        const char16_t c = ch.unicode();
        if (c == 0 || c == u'\r' || c == u'\n' || c >= 0x80) return false;
    }
    return true;
}

QString PersonDn(const QString& a) {
    const QString v = EscapeDnValue(a);
    return QStringLiteral("cn=") + v + QStringLiteral(",mail=") + v;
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
        const int number = QFile::exists(to) ? err::FileExists : err::PathFileAccess;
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

QString LdifLine(const QString& attribute, const QString& value) {
    if (IsSafeLdifValue(value)) return attribute + QStringLiteral(": ") + value;
    return attribute + QStringLiteral(":: ") + QString::fromLatin1(value.toUtf8().toBase64());
}

QString EscapeDnValue(const QString& value) {
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        switch (ch.unicode()) {
            case u',':
            case u'+':
            case u'"':
            case u'\\':
            case u'<':
            case u'>':
            case u';':
            case u'=':
                escaped += u'\\';
                escaped += ch;
                break;
            case u'\0':
                escaped += QStringLiteral("\\00");
                break;
            case u'#':
            case u' ':
                if (i == 0 || (ch == u' ' && i == value.size() - 1)) escaped += u'\\';
                escaped += ch;
                break;
            default:
                escaped += ch;
                break;
        }
    }
    return escaped;
}

QString LdifStamp(const Clock& clock) {
    const QDate today = clock.today();
    return QString::number(today.year()) + QString::number(today.month()) +
           QString::number(today.day()) +
           QString::number(static_cast<long>(clock.secondsSinceMidnight()));
}

int PutLdifPerson(OutputFile& f, const QString& a) {
    try {
        f.writeLine(LdifLine(QStringLiteral("dn"), PersonDn(a)));
        f.writeLine(LdifLine(QStringLiteral("cn"), a));
        f.writeLine(LdifLine(QStringLiteral("givenname"), a));
        f.writeLine(u"ObjectClass: top");
        f.writeLine(u"ObjectClass: person");
        f.writeLine(LdifLine(QStringLiteral("mail"), a));
        f.endLine();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

QString GetLdifMember(const QString& a) { return LdifLine(QStringLiteral("member"), PersonDn(a)); }

int PutLdifGroup(OutputFile& f, const QString& g) {
    try {
        f.writeLine(LdifLine(QStringLiteral("dn"), QStringLiteral("cn=") + EscapeDnValue(g)));
        f.writeLine(LdifLine(QStringLiteral("cn"), g));
        f.writeLine(u"ObjectClass: top");
        f.writeLine(u"ObjectClass: groupOfNames");
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int PutLdifList(database::Recordset& list, OutputFile& out, OutputFile& s,
                const ExportContext& context) {
    try {
        ForEachAddress(list, context, [&](const QString& address) {
            const QString a = Trim(address);
            RaiseIfFailed(PutLdifPerson(out, a));
            const QString m = GetLdifMember(a);
            if (!m.isEmpty()) {
                s.writeLine(m);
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
                std::unique_ptr<database::Recordset> list = OpenExportList(context.dbs, name);
                if (context.view.listName) context.view.listName(u'"' + Trim(name) + u'"');
                RaiseIfFailed(PutLdifList(*list, *out, *s, context));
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
