#include "platform/instance_lock.h"

#include <QDir>
#include <QLockFile>

namespace kestrom {

InstanceLock::InstanceLock(QString folder)
    : folder_(std::move(folder)), path_(folder_ + QStringLiteral("/kestrom.lock")) {}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::acquire() {
    if (held()) return true;
    if (!QDir().mkpath(folder_)) return false;
    lock_ = std::make_unique<QLockFile>(path_);
    // Only a dead holder makes a lock stale, however long a program runs.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

bool InstanceLock::held() const { return lock_ && lock_->isLocked(); }

}  // namespace kestrom
