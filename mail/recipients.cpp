/*
 * Builds the recipients of a broadcast from the chosen lists and records afterwards who was sent
 * to. ToListBuilder works through the lists in small steps, keeps an address once and remembers
 * the other rows that hold it. MarkSent uses those rows to mark an accepted address in each list
 * it came from, and raises the lists' sent counts in memory. UpdateSentCounts then writes these
 * counts to the main database, so it has to come after the marking.
 */
#include "mail/recipients.h"

#include "database/engine.h"
#include "database/mail_lists.h"
#include "mail/journal_tables.h"
#include "platform/clock.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::mail {

namespace {
const QString kRemoveLookup = QStringLiteral("SELECT 1 FROM Remove WHERE Removes = ?1 LIMIT 1");
// One query looks in both tables, and LIMIT 1 ends it at the first hit.
const QString kLeftOutLookup = QStringLiteral(
    "SELECT 1 FROM Remove WHERE Removes = ?1 UNION ALL "
    "SELECT 1 FROM Refused WHERE rf_address = ?1 LIMIT 1");

// Addresses are the same without regard to case when their ASCII letters
// fold to the same.
QString AsciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Only A to Z are folded, so an accented capital and its small form stay two different
        // keys.
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    }
    return out;
}
}  // namespace

ToListBuilder::ToListBuilder(database::Databases& dbs, QStringList listNames)
    : dbs_(dbs), names_(std::move(listNames)) {
    // A table that cannot be read at all would silently suppress everyone.
    EnsureJournalTables(dbs_);
    // The counts themselves are not used. IsLeftOut answers true when its look-up fails, so an
    // unreadable table has to throw here, before the first row. EnsureJournalTables goes first
    // because it creates Refused where it is missing.
    database::Opened(dbs_.MainDb).scalar(QStringLiteral("SELECT count(*) FROM Remove"));
    database::Opened(dbs_.MainDb).scalar(QStringLiteral("SELECT count(*) FROM Refused"));
}

ToListBuilder::~ToListBuilder() = default;

void ToListBuilder::openNext() {
    current_ = Trim(names_[next_++]);
    database::Database& lists = database::Opened(dbs_.ListDb);
    const QString table = database::QuoteIdentifier(current_);
    count_ = lists.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    rows_ = lists.openQuery(QStringLiteral("SELECT email_id, email_address FROM ") + table +
                                QStringLiteral(" ORDER BY email_id"),
                            database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    // The entry is added before its rows are read, so its index is the one step() gives to the
    // rows of this list.
    result_.lists.push_back({current_, 0});
    n_ = 1;
    step_ = 0;
    bar_ = 0;
}

// Each call opens a list, handles one row or closes a list, and the caller repeats it until it
// returns false. A single list of two rows takes four calls: open, row, row, close, the last
// giving false.
bool ToListBuilder::step() {
    if (!rows_) {
        if (next_ >= names_.size()) return false;
        openNext();
        return true;
    }
    if (rows_->isEOF()) {
        // n_ starts at 1 and goes up after each row, so n_ - 1 is the number of rows read, with
        // repeated and left-out addresses included.
        result_.lists.back().rowCount = n_ - 1;
        rows_.reset();
        return next_ < names_.size();
    }
    const QString address = Trim(rows_->field(QStringLiteral("email_address")).toString());
    const ListRow row{static_cast<int>(result_.lists.size()) - 1,
                      rows_->field(QStringLiteral("email_id")).toLongLong()};
    const QString key = AsciiLower(address);
    if (const auto known = seen_.constFind(key); known != seen_.constEnd()) {
        // A repeated address is not sent to again, but its row is kept under the first one's index
        // so that MarkSent can mark it too.
        result_.alsoIn.emplace(known.value(), row);
    } else if (!IsLeftOut(dbs_, address)) {
        // The size before the append is the new address's index. addresses and rows must grow
        // together, as MarkSent uses one index for both.
        seen_.insert(key, static_cast<int>(result_.addresses.size()));
        result_.addresses << address;
        result_.rows.push_back(row);
    }
    // The bar moves at most ten points a row; the division is a real one.
    if ((step_ + 10) / 100.0 * static_cast<double>(count_) < static_cast<double>(n_)) {
        // With 50 rows the bar goes to 10 at row 6 and to 20 at row 11. With 3 rows it moves at
        // each row and ends at 30.
        step_ += 10;
        if (step_ <= 100) bar_ = step_;
    }
    ++n_;
    rows_->moveNext();
    return true;
}

bool IsRemoveRequested(database::Databases& dbs, const QString& address) {
    try {
        return !database::Opened(dbs.MainDb).scalar(kRemoveLookup, {Trim(address)}).isNull();
    } catch (const KestromError&) {
        return true;
    }
}

bool IsLeftOut(database::Databases& dbs, const QString& address) {
    try {
        return !database::Opened(dbs.MainDb).scalar(kLeftOutLookup, {Trim(address)}).isNull();
    } catch (const KestromError&) {
        // A failed look-up counts as a hit: the address is left out rather than sent to in doubt.
        return true;
    }
}

int MarkSent(database::Databases& dbs, RecipientList& list, const QList<int>& accepted) {
    std::vector<std::pair<ListRow, int>> marks;  // the row, and the recipient
    marks.reserve(static_cast<size_t>(accepted.size()));
    for (int index : accepted) {
        marks.push_back({list.rows[index], index});
        const auto [from, to] = list.alsoIn.equal_range(index);
        for (auto it = from; it != to; ++it) marks.push_back({it->second, index});
    }
    for (const auto& [row, index] : marks) {
        // Counted before the database is touched, so the counts rise even if the update fails. An
        // address held by two lists raises both; a row with a negative entry belongs to no list
        // here and is passed over.
        if (row.entry >= 0) ++list.lists[row.entry].sentCount;
    }
    try {
        database::Database& lists = database::Opened(dbs.ListDb);
        // By list: the update of a row by its id, and of an address.
        std::vector<std::pair<QString, QString>> updates(list.lists.size());
        database::InTransaction(dbs.workspace, [&] {
            for (const auto& [row, index] : marks) {
                if (row.entry < 0) continue;
                auto& [byId, byAddress] = updates[row.entry];
                // The two statements are put together at a list's first mark and used again for
                // its later ones.
                if (byId.isEmpty()) {
                    const QString update = QStringLiteral("UPDATE ") +
                                           database::QuoteIdentifier(list.lists[row.entry].name) +
                                           QStringLiteral(" SET email_sent = -1 WHERE ");
                    byId = update + QStringLiteral("email_id = ?1");
                    byAddress = update + QStringLiteral("email_address = ?1 AND email_sent <> -1");
                }
                if (row.rowId >= 0) {
                    lists.execute(byId, {row.rowId});
                } else {
                    // Without a row id the address has to find the row, and rows already marked
                    // are not written again.
                    lists.execute(byAddress, {list.addresses[index]});
                }
            }
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void UpdateSentCounts(database::Databases& dbs, const Clock& clock,
                      std::vector<SendListEntry>& lists) {
    const QString today = database::StoredDate(clock.today());
    for (const SendListEntry& entry : lists) {
        try {
            database::InTransaction(dbs.workspace, [&] {
                database::Opened(dbs.MainDb)
                    .execute(QStringLiteral("UPDATE ListProperties SET lp_sent = ?1, "
                                            "lp_modified = ?2 WHERE lp_name = ?3"),
                             {entry.sentCount, today, entry.name});
            });
        } catch (const KestromError&) {
            // The emptied vector is the only sign of failure the caller gets. The return must
            // follow at once, since the loop is walking the entries just destroyed.
            lists.clear();
            return;
        }
    }
}

}  // namespace kestrom::mail
