#include "export/text_export.h"

#include "export/output_file.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::exports {

int PutTextList(ExportList& list, OutputFile& f, const QString& delimiter,
                const ExportContext& context) {
    try {
        const bool newLine = delimiter == QStringView(kNewLineDelimiter);
        long& n = context.counters.exported;
        bool lineOpen = false;
        ForEachAddress(list, context, [&](const QString& address) {
            f.write(address);
            lineOpen = true;
            if (!newLine) f.write(delimiter);
            if (newLine || (n % 10 == 0 && n > 0)) {
                f.endLine();
                lineOpen = false;
            }
            ++n;
        });
        if (lineOpen) f.endLine();
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void SetTextImport(const ExportContext& context, const QString& textFile,
                   const QString& delimiter) {
    std::unique_ptr<OutputFile> f;
    try {
        f = OpenOutputFile(textFile);
        if (!f) Raise(err::AlreadyExists);
        database::Workspace::Batch batch(context.dbs.workspace);
        for (const QString& name : context.lists) {
            ExportList list = OpenExportList(context.dbs, name);
            if (context.view.listName) context.view.listName(u'"' + Trim(name) + u'"');
            RaiseIfFailed(PutTextList(list, *f, delimiter, context));
        }
        f->close();
    } catch (const KestromError& e) {
        if (e.number() == err::AlreadyExists && !f) {
            context.ui.beep();
            context.ui.messageBox(QStringLiteral("Cannot open Text File  \"") + textFile +
                                      QStringLiteral("\".\nThis file may be in use by Another "
                                                     "application."),
                                  QStringLiteral("Mail List Export"), Icon::Exclamation);
        } else {
            // Whatever reached the file stays there.
            try {
                if (f) f->close();
            } catch (const KestromError&) {
            }
            ReportError(context.ui, StoppedPartWay(e, textFile), QStringLiteral("SetTextImport()"));
        }
    }
}

}  // namespace kestrom::exports
