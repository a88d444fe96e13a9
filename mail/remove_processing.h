#pragma once

// Remove requests applied to every Mail List: each requested address is
// deleted from every list that holds it, in any case of its letters.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::mail {

// The loop of DoRemoves as job steps: one request of one list a step, each
// list in a transaction of its own, its properties refreshed at its end.
class RemoveRun {
public:
    // 999 when there is no request.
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

// Runs the whole processing in slices, reporting by message as the window
// of remove processing does: 999 is the "no requests" box; any other error
// the "DoRemoves()" box. progress is called with the list and the bar.
void DoRemoves(database::Databases& dbs, Ui& ui, const Clock& clock,
               const std::function<void(const QString& list, int bar)>& progress);

}  // namespace kestrom::mail
