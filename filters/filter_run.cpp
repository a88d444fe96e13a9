#include "filters/filter_run.h"

#include <QCoreApplication>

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

// A new list's name left empty.
constexpr int kNoTargetName = err::AlreadyExists;

}  // namespace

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

QString GetFilterTarget(database::Databases& dbs, Ui& ui, const TargetChoice& choice) {
    std::unique_ptr<Recordset> target;
    try {
        QString name;
        bool create = false;
        if (choice.newList) {
            if (choice.typedName.isEmpty()) Raise(kNoTargetName);
            name = database::MakeTableName(Trim(choice.typedName));
            if (name.isEmpty()) Raise(err::InvalidName);
            create = true;
        } else {
            name = Trim(choice.selectedEntry);
        }
        RaiseIfFailed(database::OpenTable(dbs, target, name, create));
        // The reserved names open tables of the main database, which hold no
        // addresses: they are no Mail List to copy into.
        if (!target ||
            !target->fieldNames().contains(QStringLiteral("email_address"), Qt::CaseInsensitive)) {
            throw KestromError(err::InvalidName, QStringLiteral("\"") + name +
                                                     QStringLiteral("\" is not a Mail List."));
        }
        database::CloseTable(target);
        return name;
    } catch (const KestromError& e) {
        try {
            database::CloseTable(target);
        } catch (const KestromError&) {
            // The failure that counts is the one reported.
        }
        if (e.number() == kNoTargetName) {
            ui.beep();
            ui.messageBox(
                QCoreApplication::translate(
                    "kestrom::filters::FilterTexts",
                    "You must supply a Target Mail List name before proceeding."),
                QCoreApplication::translate("kestrom::filters::FilterTexts", "Kestrom Filters"),
                Icon::Exclamation);
        } else {
            ReportError(ui, e, QStringLiteral("GetFilterTarget()"));
        }
        return {};
    }
}

FilterRun::FilterRun(database::Databases& dbs, Ui& ui, const Clock& clock, QObject* parent)
    : QObject(parent),
      dbs_(dbs),
      ui_(ui),
      clock_(clock),
      job_(std::make_unique<Job>([this] { return step(); })) {
    job_->setProgress([this] { Q_EMIT progress(progress_); });
    connect(job_.get(), &Job::finished, this, &FilterRun::end);
}

FilterRun::~FilterRun() = default;

bool FilterRun::isRunning() const { return job_->isRunning(); }

void FilterRun::start(const FilterRequest& request) {
    if (isRunning()) return;
    request_ = request;
    stage_ = Stage::Open;
    source_ = 0;
    cancelled_ = false;
    progress_ = {};
    outcome_ = {};
    job_->start();
}

bool FilterRun::step() {
    switch (stage_) {
        case Stage::Open: {
            RaiseIfFailed(database::OpenTable(dbs_, target_, Trim(request_.target), false));
            // The rows the target held before the run: read as a source, it
            // gives only these, never the rows the copy adds.
            targetRows_ = database::Opened(dbs_.ListDb)
                              .scalar(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM ") +
                                      database::QuoteIdentifier(Trim(request_.target)))
                              .toLongLong();
            batch_ = std::make_unique<database::Workspace::Batch>(dbs_.workspace);
            stage_ = Stage::NextSource;
            return true;
        }
        case Stage::NextSource: {
            if (cancelled_ || source_ >= request_.sources.size()) {
                dbs_.workspace.EndBatch();
                return false;
            }
            const QString source = Trim(request_.sources[source_++]);
            const bool isTarget = source.compare(Trim(request_.target), Qt::CaseInsensitive) == 0;
            rows_ = std::make_unique<SourceRows>(
                database::Opened(dbs_.ListDb), source, MakeFilterStatement(request_.conditions),
                isTarget ? std::optional<qlonglong>(targetRows_) : std::nullopt);
            n_ = rows_->count();
            j_ = 1;
            pct_ = 0;
            progress_.source = source;
            progress_.filtered = n_;
            progress_.percent = n_ < 1 ? 100 : 0;
            Q_EMIT progress(progress_);
            if (n_ >= 1) stage_ = Stage::Rows;
            return true;
        }
        case Stage::Rows:
            DoFilter();
            return true;
    }
    return false;
}

void FilterRun::DoFilter() {
    QString address;
    if (cancelled_ || !rows_->next(address)) {
        rows_.reset();
        stage_ = Stage::NextSource;
        return;
    }
    const QString a = Trim(address);
    bool found = false;
    RaiseIfFailed(database::FindRecord(*target_, a, database::kMailListRow, found));
    if (!found) {
        RaiseIfFailed(
            database::AddRecord(dbs_.workspace, *target_, a, database::kMailListRow, clock_));
        ++outcome_.copied;
    } else {
        ++progress_.duplicates;
    }
    if ((pct_ + 10) / 100.0 * static_cast<double>(n_) < static_cast<double>(j_)) {
        pct_ += 10;
        if (pct_ <= 100) progress_.percent = pct_;
    }
    ++j_;
}

void FilterRun::end() {
    if (const std::exception_ptr error = job_->error()) {
        try {
            std::rethrow_exception(error);
        } catch (const KestromError& e) {
            outcome_.number = e.number();
            outcome_.description = e.description();
        }
    }
    rows_.reset();
    // What the batch holds is committed, also after a failure: each copy
    // was a change of its own.
    batch_.reset();
    try {
        database::CloseTable(target_);
    } catch (const KestromError&) {
        // Closing a record set only ends its statements.
    }
    if (!Trim(request_.target).isEmpty()) {
        database::SetProperties(dbs_, ui_, clock_, Trim(request_.target));
    }
    outcome_.duplicates = progress_.duplicates;
    outcome_.cancelled = cancelled_ && outcome_.number == 0;
    Q_EMIT finished(outcome_);
}

}  // namespace kestrom::filters
