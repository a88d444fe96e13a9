/*
 * Turns the lines of a server's group list into rows of the stored table, and reads that table
 * back as a sorted list. GroupTakeOver needs Open first, then walks the lines by position_, one a
 * Step; Discard comes after the rows are committed. GetDefNewsList works in a job whose step,
 * progress and end handlers share one State.
 */
#include "import/news_groups.h"

#include <algorithm>

#include "database/address_store.h"
#include "net/news_transport.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::import {

namespace {

const QString kGroupTable = QStringLiteral("DefaultNewsGroups");
const QString kGroupField = QStringLiteral("group_name");

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

// "  alt.test 120 1 y" gives "alt.test"; a line of blanks gives an empty name.
QString GroupNameOf(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    qsizetype end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    return LStrip(Trim(line.mid(start, end - start)));
}

QString StoredGroupName(const QString& name) {
    QString stored = Trim(name);
    // Lengths are in UTF-16 code units: 70 units are cut to 63, or to 62 when the unit at index 62
    // opens a surrogate pair.
    if (stored.size() > kGroupNameLength) {
        // Never keep half of a character that takes two code units.
        const int cut = stored[kGroupNameLength - 1].isHighSurrogate() ? kGroupNameLength - 1
                                                                       : kGroupNameLength;
        stored.truncate(cut);
    }
    return stored;
}

int GroupTakeOver::Open() {
    // Lets an open take-over be opened again: the old recordset is closed before the counts
    // restart.
    Close();
    position_ = known_ = added_ = 0;
    return database::OpenTable(dbs_, rs_, kGroupTable, false);
}

// The destructor calls this too, so a KestromError must not leave it.
void GroupTakeOver::Close() {
    try {
        database::CloseTable(rs_);
    } catch (const KestromError&) {
        rs_.reset();  // a file closed under it has nothing left to close
    }
}

bool GroupTakeOver::Step(net::NewsTransport& news) {
    if (!rs_) Raise(err::ObjectInvalid);
    if (position_ >= news.GroupCount()) return false;
    // position_ counts from 0, the component's lines from 1. The lookup uses the cut name, so two
    // names alike in their stored part share one row.
    const QString name = StoredGroupName(GroupNameOf(news.Groups(position_ + 1)));
    if (!name.isEmpty()) {
        bool found = false;
        RaiseIfFailed(database::FindRecord(*rs_, name, database::kGroupRow, found));
        if (!found) {
            try {
                rs_->addNew();
                rs_->setField(kGroupField, name);
                rs_->update();
            } catch (const KestromError&) {
                // Drops the half-made row. position_ has not moved yet, so another Step would try
                // the same line again.
                rs_->cancelUpdate();
                throw;
            }
            ++added_;
        } else {
            ++known_;
        }
    }
    // Lines without a name count here too, so position_ can exceed known_ and added_ together.
    ++position_;
    return true;
}

void GroupTakeOver::Discard(net::NewsTransport& news) { news.DiscardGroups(position_); }

void GroupTakeOver::TakeOver(net::NewsTransport& news) {
    if (!rs_) Raise(err::ObjectInvalid);
    if (position_ >= news.GroupCount()) return;
    database::Workspace::Batch batch(dbs_.workspace);
    while (Step(news)) {
    }
    // Committed before Discard, so the component gives up its lines only once they are stored; an
    // exception above skips both calls.
    dbs_.workspace.EndBatch();
    Discard(news);
}

// Names that differ only in case are ordered by code unit, "Alt.x" before "alt.x", so the sorted
// order does not depend on the order of the input.
bool GroupNameLess(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void SortGroupNames(QStringList& names) { std::sort(names.begin(), names.end(), GroupNameLess); }

Job* GetDefNewsList(database::Databases& dbs, Ui& ui, std::function<void(int percent)> progress,
                    std::function<void(int status, const QStringList& names)> finished,
                    QObject* parent) {
    struct State {
        std::unique_ptr<database::Recordset> rs;
        bool opened = false;
        long total = 0;
        long done = 0;
        int shown = -1;
        QStringList names;  // in order
        QStringList odd;    // names the index does not put in order
    };
    // Shared by the three handlers below, so it lasts as long as any of them. dbs and ui are held
    // by reference and must outlive the job.
    auto state = std::make_shared<State>();
    auto* job = new Job(
        [&dbs, state]() -> bool {
            // The first step only opens the query and reads no name; each later step takes one
            // row.
            if (!state->opened) {
                state->opened = true;
                database::Database& main = database::Opened(dbs.MainDb);
                if (!main.tableExists(kGroupTable)) Raise(err::TableNotFound);
                state->total = static_cast<long>(
                    main.scalar(QStringLiteral("SELECT count(*) FROM DefaultNewsGroups"))
                        .toLongLong());
                // The index gives the rows in order; the sort is left for
                // the few names it does not place.
                state->rs = main.openQuery(
                    QStringLiteral("SELECT group_name FROM DefaultNewsGroups ORDER BY group_name, "
                                   "group_name COLLATE BINARY"),
                    database::RecordsetType::Snapshot);
                // An empty table ends the job here, before a field is read without a current row.
                return !state->rs->isEOF();
            }
            database::Recordset& rs = *state->rs;
            const QString name = LStrip(Trim(rs.field(kGroupField).toString()));
            if (!name.isEmpty()) {
                // names stays sorted because only a name not less than its last one is appended.
                // From alt, rec, comp the first two go to names and comp to odd.
                if (state->names.isEmpty() || !GroupNameLess(name, state->names.back())) {
                    state->names << name;
                } else {
                    state->odd << name;
                }
            }
            ++state->done;
            rs.moveNext();
            return !rs.isEOF();
        },
        parent);
    job->setProgress([state, progress] {
        const long percent =
            state->total > 0 ? std::min<long>(100, state->done * 100 / state->total) : 100;
        // Many rows share one per cent: of 300 rows, the first two give 0 and the third gives 1.
        // shown starts at -1, so that 0 is reported too.
        if (percent == state->shown) return;
        state->shown = static_cast<int>(percent);
        if (progress) progress(state->shown);
    });
    QObject::connect(job, &Job::finished, job, [job, state, &ui, finished] {
        // The recordset is released before the handlers go and before finished is called, also
        // after a cancel or failure.
        state->rs.reset();
        job->deleteLater();
        if (job->wasCancelled()) return;
        int status = 0;
        if (const std::exception_ptr failure = job->error()) {
            try {
                std::rethrow_exception(failure);
            } catch (const KestromError& e) {
                status = StatusOf(e);
                if (e.number() != err::InvalidCall) {
                    ReportError(ui, e, QStringLiteral("GetDefNewsList()"));
                }
            } catch (const std::exception&) {
                status = err::EngineError;
                ReportError(ui, status, ErrorDescription(status),
                            QStringLiteral("GetDefNewsList()"));
            }
        }
        if (status == 0 && !state->odd.isEmpty()) {
            // std::merge needs both lists sorted by the same comparison; names already is. Merging
            // alt, rec with comp gives alt, comp, rec.
            SortGroupNames(state->odd);
            QStringList merged;
            merged.reserve(state->names.size() + state->odd.size());
            std::merge(state->names.begin(), state->names.end(), state->odd.begin(),
                       state->odd.end(), std::back_inserter(merged), GroupNameLess);
            state->names = std::move(merged);
        }
        if (finished) finished(status, status == 0 ? state->names : QStringList());
    });
    // Started last, so that the progress and end handlers are in place before the job runs.
    job->start();
    return job;
}

}  // namespace kestrom::import
