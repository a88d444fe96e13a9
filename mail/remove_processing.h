#pragma once

// Remove requests applied to every Mail List: each requested address is
// deleted from every list that holds it, in any case of its letters.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Job;
class Ui;
}  // namespace kestrom

namespace kestrom::mail {

// The loop of DoRemoves as job steps: one request of one list a step, each
// list in a transaction of its own, its properties refreshed at its end.
class RemoveRun {
public:
    // kNoRemoveRequests when there is no request.
    RemoveRun(database::Databases& dbs, Ui& ui, const Clock& clock);
    ~RemoveRun();

    bool step();
    // After a failure: the list being processed is rolled back and still
    // gets its properties.
    void abandon();

    QString currentList() const { return current_; }
    int bar() const { return bar_; }

private:
    void startList();
    void endList();

    database::Databases& dbs_;
    Ui& ui_;
    const Clock& clock_;
    QStringList requests_;
    QStringList lists_;
    int list_ = -1;
    int request_ = 0;
    int pct_ = 0;
    int bar_ = 0;
    bool open_ = false;
    QString current_;
    QString deleteSql_;
};

// DoRemoves: the whole processing as a job, one commit per list, reported
// by signals. A failure rolls back the list being processed; the lists
// before it keep their deletions.
class RemoveProcessing : public QObject {
    Q_OBJECT

public:
    RemoveProcessing(database::Databases& dbs, Ui& ui, const Clock& clock,
                     QObject* parent = nullptr);
    ~RemoveProcessing() override;

    // finished comes after start has returned.
    void start();
    bool isRunning() const { return job_ != nullptr; }

Q_SIGNALS:
    void progress(QString list, int bar);
    // 0; kNoRemoveRequests; or the error that ended the run.
    void finished(int error, QString description);

private:
    void ended();

    database::Databases& dbs_;
    Ui& ui_;
    const Clock& clock_;
    std::unique_ptr<RemoveRun> run_;
    Job* job_ = nullptr;
};

}  // namespace kestrom::mail
