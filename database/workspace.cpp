#include "database/workspace.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "database/engine.h"
#include "database/sqlite_binding.h"
#include "platform/error_catalogue.h"

namespace kestrom::database {

const Workspace::Savepoint& Workspace::savepoint(int depth) {
    while (static_cast<int>(savepoints_.size()) <= depth) {
        const std::string name = "kestrom_" + std::to_string(savepoints_.size());
        savepoints_.push_back({"SAVEPOINT " + name, "RELEASE " + name, "ROLLBACK TO " + name});
    }
    return savepoints_[depth];
}

// A file joins the open levels when it is first written: a transaction that
// only writes the lists database costs the main database nothing.
void Workspace::join(Database& db) {
    if (batch_ && depth_ == 0) commitBatchIfDue();
    while (db.joined_ < levels()) {
        db.command(db.joined_ == 0 ? std::string("BEGIN") : savepoint(db.joined_ - 1).begin);
        ++db.joined_;
    }
}

void Workspace::endLevel(bool commit) {
    const int level = levels();
    for (Database* db : databases_) {
        if (!db->isOpen() || db->joined_ < level) continue;
        SQLite::Database& c = db->connection();
        if (commit) {
            db->command(level == 1 ? std::string("COMMIT") : savepoint(level - 2).release);
        } else if (level == 1) {
            c.tryExec("ROLLBACK");
        } else {
            // Best effort: the engine may already have ended a failed transaction.
            c.tryExec(savepoint(level - 2).rollback);
            c.tryExec(savepoint(level - 2).release);
        }
        db->joined_ = sqlite3_get_autocommit(c.getHandle()) != 0 ? 0 : level - 1;
    }
}

void Workspace::BeginTrans() { ++depth_; }

void Workspace::CommitTrans() {
    if (depth_ == 0) Throw(err::CommitWithoutBegin);
    endLevel(true);
    --depth_;
    if (batch_ && depth_ == 0) commitBatchIfDue();
}

void Workspace::Rollback() {
    if (depth_ == 0) return;
    endLevel(false);
    --depth_;
}

void Workspace::BeginBatch() {
    if (batch_ || depth_ > 0) return;
    batch_ = true;
    lastCommit_ = now_();
}

void Workspace::EndBatch() {
    if (!batch_) return;
    while (depth_ > 0) Rollback();
    endLevel(true);
    batch_ = false;
}

void Workspace::commitBatchIfDue() {
    const auto now = now_();
    if (now - lastCommit_ < std::chrono::seconds(1)) return;
    endLevel(true);
    lastCommit_ = now;
}

Workspace::Batch::~Batch() {
    try {
        workspace_.EndBatch();
    } catch (...) {
        // The caller's own end of the batch reports failures; this only
        // closes a batch left open by an exception.
    }
}

void InTransaction(Workspace& workspace, const std::function<void()>& change) {
    workspace.BeginTrans();
    try {
        change();
        workspace.CommitTrans();
    } catch (...) {
        workspace.Rollback();
        throw;
    }
}

}  // namespace kestrom::database
