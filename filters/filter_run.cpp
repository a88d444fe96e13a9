#include "filters/filter_run.h"

#include "database/address_store.h"
#include "database/mail_lists.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::filters {

using database::Database;
using database::Recordset;

namespace {

constexpr int kPageRows = 256;

// Reads a source's rows that meet the conditions a page at a time by row
// id, so no statement stays open while the copy writes and commits; limit
// keeps out the rows a target that is also the source gains meanwhile.
class SourceRows {
public:
    SourceRows(Database& lists, const QString& source, const FilterStatement& where,
               std::optional<qlonglong> limit)
        : lists_(lists), values_(where.values) {
        QStringList conditions;
        if (!where.condition.isEmpty()) conditions << where.condition;
        if (limit) {
            conditions << QStringLiteral("rowid <= ?");
            values_ << *limit;
        }
        const QString table = database::QuoteIdentifier(source);
        const QString filter = conditions.isEmpty() ? QString()
                                                    : QStringLiteral(" WHERE ") +
                                                          conditions.join(QStringLiteral(" AND "));
        countSql_ = QStringLiteral("SELECT count(*) FROM ") + table + filter;
        pageSql_ =
            QStringLiteral("SELECT rowid AS row_key,email_address,email_sent FROM ") + table +
            (conditions.isEmpty() ? QStringLiteral(" WHERE ") : filter + QStringLiteral(" AND ")) +
            QStringLiteral("rowid > ? ORDER BY rowid LIMIT ") + QString::number(kPageRows);
    }

    long count() { return static_cast<long>(lists_.scalar(countSql_, values_).toLongLong()); }

    // The next address; false after the last.
    bool next(QString& address) {
        if (index_ >= page_.size()) {
            if (done_) return false;
            fetch();
            if (page_.isEmpty()) return false;
        }
        address = page_[index_++];
        return true;
    }

private:
    void fetch() {
        page_.clear();
        index_ = 0;
        QVariantList values = values_;
        values << after_;
        std::unique_ptr<Recordset> rs =
            lists_.openQuery(pageSql_, database::RecordsetType::Snapshot,
                             database::RecordsetOption::ReadOnly, values);
        for (; !rs->isEOF(); rs->moveNext()) {
            after_ = rs->field(QStringLiteral("row_key")).toLongLong();
            page_ << rs->field(QStringLiteral("email_address")).toString();
        }
        done_ = page_.size() < kPageRows;
    }

    Database& lists_;
    QVariantList values_;
    QString countSql_, pageSql_;
    QStringList page_;
    qsizetype index_ = 0;
    qlonglong after_ = 0;
    bool done_ = false;
};

}  // namespace

QString GetFilterTarget(database::Databases& dbs, Ui& ui, const TargetChoice& choice,
                        FilterState& state) {
    try {
        QString name;
        bool create = false;
        if (choice.newList) {
            if (choice.typedName.isEmpty()) Raise(err::AlreadyExists);
            name = database::MakeTableName(Trim(choice.typedName));
            if (name.isEmpty()) Raise(err::InvalidName);
            create = true;
        } else {
            name = Trim(choice.selectedEntry);
        }
        database::CloseTable(state.target);
        RaiseIfFailed(database::OpenTable(dbs, state.target, name, create));
        // The reserved names open tables of the main database, which hold no
        // addresses: they are no Mail List to copy into.
        if (!state.target || !state.target->fieldNames().contains(QStringLiteral("email_address"),
                                                                  Qt::CaseInsensitive)) {
            database::CloseTable(state.target);
            throw KestromError(err::InvalidName, QStringLiteral("\"") + name +
                                                     QStringLiteral("\" is not a Mail List."));
        }
        return name;
    } catch (const KestromError& e) {
        database::CloseTable(state.target);
        if (e.number() == err::AlreadyExists) {
            ui.beep();
            ui.messageBox(
                QStringLiteral("You must supply a Target Mail List name before proceeding."),
                QStringLiteral("Kestrom Filters"), Icon::Exclamation);
        } else {
            ReportError(ui, e, QStringLiteral("GetFilterTarget()"));
        }
        return {};
    }
}

int DoFilter(database::Databases& dbs, Ui& ui, const Clock& clock, FilterState& state,
             const QStringList& sources, const std::function<void(const FilterProgress&)>& show) {
    state.CopiedCount = 0;
    FilterProgress progress;
    int status = 0;
    try {
        Database& lists = database::Opened(dbs.ListDb);
        if (!state.target || !state.target->isOpen()) Raise(err::ObjectNotSet);
        Recordset& target = *state.target;
        const QString targetName = Trim(state.FilterTarget);
        const FilterStatement where = MakeFilterStatement(state.FilterWhere);
        // The rows the target held before the run: read as a source, it gives
        // only these, never the rows the copy adds.
        const qlonglong targetRows =
            lists
                .scalar(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM ") +
                        database::QuoteIdentifier(targetName))
                .toLongLong();

        database::Workspace::Batch batch(dbs.workspace);
        for (const QString& entry : sources) {
            const QString source = Trim(entry);
            const bool isTarget = source.compare(targetName, Qt::CaseInsensitive) == 0;
            SourceRows rows(lists, source, where,
                            isTarget ? std::optional<qlonglong>(targetRows) : std::nullopt);
            progress.source = source;
            progress.percent = 0;
            const long n = rows.count();
            progress.filtered = n;
            if (n < 1) progress.percent = 100;
            if (show) show(progress);
            if (n < 1) continue;

            int pct = 0;
            long j = 1;
            Job job([&] {
                QString address;
                if (!rows.next(address)) return false;
                const QString a = Trim(address);
                bool found = false;
                RaiseIfFailed(database::FindRecord(target, a, database::kMailListRow, found));
                if (!found) {
                    RaiseIfFailed(database::AddRecord(dbs.workspace, target, a,
                                                      database::kMailListRow, clock));
                    ++state.CopiedCount;
                } else {
                    ++progress.duplicates;
                }
                if ((pct + 10) / 100.0 * static_cast<double>(n) < static_cast<double>(j)) {
                    pct += 10;
                    if (pct <= 100) progress.percent = pct;
                }
                ++j;
                return true;
            });
            if (show) job.setProgress([&] { show(progress); });
            job.exec();
        }
        dbs.workspace.EndBatch();
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("DoFilter()"));
        status = StatusOf(e);
    }
    // Refreshed also after a failure, so the count covers the rows copied so far.
    if (!Trim(state.FilterTarget).isEmpty()) {
        database::SetProperties(dbs, ui, clock, Trim(state.FilterTarget));
    }
    return status;
}

}  // namespace kestrom::filters
