#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTimer;

namespace kestrom::database {

// What the workspace needs of a file that takes part in its transactions.
class WorkspaceMember {
public:
    virtual bool isOpen() const = 0;
    // A transaction or savepoint command; throws the engine's error.
    virtual void command(const std::string& sql) = 0;
    // The same, for a rollback that may find its transaction already ended.
    virtual void tryCommand(const std::string& sql) = 0;
    // True when the connection has no transaction open.
    virtual bool autocommit() const = 0;

    int joined = 0;  // levels of the workspace this file has begun

protected:
    ~WorkspaceMember() = default;
};

// Transactions over every open file: a file takes part from its first write
// inside the transaction. Nested begins become savepoints. While a batch is
// open, a begin, commit or rollback of one change is a savepoint, its
// release or its rollback, and the batch commits when it ends and at least
// once a second, so that a long run of single-row changes shares its
// commits. The once-a-second commit comes from a timer as well as from the
// writes, so nothing stays uncommitted while the operation waits.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    void BeginTrans();
    void CommitTrans();
    // Rolls back the innermost open transaction; nothing when none is open.
    void Rollback();
    int depth() const { return depth_; }

    void BeginBatch();
    void EndBatch();
    bool inBatch() const { return batch_; }
    // Commits what the open batch holds, between two changes; callers do
    // this before they wait on a network peer or on the user.
    void CommitBatch();
    // Commits the batch when a second has passed since its last commit; the
    // batch's timer calls this, a test may call it itself.
    void CommitBatchIfDue();

    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
    // The time the batch's commits go by (a test's own clock).
    void setTimeSource(TimeSource now) { now_ = std::move(now); }

    // Closes the batch when a scope ends, also on an exception.
    class Batch {
    public:
        explicit Batch(Workspace& workspace) : workspace_(workspace) { workspace_.BeginBatch(); }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Workspace& workspace_;
    };

private:
    friend class Database;
    void attach(WorkspaceMember* db) { databases_.insert(db); }
    void detach(WorkspaceMember* db) { databases_.erase(db); }
    struct Savepoint {
        std::string begin, release, rollback;
    };
    const Savepoint& savepoint(int depth);
    // Levels open: the batch's transaction, then one per begin.
    int levels() const { return (batch_ ? 1 : 0) + depth_; }
    void join(WorkspaceMember& db);
    // Commits or rolls back the innermost level on every file that joined it.
    void endLevel(bool commit);

    std::vector<Savepoint> savepoints_;
    std::set<WorkspaceMember*> databases_;
    int depth_ = 0;  // open transactions and savepoints, the batch excluded
    bool batch_ = false;
    std::chrono::steady_clock::time_point lastCommit_{};
    TimeSource now_ = [] { return std::chrono::steady_clock::now(); };
    std::unique_ptr<QTimer> timer_;
};

// Runs the change in a transaction of the workspace: committed when it
// returns, rolled back when it throws.
void InTransaction(Workspace& workspace, const std::function<void()>& change);

}  // namespace kestrom::database
