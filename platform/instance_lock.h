#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace kestrom {

// One running program per user: a lock file in the data folder, held for
// the program's life. A lock left by a program that died is taken over.
class InstanceLock {
public:
    explicit InstanceLock(QString folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another running program holds it (or the folder cannot be
    // written, which the caller reports the same way: it cannot go on).
    bool acquire();
    bool held() const;
    QString path() const { return path_; }

private:
    QString folder_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace kestrom
