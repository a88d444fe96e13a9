#include "export/export_run.h"

#include "platform/job.h"
#include "platform/text.h"

namespace kestrom::exports {

std::unique_ptr<database::Recordset> OpenExportList(database::Databases& dbs, const QString& name) {
    return database::Opened(dbs.ListDb)
        .openTable(Trim(name), database::RecordsetType::Snapshot,
                   database::RecordsetOption::ReadOnly);
}

void ForEachAddress(database::Recordset& list, const ExportContext& context,
                    const std::function<void(const QString& address)>& each) {
    list.moveLast();
    const long count = list.recordCount();
    context.counters.toExport += count;
    if (context.view.counters) context.view.counters(context.counters);
    if (count < 1) return;
    list.moveFirst();
    const QString field = QStringLiteral("email_address");
    Job job([&] {
        if (list.isEOF()) return false;
        each(list.field(field).toString());
        list.moveNext();
        return true;
    });
    if (context.view.counters) job.setProgress([&] { context.view.counters(context.counters); });
    job.exec();
}

}  // namespace kestrom::exports

#include "platform/kestrom_error.h"

namespace kestrom::exports {

KestromError StoppedPartWay(const KestromError& error, const QString& path) {
    return KestromError(error.number(),
                        error.description() +
                            QStringLiteral(" The export stopped part-way: what was written "
                                           "before the failure stays in  \"") +
                            path + QStringLiteral("\"."));
}

}  // namespace kestrom::exports
