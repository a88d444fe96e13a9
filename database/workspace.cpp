#include "database/workspace.h"

#include <QTimer>

#include "database/sqlite_binding.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::database {

Workspace::Workspace() = default;
Workspace::~Workspace() = default;

const Workspace::Savepoint& Workspace::savepoint(int depth) {
    while (static_cast<int>(savepoints_.size()) <= depth) {
        const std::string name = "kestrom_" + std::to_string(savepoints_.size());
        savepoints_.push_back({"SAVEPOINT " + name, "RELEASE " + name, "ROLLBACK TO " + name});
    }
    return savepoints_[depth];
}

// A file joins the open levels when it is first written: a transaction that
// only writes the lists database costs the main database nothing.
void Workspace::join(WorkspaceMember& db) {
    if (batch_ && depth_ == 0) CommitBatchIfDue();
    while (db.joined < levels()) {
        db.command(db.joined == 0 ? std::string("BEGIN") : savepoint(db.joined - 1).begin);
        ++db.joined;
    }
}

void Workspace::endLevel(bool commit) {
    const int level = levels();
    for (WorkspaceMember* db : databases_) {
        if (!db->isOpen() || db->joined < level) continue;
        if (commit) {
            db->command(level == 1 ? std::string("COMMIT") : savepoint(level - 2).release);
        } else if (level == 1) {
            db->tryCommand("ROLLBACK");
        } else {
            // Best effort: the engine may already have ended a failed transaction.
            db->tryCommand(savepoint(level - 2).rollback);
            db->tryCommand(savepoint(level - 2).release);
        }
        db->joined = db->autocommit() ? 0 : level - 1;
    }
}

void Workspace::BeginTrans() { ++depth_; }

void Workspace::CommitTrans() {
    if (depth_ == 0) Throw(err::CommitWithoutBegin);
    endLevel(true);
    --depth_;
    if (batch_ && depth_ == 0) CommitBatchIfDue();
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
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(1000);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] {
            try {
                CommitBatchIfDue();
            } catch (const KestromError&) {
                // The next write or the end of the batch meets the failure.
            }
        });
    }
    timer_->start();
}

void Workspace::EndBatch() {
    if (!batch_) return;
    if (timer_) timer_->stop();
    while (depth_ > 0) Rollback();
    try {
        endLevel(true);
    } catch (...) {
        // A commit that failed (a full disk) ends the batch all the same.
        endLevel(false);
        batch_ = false;
        throw;
    }
    batch_ = false;
}

void Workspace::CommitBatch() {
    if (!batch_ || depth_ > 0) return;
    endLevel(true);
    lastCommit_ = now_();
}

void Workspace::CommitBatchIfDue() {
    if (now_() - lastCommit_ >= std::chrono::seconds(1)) CommitBatch();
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
