/*
 * Keeps a broadcast in the database while it is sent, so that an interrupted send can be taken up
 * again or dropped. Create stores the message, the recipients and a digest of both in one
 * transaction; Open reads them back, writes the message to a file and refuses the broadcast if a
 * check fails. During the send, setState and setRefused record what became of each recipient, and
 * makeDurable has a worker thread flush those commits to disk and report back on the caller's
 * thread. closeIfDone deletes the rows once nobody is left to be served.
 */
#include "mail/journal.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "database/engine.h"
#include "database/list_database.h"
#include "mail/journal_tables.h"
#include "mail/mail_errors.h"
#include "mail/recipients.h"
#include "mail/wire_message.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::mail {

namespace {

// Stands in the row and in the digest's first line. Open and the list of unfinished broadcasts
// refuse a row with another number.
constexpr int kJournalVersion = 1;
// 1 MiB, the most of a message that is held in memory at once.
constexpr qint64 kBlobChunk = 1 << 20;

// BETWEEN takes in both ends, so a single recipient is given as the same index twice.
const QString kSetState = QStringLiteral(
    "UPDATE BroadcastRecipients SET br_state = ?1 WHERE br_broadcast = ?2 AND "
    "br_index BETWEEN ?3 AND ?4");

[[noreturn]] void Damaged(const QString& why) {
    throw KestromError(kJournalDamaged,
                       QStringLiteral("The journal of this broadcast fails its checks (") + why +
                           QStringLiteral("), so nothing of it is sent. It can only be dropped."));
}

// Must come straight after the failed call, as the connection keeps only the message of its latest
// error.
[[noreturn]] void BlobFailed(sqlite3* handle) {
    throw KestromError(err::EngineError, QString::fromUtf8(sqlite3_errmsg(handle)));
}

// A broadcast's message in its row, opened to be streamed in or out a
// piece at a time.
class MessageBlob {
public:
    // SQLite opens a blob by rowid, so the id has to be the row's rowid as well. When opening
    // fails, the constructor throws and the destructor does not run.
    MessageBlob(sqlite3* handle, qint64 id, bool writing) : handle_(handle) {
        if (sqlite3_blob_open(handle, "main", "Broadcasts", "bc_message", id, writing ? 1 : 0,
                              &blob_) != SQLITE_OK) {
            BlobFailed(handle);
        }
    }
    ~MessageBlob() { sqlite3_blob_close(blob_); }
    MessageBlob(const MessageBlob&) = delete;
    MessageBlob& operator=(const MessageBlob&) = delete;

    // Writes over bytes that are already there: an open blob cannot grow, which is why Create
    // first inserts a zeroblob of the full size.
    void write(const QByteArray& chunk, qint64 at) {
        if (sqlite3_blob_write(blob_, chunk.constData(), static_cast<int>(chunk.size()),
                               static_cast<int>(at)) != SQLITE_OK) {
            BlobFailed(handle_);
        }
    }
    // Fills the chunk as it is sized, so the caller sets its size to what is left to read.
    void read(QByteArray& chunk, qint64 at) {
        if (sqlite3_blob_read(blob_, chunk.data(), static_cast<int>(chunk.size()),
                              static_cast<int>(at)) != SQLITE_OK) {
            BlobFailed(handle_);
        }
    }

private:
    sqlite3* handle_;
    sqlite3_blob* blob_ = nullptr;
};

// The lists that held a recipient, as stored: "0" or "0,2".
QString ListsText(std::vector<int> lists) {
    // Sorted first, because unique removes only neighbours that are equal: 2, 0, 2 becomes 0, 2, 2
    // and then "0,2".
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    QString out;
    for (int l : lists) {
        if (!out.isEmpty()) out += u',';
        out += QString::number(l);
    }
    return out;
}

// What the digest of a broadcast covers, in the order it is read back.
class Digest {
public:
    // Comes first, before the message bytes and then the recipients in index order. Create and
    // Open must feed the same sequence, or a sound broadcast fails its check. The states are left
    // out, since they change while the send goes on.
    void header(const NewBroadcast& b, qint64 count) {
        add(QStringLiteral("kestrom-journal-%1").arg(kJournalVersion));
        // Open digests the start after parsing it, so the value has to come back unchanged from
        // its ISO text with milliseconds.
        add(b.started.toString(Qt::ISODateWithMs));
        add(b.messageName);
        add(b.subject);
        add(b.lists.join(u'\n'));
        add(b.server);
        add(b.sender);
        add(QString::number(count));
    }
    // The size of the pieces does not matter to the hash, so writing and reading may cut the
    // message differently.
    void bytes(const char* data, qint64 size) { hash_.addData(QByteArrayView(data, size)); }
    // Recipient 3 found in the lists 0 and 2 is digested as its index, address and "0,2" with tabs
    // between them and a line feed after.
    void recipient(int index, const QString& address, const QString& lists) {
        add(QString::number(index) + u'\t' + address + u'\t' + lists);
    }
    QString hex() const { return QString::fromLatin1(hash_.result().toHex()); }

private:
    // The line feed keeps neighbouring fields apart: "ab" and "c" give another digest than "a" and
    // "bc".
    void add(const QString& text) {
        hash_.addData(text.toUtf8());
        hash_.addData("\n");
    }
    QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// The cast checks nothing, so the number must have passed IsState.
RecipientState StateOf(int value) { return static_cast<RecipientState>(value); }
// Relies on Skipped having the highest number of the states. A state added after it would be taken
// for damage.
bool IsState(int value) { return value >= 0 && value <= static_cast<int>(RecipientState::Skipped); }

// The state picks a place in the array without a check, so callers test it with IsState first. For
// state 2 and n of 5, the total and the accepted count each rise by 5.
void CountState(JournalCounts& c, int state, int n) {
    // In the order of the states' numbers; in flight without a run is in doubt.
    int JournalCounts::*const of[] = {&JournalCounts::waiting,       &JournalCounts::inDoubt,
                                      &JournalCounts::accepted,      &JournalCounts::refusedForGood,
                                      &JournalCounts::refusedForNow, &JournalCounts::skipped};
    c.total += n;
    c.*of[state] += n;
}

// The counts by state; false when a state is none of ours.
bool CountsOf(database::Database& main, qint64 id, JournalCounts& counts) {
    // Adds to the counts it is given, so callers pass fresh ones.
    auto rows = main.openQuery(
        QStringLiteral("SELECT br_state, count(*) AS n FROM BroadcastRecipients "
                       "WHERE br_broadcast = ?1 GROUP BY br_state"),
        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly, {id});
    bool ours = true;
    for (; !rows->isEOF(); rows->moveNext()) {
        const QVariant state = rows->field(QStringLiteral("br_state"));
        const int n = rows->field(QStringLiteral("n")).toInt();
        // The type is tested before the value, as a text or null would convert to some number and
        // could pass for a state.
        if (state.typeId() != QMetaType::LongLong || !IsState(state.toInt())) {
            ours = false;
            // Still part of the total, so that the comparison with the stored count speaks of
            // missing rows and not of odd states.
            counts.total += n;
            continue;
        }
        CountState(counts, state.toInt(), n);
    }
    return ours;
}

// Both deletes share one transaction, so that no recipients are left without their broadcast. For
// recipients that have none, the second delete simply finds nothing.
void DeleteBroadcast(database::Databases& dbs, qint64 id) {
    database::Database& main = database::Opened(dbs.MainDb);
    database::InTransaction(dbs.workspace, [&] {
        main.execute(QStringLiteral("DELETE FROM BroadcastRecipients WHERE br_broadcast = ?1"),
                     {id});
        main.execute(QStringLiteral("DELETE FROM Broadcasts WHERE bc_id = ?1"), {id});
    });
}

// Guards the function below, which may be set on one thread while a journal starts its flusher on
// another.
std::mutex syncMutex;
// Empty means DataSync. Each flusher takes its copy when it is made, so a change does not reach
// one that already runs.
JournalSync journalSync;

// True when the data is on the disk. A descriptor of its own is enough, as fdatasync works on the
// file and covers what was written through others.
bool DataSync(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Closed on exec, so a process started meanwhile does not inherit it.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // Without a write-ahead log the commits went to the database file.
    if (fd < 0) return errno == ENOENT;
    const bool ok = ::fdatasync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void SetJournalSync(JournalSync sync) {
    const std::lock_guard lock(syncMutex);
    journalSync = std::move(sync);
}

// One worker that flushes the write-ahead log while the send goes on. Asks
// that come while it flushes are served by one more flush.
class BroadcastJournal::Flusher {
public:
    explicit Flusher(QString path) : shared_(std::make_shared<Shared>()) {
        shared_->path = std::move(path);
        {
            const std::lock_guard lock(syncMutex);
            shared_->sync = journalSync ? journalSync : DataSync;
        }
        // Made on the caller's thread, which decides where queued calls run. That thread needs a
        // running event loop, or the callbacks do not come.
        shared_->receiver = new QObject;
        // The worker holds the shared state itself and not the Flusher, and so do the calls it
        // queues.
        worker_ = std::thread([shared = shared_] { Work(shared); });
    }
    // Waits for a flush that is under way, then returns. Callbacks not yet called are dropped
    // without an answer, since Deliver stops once alive is false.
    ~Flusher() {
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
            shared_->alive = false;
        }
        shared_->wake.notify_one();
        worker_.join();
        // Not deleted at once: the destructor may be running inside a callback that was delivered
        // through this very object.
        shared_->receiver->deleteLater();
    }

    // After a commit: done once that commit is on the disk.
    void request(std::function<void(bool)> done) {
        qint64 ticket = 0;
        {
            const std::lock_guard lock(shared_->mutex);
            // Tickets rise by one, so "all asks up to this number" describes what a flush has
            // covered.
            ticket = ++shared_->asked;
        }
        // The mutex is no longer held, and the flush may even finish before this line. The
        // callback is still found, because Deliver runs later on this same thread, from its event
        // loop.
        shared_->waiting.emplace(ticket, std::move(done));
        shared_->wake.notify_one();
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        // The number of the latest ask. The worker compares it with the last one it flushed.
        qint64 asked = 0;  // under the mutex
        bool stop = false;
        bool alive = true;  // read on the caller's thread only
        // This, the sync function and the receiver are set before the worker starts and not
        // changed after, so it reads them without the mutex.
        QString path;
        JournalSync sync;
        QObject* receiver = nullptr;
        std::map<qint64, std::function<void(bool)>> waiting;  // the caller's thread's
    };

    // Runs on the worker thread until stop is set and leaves the waiting callbacks alone; it
    // reports only how far it got.
    static void Work(const std::shared_ptr<Shared>& shared) {
        qint64 flushed = 0;
        for (;;) {
            qint64 target = 0;
            {
                std::unique_lock lock(shared->mutex);
                // The condition is tested before sleeping too, so an ask made during a flush is
                // not missed though its wake-up found nobody waiting.
                shared->wake.wait(lock, [&] { return shared->stop || shared->asked > flushed; });
                // Stop goes before open asks: they are not flushed any more.
                if (shared->stop) return;
                // Read before the flush starts. If 4 and 5 are asked while 3 is flushed, they are
                // not counted as covered; the next round takes 5 as its target and serves both.
                target = shared->asked;
            }
            // Every commit of those asks was written before the ask.
            const bool ok = shared->sync(shared->path);
            // Moves on after a failed flush as well. Those asks are told false and not tried
            // again.
            flushed = target;
            // Queued, so a callback runs on the caller's thread and not from within request.
            QMetaObject::invokeMethod(
                shared->receiver, [shared, target, ok] { Deliver(shared, target, ok); },
                Qt::QueuedConnection);
        }
    }

    // Runs on the thread that made the flusher. It holds the shared state by itself, so it can
    // still read alive after a callback has destroyed the flusher.
    static void Deliver(const std::shared_ptr<Shared>& shared, qint64 upTo, bool ok) {
        if (!shared->alive) return;
        // Taken out of the map before the first call, because a callback may ask for another flush
        // and so change the map.
        std::vector<std::function<void(bool)>> due;
        auto& w = shared->waiting;
        for (auto it = w.begin(); it != w.end() && it->first <= upTo; it = w.erase(it))
            due.push_back(std::move(it->second));
        // A callback may end the journal: nothing of it is touched after.
        for (auto& done : due) {
            // Tested before each call, as the one before may have ended the journal.
            if (!shared->alive) return;
            done(ok);
        }
    }

    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

// Lists broadcasts with work left and those that fail a quick check. The digest is not computed
// here; that is left to Open, which reads the whole message anyway.
std::vector<JournalEntry> UnfinishedBroadcasts(database::Databases& dbs) {
    database::Database& main = database::Opened(dbs.MainDb);
    std::vector<JournalEntry> out;
    if (!JournalTablesExist(main)) return out;
    auto rows = main.openQuery(
        QStringLiteral("SELECT bc_id, bc_version, bc_started, bc_name, bc_subject, bc_lists, "
                       "bc_server, bc_count FROM Broadcasts ORDER BY bc_id"),
        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    for (; !rows->isEOF(); rows->moveNext()) {
        JournalEntry e;
        e.id = rows->field(QStringLiteral("bc_id")).toLongLong();
        e.started = QDateTime::fromString(rows->field(QStringLiteral("bc_started")).toString(),
                                          Qt::ISODateWithMs);
        e.messageName = rows->field(QStringLiteral("bc_name")).toString();
        e.subject = rows->field(QStringLiteral("bc_subject")).toString();
        e.lists = rows->field(QStringLiteral("bc_lists")).toString().split(u'\n');
        e.server = rows->field(QStringLiteral("bc_server")).toString();
        // Counted before the checks, so that a damaged entry shows its numbers too.
        const bool ours = CountsOf(main, e.id, e.counts);
        // The version is judged first, since the tests after it presume the layout of this one.
        if (rows->field(QStringLiteral("bc_version")).toInt() != kJournalVersion) {
            e.problemText = QStringLiteral("written by another program or version");
        } else if (!ours) {
            e.problemText = QStringLiteral("a recipient in an unknown state");
        } else if (e.counts.total != rows->field(QStringLiteral("bc_count")).toInt()) {
            // With a stored count of 100 and 99 rows found, the entry is listed as damaged even if
            // all 99 are finished.
            e.problemText = QStringLiteral("recipients missing or added");
        } else if (!e.counts.unfinished()) {
            // Nothing left to send, so it is not offered. A damaged one does not get this far and
            // stays in the list.
            continue;
        }
        if (!e.problemText.isEmpty()) e.problem = kJournalDamaged;
        out.push_back(std::move(e));
    }
    // Recipients of no broadcast can only be dropped.
    auto orphans = main.openQuery(
        QStringLiteral("SELECT br_broadcast, count(*) AS n FROM BroadcastRecipients WHERE "
                       "br_broadcast NOT IN (SELECT bc_id FROM Broadcasts) GROUP BY br_broadcast"),
        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    for (; !orphans->isEOF(); orphans->moveNext()) {
        JournalEntry e;
        e.id = orphans->field(QStringLiteral("br_broadcast")).toLongLong();
        // The total is all that can be told about them; the message, the lists and the rest went
        // with the broadcast's row.
        e.counts.total = orphans->field(QStringLiteral("n")).toInt();
        e.problem = kJournalDamaged;
        e.problemText = QStringLiteral("recipients of no broadcast");
        out.push_back(std::move(e));
    }
    return out;
}

// Gives back a number instead of throwing: 0 when dropped, kNotInJournal when there is nothing of
// that id, or the status of the KestromError that stopped it.
int DropBroadcast(database::Databases& dbs, qint64 id) {
    try {
        database::Database& main = database::Opened(dbs.MainDb);
        if (!JournalTablesExist(main)) return kNotInJournal;
        // Rows in either table are enough, so that recipients whose broadcast is gone can be
        // dropped too.
        const bool known =
            !main.scalar(QStringLiteral("SELECT 1 FROM Broadcasts WHERE bc_id = ?1"), {id})
                 .isNull() ||
            !main.scalar(QStringLiteral(
                             "SELECT 1 FROM BroadcastRecipients WHERE br_broadcast = ?1 LIMIT 1"),
                         {id})
                 .isNull();
        if (!known) return kNotInJournal;
        DeleteBroadcast(dbs, id);
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

QStringList JournalAddresses(database::Databases& dbs, qint64 id, RecipientState state, int limit) {
    database::Database& main = database::Opened(dbs.MainDb);
    QStringList out;
    if (!JournalTablesExist(main)) return out;
    // In sending order. The limit goes to SQLite as it is, and there a negative number means no
    // limit.
    auto rows = main.openQuery(
        QStringLiteral("SELECT br_address FROM BroadcastRecipients WHERE br_broadcast = ?1 AND "
                       "br_state = ?2 ORDER BY br_index LIMIT ?3"),
        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly,
        {id, static_cast<int>(state), limit});
    for (; !rows->isEOF(); rows->moveNext())
        out << rows->field(QStringLiteral("br_address")).toString();
    return out;
}

BroadcastJournal::BroadcastJournal(database::Databases& dbs) : dbs_(dbs) {}

// Defined here, where Flusher is a complete type. A flusher that was started is stopped and joined
// now.
BroadcastJournal::~BroadcastJournal() = default;

// Stores everything a later Open needs, digest included, before the caller gets a journal to send
// with.
std::unique_ptr<BroadcastJournal> BroadcastJournal::Create(database::Databases& dbs,
                                                           const NewBroadcast& broadcast,
                                                           const RecipientList& recipients) {
    EnsureJournalTables(dbs);
    std::unique_ptr<BroadcastJournal> j(new BroadcastJournal(dbs));
    j->broadcast_ = broadcast;
    database::Database& main = database::Opened(dbs.MainDb);
    QFile file(broadcast.messageFile);
    if (!file.open(QIODevice::ReadOnly)) Raise(err::DeviceIo);
    // Taken once, for the zeroblob and for the loop, so the file must stay as it is until the copy
    // is done.
    const qint64 size = file.size();
    const qint64 count = recipients.addresses.size();
    Digest digest;
    digest.header(broadcast, count);
    database::InTransaction(dbs.workspace, [&] {
        // The digest starts empty because it is known only after the last recipient; the row is
        // given the real one at the end of the same transaction.
        main.execute(
            QStringLiteral("INSERT INTO Broadcasts (bc_version, bc_started, bc_name, bc_subject, "
                           "bc_lists, bc_server, bc_sender, bc_count, bc_message, bc_digest) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, zeroblob(?9), '')"),
            {kJournalVersion, broadcast.started.toString(Qt::ISODateWithMs), broadcast.messageName,
             broadcast.subject, broadcast.lists.join(u'\n'), broadcast.server, broadcast.sender,
             count, size});
        // Read at once, as each recipient inserted later replaces the last rowid.
        j->id_ = main.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();

        // The message is streamed into its place, a piece at a time.
        MessageBlob blob(main.connection().getHandle(), j->id_, true);
        QByteArray chunk;
        // A message of 2.5 MiB goes in as pieces of 1, 1 and 0.5 MiB. An empty file skips the loop
        // and leaves a blob of no bytes, which Open accepts.
        for (qint64 done = 0; done < size; done += chunk.size()) {
            chunk = file.read(std::min(kBlobChunk, size - done));
            // The file ended before the size it had at the start.
            if (chunk.isEmpty()) Raise(err::DeviceIo);
            digest.bytes(chunk.constData(), chunk.size());
            blob.write(chunk, done);
        }

        // A statement of its own: this runs once for every recipient.
        try {
            // No state is given, so new rows begin with the column's default.
            SQLite::Statement insert(main.connection(),
                                     "INSERT INTO BroadcastRecipients (br_broadcast, br_index, "
                                     "br_address, br_lists) VALUES (?1, ?2, ?3, ?4)");
            for (int i = 0; i < count; ++i) {
                // The list the recipient was taken from comes first, then the others that held the
                // same address, found under its index.
                std::vector<int> lists{recipients.rows[static_cast<size_t>(i)].entry};
                const auto [from, to] = recipients.alsoIn.equal_range(i);
                for (auto it = from; it != to; ++it) lists.push_back(it->second.entry);
                const QString listsText = ListsText(std::move(lists));
                digest.recipient(i, recipients.addresses[i], listsText);
                // These two must outlive the exec below, because the statement is bound to their
                // bytes without copying them.
                const QByteArray address = recipients.addresses[i].toUtf8();
                const QByteArray listsUtf8 = listsText.toUtf8();
                insert.bind(1, static_cast<int64_t>(j->id_));
                insert.bind(2, i);
                // As text, ended by its NUL (with a length it would be a blob).
                insert.bindNoCopy(3, address.constData());
                insert.bindNoCopy(4, listsUtf8.constData());
                insert.exec();
                // A statement that has run must be reset before it takes new values for the next
                // recipient.
                insert.reset();
            }
        } catch (const SQLite::Exception& e) {
            database::ThrowEngineError(e);
        }
        // Comes after the last blob write, since changing the row makes SQLite expire a blob
        // handle that is open on it.
        main.execute(QStringLiteral("UPDATE Broadcasts SET bc_digest = ?1 WHERE bc_id = ?2"),
                     {digest.hex(), j->id_});
    });
    return j;
}

// Reads a stored broadcast back and fills the given message file. The file is written before the
// digest is compared, so its content counts only if this returns.
std::unique_ptr<BroadcastJournal> BroadcastJournal::Open(database::Databases& dbs, qint64 id,
                                                         MessageFile& message) {
    database::Database& main = database::Opened(dbs.MainDb);
    const auto gone = [] {
        throw KestromError(kNotInJournal,
                           QStringLiteral("The broadcast is no longer in the journal."));
    };
    if (!JournalTablesExist(main)) gone();
    std::unique_ptr<BroadcastJournal> j(new BroadcastJournal(dbs));
    j->id_ = id;
    NewBroadcast& b = j->broadcast_;
    qint64 count = 0, size = 0;
    QString stored;
    {
        auto row = main.openQuery(
            QStringLiteral("SELECT bc_version, bc_started, bc_name, bc_subject, bc_lists, "
                           "bc_server, bc_sender, bc_count, length(bc_message) AS size, "
                           "typeof(bc_message) AS kind, bc_digest FROM Broadcasts "
                           "WHERE bc_id = ?1"),
            database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly, {id});
        if (row->isEOF()) gone();
        if (row->field(QStringLiteral("bc_version")).toInt() != kJournalVersion) {
            Damaged(QStringLiteral("written by another program or version"));
        }
        // The length is in bytes only for a blob; for a text SQLite would count characters.
        if (row->field(QStringLiteral("kind")).toString() != u"blob") {
            Damaged(QStringLiteral("no message"));
        }
        b.started = QDateTime::fromString(row->field(QStringLiteral("bc_started")).toString(),
                                          Qt::ISODateWithMs);
        b.messageName = row->field(QStringLiteral("bc_name")).toString();
        b.subject = row->field(QStringLiteral("bc_subject")).toString();
        b.lists = row->field(QStringLiteral("bc_lists")).toString().split(u'\n');
        b.server = row->field(QStringLiteral("bc_server")).toString();
        b.sender = row->field(QStringLiteral("bc_sender")).toString();
        // The message now lives in the caller's file and not in the one the broadcast was made
        // from.
        b.messageFile = message.path();
        count = row->field(QStringLiteral("bc_count")).toLongLong();
        size = row->field(QStringLiteral("size")).toLongLong();
        stored = row->field(QStringLiteral("bc_digest")).toString();
    }
    Digest digest;
    digest.header(b, count);

    QFile file(message.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) Raise(err::DeviceIo);
    {
        MessageBlob blob(main.connection().getHandle(), id, false);
        QByteArray chunk;
        for (qint64 done = 0; done < size; done += chunk.size()) {
            // The last piece shrinks to what is left, as a read past the end of the blob is an
            // error.
            chunk.resize(std::min(kBlobChunk, size - done));
            blob.read(chunk, done);
            digest.bytes(chunk.constData(), chunk.size());
            if (file.write(chunk) != chunk.size()) Raise(err::DeviceIo);
        }
    }
    // Writes may still sit in Qt's buffer, so a full disk can show itself only here.
    if (!file.flush()) Raise(err::DeviceIo);
    file.close();

    // A damaged row could hold a negative count, which as a size would be enormous.
    j->recipients_.reserve(static_cast<size_t>(std::max<qint64>(count, 0)));
    try {
        SQLite::Statement rows(main.connection(),
                               "SELECT br_index, br_address, br_lists, br_state FROM "
                               "BroadcastRecipients WHERE br_broadcast = ?1 ORDER BY br_index");
        rows.bind(1, static_cast<int64_t>(id));
        while (rows.executeStep()) {
            JournalRecipient r;
            const SQLite::Column index = rows.getColumn(0);
            const SQLite::Column state = rows.getColumn(3);
            r.index = index.getInt();
            const SQLite::Column address = rows.getColumn(1);
            if (!address.isText()) Damaged(QStringLiteral("an address that is no text"));
            r.address = QString::fromUtf8(address.getText());
            const QString lists = QString::fromUtf8(rows.getColumn(2).getText());
            // Rows come in index order and must run 0, 1, 2 without a gap. After three recipients
            // the next index has to be 3; a 4 means that one is missing.
            if (!index.isInteger() || r.index != static_cast<int>(j->recipients_.size())) {
                Damaged(QStringLiteral("recipients missing or added"));
            }
            if (!state.isInteger() || !IsState(state.getInt())) {
                Damaged(QStringLiteral("a recipient in an unknown state"));
            }
            r.state = StateOf(state.getInt());
            for (const QString& l : lists.split(u',')) {
                bool ok = false;
                const int list = l.toInt(&ok);
                // Each number is a place in the broadcast's lists: with two lists, 0 and 1 pass
                // and 2 does not. An empty text gives one empty part, which is no number and fails
                // as well.
                if (!ok || list < 0 || list >= b.lists.size())
                    Damaged(QStringLiteral("a list of no broadcast"));
                r.lists.push_back(list);
            }
            // Takes the lists as stored and not as parsed, so a different spelling of the same
            // numbers is noticed too.
            digest.recipient(r.index, r.address, lists);
            j->recipients_.push_back(std::move(r));
        }
    } catch (const SQLite::Exception& e) {
        database::ThrowEngineError(e);
    }
    // Finds rows missing at the end, which leave no gap for the index test to see.
    if (static_cast<qint64>(j->recipients_.size()) != count) {
        Damaged(QStringLiteral("recipients missing or added"));
    }
    // The last check, and the one that notices a changed address, subject or message byte where
    // all the counts still agree.
    if (digest.hex() != stored) Damaged(QStringLiteral("its recipients or message changed"));
    return j;
}

// Marks by index the recipients whose address now stands in Remove or Refused, so entries made
// since the broadcast was stored count as well. Those already accepted are not marked.
std::vector<bool> BroadcastJournal::leftOut() {
    std::vector<bool> out(recipients_.size(), false);
    auto rows =
        database::Opened(dbs_.MainDb)
            .openQuery(
                QStringLiteral("SELECT br_index FROM BroadcastRecipients WHERE "
                               "br_broadcast = ?1 AND br_state <> ?2 AND "
                               "(EXISTS (SELECT 1 FROM Remove WHERE Removes = br_address) OR "
                               "EXISTS (SELECT 1 FROM Refused WHERE rf_address = br_address))"),
                database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly,
                {id_, static_cast<int>(RecipientState::Accepted)});
    for (; !rows->isEOF(); rows->moveNext()) {
        const qint64 i = rows->field(QStringLiteral("br_index")).toLongLong();
        // The indexes come from the table again, so they are held against the vector's size before
        // use.
        if (i >= 0 && static_cast<size_t>(i) < out.size()) out[static_cast<size_t>(i)] = true;
    }
    return out;
}

// Takes the indexes by value because it sorts them. Their order does not matter, and an index
// given twice is merely set twice to the same state.
void BroadcastJournal::setState(std::vector<int> indexes, RecipientState state) {
    if (indexes.empty()) return;
    // A transaction's recipients mostly follow each other: one change for
    // each run of them.
    std::sort(indexes.begin(), indexes.end());
    database::Database& main = database::Opened(dbs_.MainDb);
    database::InTransaction(dbs_.workspace, [&] {
        // 7, 3, 4, 5 are sorted to 3, 4, 5, 7 and become two updates, 3 to 5 and 7 to 7. A run has
        // no gaps, so no recipient outside the request is touched.
        for (size_t from = 0, to = 0; from < indexes.size(); from = to) {
            to = from + 1;
            while (to < indexes.size() && indexes[to] == indexes[to - 1] + 1) ++to;
            main.execute(kSetState, {static_cast<int>(state), id_, indexes[from], indexes[to - 1]});
        }
    });
}

// Keeps the reply next to the state, in one update. setState leaves a stored reply as it is.
void BroadcastJournal::setRefused(int index, RecipientState state, const QString& reply) {
    database::Database& main = database::Opened(dbs_.MainDb);
    database::InTransaction(dbs_.workspace, [&] {
        main.execute(QStringLiteral("UPDATE BroadcastRecipients SET br_state = ?1, br_reply = ?2 "
                                    "WHERE br_broadcast = ?3 AND br_index = ?4"),
                     {static_cast<int>(state), reply, id_, index});
    });
}

// The order matters: commit first, then ask, because a flush covers only what was written before
// it. The callback comes later on this thread, and not at all if the journal is destroyed before.
void BroadcastJournal::makeDurable(std::function<void(bool durable)> done) {
    // Inside another operation's batch the journal's changes are only a
    // savepoint: the batch is committed now.
    if (dbs_.workspace.inBatch()) dbs_.workspace.CommitBatch();
    // Started with the first ask, so a journal that is only opened and read has no worker. SQLite
    // names the write-ahead log after the database file with "-wal" added.
    if (!flusher_) {
        flusher_ = std::make_unique<Flusher>(database::Opened(dbs_.MainDb).path() +
                                             QStringLiteral("-wal"));
    }
    flusher_->request(std::move(done));
}

// Counted from the table each time, so it includes every change made so far.
JournalCounts BroadcastJournal::counts() {
    JournalCounts c;
    CountsOf(database::Opened(dbs_.MainDb), id_, c);
    return c;
}

// After true the rows are gone and the id names nothing, so the journal has nothing left to
// record.
bool BroadcastJournal::closeIfDone() {
    if (counts().unfinished()) return false;
    DeleteBroadcast(dbs_, id_);
    return true;
}

}  // namespace kestrom::mail
