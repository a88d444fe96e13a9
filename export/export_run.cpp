#include "export/export_run.h"

#include "platform/job.h"
#include "platform/text.h"

namespace kestrom::exports {

namespace {
// Rows a step of the job handles: the slices still end on time, and the
// step's own cost stays small against the rows'.
constexpr int kRowsPerStep = 64;
}  // namespace

ExportList OpenExportList(database::Databases& dbs, const QString& name) {
    database::Database& lists = database::Opened(dbs.ListDb);
    const QString table = database::QuoteIdentifier(Trim(name));
    ExportList list;
    list.count = static_cast<long>(
        lists.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong());
    list.rows = lists.openQuery(
        QStringLiteral("SELECT email_address FROM ") + table + QStringLiteral(" ORDER BY rowid"),
        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    return list;
}

void ForEachAddress(ExportList& list, const ExportContext& context,
                    const std::function<void(const QString& address)>& each) {
    const long count = list.count;
    context.counters.toExport += count;
    if (context.view.counters) context.view.counters(context.counters);
    if (count < 1) return;
    const QString field = QStringLiteral("email_address");
    Job job([&] {
        for (int i = 0; i < kRowsPerStep; ++i) {
            if (list.rows->isEOF()) return false;
            each(list.rows->field(field).toString());
            list.rows->moveNext();
        }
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
