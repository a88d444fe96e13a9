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

// FNV-1a over the UTF-16 units, "A" to "Z" folded as COLLATE NOCASE does.
quint64 FoldedHash(const QString& text) {
    quint64 h = 14695981039346656037ull;
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u + 32);
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

}  // namespace

QString GroupNameOf(const QString& line) {
    qsizetype start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    qsizetype end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    return LStrip(Trim(line.mid(start, end - start)));
}

QString StoredGroupName(const QString& name) {
    QString stored = Trim(name);
    if (stored.size() > kGroupNameLength) {
        // Never keep half of a character that takes two code units.
        const int cut = stored[kGroupNameLength - 1].isHighSurrogate() ? kGroupNameLength - 1
                                                                       : kGroupNameLength;
        stored.truncate(cut);
    }
    return stored;
}

int GroupTakeOver::Open() {
    Close();
    position_ = known_ = added_ = 0;
    const int status = database::OpenTable(dbs_, rs_, kGroupTable, false);
    if (status != 0) return status;
    try {
        auto names = database::Opened(dbs_.MainDb)
                         .openQuery(QStringLiteral("SELECT group_name FROM DefaultNewsGroups"),
                                    database::RecordsetType::Snapshot);
        for (; !names->isEOF(); names->moveNext()) {
            stored_.insert(FoldedHash(names->field(kGroupField).toString()));
        }
    } catch (const KestromError& e) {
        Close();
        return StatusOf(e);
    }
    return 0;
}

void GroupTakeOver::Close() {
    stored_.clear();
    try {
        database::CloseTable(rs_);
    } catch (const KestromError&) {
        rs_.reset();  // a file closed under it has nothing left to close
    }
}

void GroupTakeOver::TakeOver(net::NewsTransport& news) {
    if (!rs_) Raise(err::ObjectInvalid);
    const int count = news.GroupCount();
    if (position_ >= count) return;
    database::Workspace::Batch batch(dbs_.workspace);
    while (position_ < count) {
        const QString name = StoredGroupName(GroupNameOf(news.Groups(position_ + 1)));
        if (!name.isEmpty()) {
            const quint64 hash = FoldedHash(name);
            if (!stored_.count(hash) || database::IsRecordAbsent(*rs_, name, database::kGroupRow)) {
                try {
                    rs_->addNew();
                    rs_->setField(kGroupField, name);
                    rs_->update();
                } catch (const KestromError&) {
                    rs_->cancelUpdate();
                    throw;
                }
                stored_.insert(hash);
                ++added_;
            } else {
                ++known_;
            }
        }
        ++position_;
    }
    dbs_.workspace.EndBatch();
    news.DiscardGroups(position_);
}

void SortGroupNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

Job* GetDefNewsList(database::Databases& dbs, Ui& ui, std::function<void(int percent)> progress,
                    std::function<void(int status, const QStringList& names)> finished,
                    QObject* parent) {
    struct State {
        std::unique_ptr<database::Recordset> rs;
        bool opened = false;
        long total = 0;
        long done = 0;
        int shown = -1;
        QStringList names;
    };
    auto state = std::make_shared<State>();
    auto* job = new Job(
        [&dbs, state]() -> bool {
            if (!state->opened) {
                state->opened = true;
                RaiseIfFailed(database::OpenTable(dbs, state->rs, kGroupTable, false));
                if (state->rs->isEOF()) return false;
                state->rs->moveLast();
                state->total = state->rs->recordCount();
                state->rs->moveFirst();
                return true;
            }
            database::Recordset& rs = *state->rs;
            const QString name = LStrip(Trim(rs.field(kGroupField).toString()));
            if (!name.isEmpty()) state->names << name;
            ++state->done;
            rs.moveNext();
            return !rs.isEOF();
        },
        parent);
    job->setProgress([state, progress] {
        const long percent =
            state->total > 0 ? std::min<long>(100, state->done * 100 / state->total) : 100;
        if (percent == state->shown) return;
        state->shown = static_cast<int>(percent);
        if (progress) progress(state->shown);
    });
    QObject::connect(job, &Job::finished, job, [job, state, &ui, finished] {
        try {
            database::CloseTable(state->rs);
        } catch (const KestromError&) {
            state->rs.reset();
        }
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
        if (status == 0) SortGroupNames(state->names);
        if (finished) finished(status, status == 0 ? state->names : QStringList());
    });
    job->start();
    return job;
}

}  // namespace kestrom::import
