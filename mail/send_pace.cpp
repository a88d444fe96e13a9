/*
 * Counts recipients against sliding windows of a minute, an hour and a day, and works out how many
 * may go now, when the next may go and when a whole send would be through. Two vectors, the
 * entries in time order and their running sums, carry the counts; Book answers questions over them
 * by binary search. OpenSendPace loads a server's counts from the database and sets a sink, so
 * that record() passes each new count on to be written.
 */
#include "mail/send_pace.h"

#include <QDateTime>
#include <algorithm>

#include "database/engine.h"
#include "database/list_database.h"
#include "mail/journal_tables.h"
#include "platform/clock.h"
#include "platform/kestrom_error.h"

namespace kestrom::mail {

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

struct Window {
    qint64 length;
    int limit;
};

std::vector<Window> Windows(const config::SendLimits& l) {
    std::vector<Window> out;
    for (const Window w :
         {Window{kMinute, l.perMinute}, Window{kHour, l.perHour}, Window{kDay, l.perDay}}) {
        // A limit of zero or less means that this window does not limit.
        if (w.limit > 0) out.push_back(w);
    }
    return out;
}

}  // namespace

// The counts with their running sums, so that a window's count is two
// look-ups.
struct SendPace::Book {
    // References, so entries added to the vectors while a Book exists are seen at once;
    // expectedEnd relies on it.
    const std::vector<PaceEntry>& entries;
    const std::vector<qint64>& sums;

    qint64 total() const { return sums.back(); }
    // Recipients counted in the window that ends at now: handed over less
    // than its length before.
    qint64 inWindow(qint64 now, qint64 length) const {
        // An entry exactly one length old is already out, which is the moment freeAt gives. With
        // counts 10, 20 and 30 the sums are 0, 10, 30, 60; if only the first has left, the window
        // holds 60 - 10 = 50.
        const auto first = std::upper_bound(entries.begin(), entries.end(), now - length,
                                            [](qint64 t, const PaceEntry& e) { return t < e.at; });
        return total() - sums[static_cast<size_t>(first - entries.begin())];
    }
    int allowance(const config::SendLimits& limits, qint64 now) const {
        qint64 room = limits.perTransaction;
        // A window may already hold more than its limit, so its room is cut off at zero.
        for (const Window& w : Windows(limits))
            room = std::min(room, std::max<qint64>(0, w.limit - inWindow(now, w.length)));
        return static_cast<int>(room);
    }
    qint64 freeAt(const config::SendLimits& limits, qint64 now) const {
        qint64 at = now;
        for (const Window& w : Windows(limits)) {
            if (inWindow(now, w.length) < w.limit) continue;
            // The first entry that may stay counted: all before it must
            // have left the window, the last of them at its length.
            const qint64 mustGo = total() - (w.limit - 1);
            // With a limit of 50 and three entries of 20, the sums are 0, 20, 40, 60 and mustGo is
            // 60 - 49 = 11, so k is 1 and the first entry must leave; 40 then stay counted.
            const auto stays = std::lower_bound(sums.begin(), sums.end(), mustGo);
            const size_t k = static_cast<size_t>(stays - sums.begin());
            if (k == 0) continue;
            // Every full window must have room, so the latest moment wins.
            at = std::max(at, entries[k - 1].at + w.length);
        }
        return at;
    }
};

namespace {
void Add(std::vector<PaceEntry>& entries, std::vector<qint64>& sums, qint64 at, int recipients) {
    // A clock put back would break the time order the binary searches need, so the time never goes
    // below the last entry's.
    if (!entries.empty()) at = std::max(at, entries.back().at);
    entries.push_back({at, recipients});
    sums.push_back(sums.back() + recipients);
}
}  // namespace

qint64 EpochMs(const Clock& clock) {
    // The day is read again in case midnight passed in between.
    QDate day = clock.today();
    QTime time = clock.timeOfDay();
    if (clock.today() != day) {
        day = clock.today();
        time = clock.timeOfDay();
    }
    return QDateTime(day, time).toMSecsSinceEpoch();
}

SendPace::SendPace(config::SendLimits limits, std::vector<PaceEntry> history)
    : limits_(limits), sums_{0} {
    if (limits_.perTransaction <= 0) limits_.perTransaction = config::kMaxPerTransaction;
    // Sorted first, since Add would otherwise move an earlier entry up to the time of a later one.
    std::sort(history.begin(), history.end(),
              [](const PaceEntry& a, const PaceEntry& b) { return a.at < b.at; });
    for (const PaceEntry& e : history) Add(entries_, sums_, e.at, e.recipients);
}

int SendPace::allowance(qint64 now) const { return Book{entries_, sums_}.allowance(limits_, now); }

qint64 SendPace::freeAt(qint64 now) const { return Book{entries_, sums_}.freeAt(limits_, now); }

qint64 SendPace::expectedEnd(qint64 now, qint64 remaining) const {
    if (!limits_.any()) return now;
    // Plays the send through on copies, leaving the real counts alone. With 100 a minute as the
    // one window, 50 a transaction, no counts yet and 250 remaining, two batches go now, two a
    // minute later and the last after two minutes, which is the moment returned.
    std::vector<PaceEntry> entries = entries_;
    std::vector<qint64> sums = sums_;
    const Book book{entries, sums};
    qint64 t = now;
    while (remaining > 0) {
        const int room = book.allowance(limits_, t);
        if (room == 0) {
            t = book.freeAt(limits_, t);
            continue;
        }
        const int take = static_cast<int>(std::min<qint64>(room, remaining));
        Add(entries, sums, t, take);
        remaining -= take;
    }
    return t;
}

void SendPace::record(qint64 now, int recipients) {
    if (recipients <= 0) return;
    Add(entries_, sums_, now, recipients);
    if (sink_) sink_(entries_.back());
}

QString PaceKey(const ServerEndpoint& server) {
    return server.host.toLower() + u':' + QString::number(server.port);
}

std::shared_ptr<SendPace> OpenSendPace(database::Databases& dbs, const Clock& clock,
                                       const ServerEndpoint& server,
                                       const config::SendLimits& limits) {
    EnsureJournalTables(dbs);
    database::Database& main = database::Opened(dbs.MainDb);
    const qint64 now = EpochMs(clock);
    const QString key = PaceKey(server);
    database::InTransaction(dbs.workspace, [&] {
        // Clears old counts of all servers, not just this one; a count exactly a day old is
        // outside the day window too.
        main.execute(QStringLiteral("DELETE FROM SendCounts WHERE sc_at <= ?1"), {now - kDay});
    });
    std::vector<PaceEntry> history;
    auto rows = main.openQuery(
        QStringLiteral("SELECT sc_at, sc_recipients FROM SendCounts WHERE sc_server = ?1"),
        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly, {key});
    for (; !rows->isEOF(); rows->moveNext()) {
        // A clock put back leaves counts in the future: they count from now.
        const qint64 at = std::min(now, rows->field(QStringLiteral("sc_at")).toLongLong());
        history.push_back({at, rows->field(QStringLiteral("sc_recipients")).toInt()});
    }
    auto pace = std::make_shared<SendPace>(limits, std::move(history));
    // Holds dbs by reference, so the databases must outlive the pace.
    pace->setSink([&dbs, key](const PaceEntry& e) {
        try {
            database::InTransaction(dbs.workspace, [&] {
                database::Opened(dbs.MainDb)
                    .execute(QStringLiteral("INSERT INTO SendCounts (sc_server, sc_at, "
                                            "sc_recipients) VALUES (?1, ?2, ?3)"),
                             {key, e.at, e.recipients});
            });
        } catch (const KestromError&) {
            // The count still holds for this send.
        }
    });
    return pace;
}

}  // namespace kestrom::mail
