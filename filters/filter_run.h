#pragma once

// A filter run: the target list, and the copy of the sources' addresses that
// meet the conditions into it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "database/list_database.h"
#include "filters/filter_condition.h"

namespace kestrom {
class Clock;
class Job;
class Ui;
}  // namespace kestrom

namespace kestrom::filters {

class SourceRows;

// Where the page's target options point.
struct TargetChoice {
    bool newList = true;
    QString typedName;      // the new list's name as typed
    QString selectedEntry;  // the entry chosen among the current lists; empty when none
};

// The table name of the target, a new list created first (a new name equal
// to an existing list's name in any case names that list); empty after a
// failure it has reported.
QString GetFilterTarget(database::Databases& dbs, Ui& ui, const TargetChoice& choice);

struct FilterRequest {
    QStringList sources;          // the entries chosen, in list order
    FilterConditions conditions;  // none: every address
    QString target;               // the target list's table name
};

// What the progress window shows.
struct FilterProgress {
    QString source;       // the source being read
    long filtered = 0;    // its addresses that meet the conditions
    long duplicates = 0;  // over every source of the run
    int percent = 0;      // of the current source
};

struct FilterOutcome {
    long copied = 0;  // addresses copied into the target
    long duplicates = 0;
    bool cancelled = false;
    int number = 0;  // the failure that stopped the copy, or 0
    QString description;
};

// A filter run: every address of the sources (in the order given) that
// meets the conditions and is not in the target yet is copied into it with
// the sent flag 0, a row a step of a job inside one batch. The target's
// properties are refreshed at the end, also after a failure part-way or a
// cancel, so its count covers what was copied.
class FilterRun : public QObject {
    Q_OBJECT

public:
    // The Ui reports failures of the properties' refresh.
    FilterRun(database::Databases& dbs, Ui& ui, const Clock& clock, QObject* parent = nullptr);
    ~FilterRun() override;

    // Nothing while a run is going; every run ends with finished.
    void start(const FilterRequest& request);
    // No row is copied after the current one.
    void cancel() { cancelled_ = true; }
    bool isRunning() const;
    // The last run's, once it has ended.
    const FilterOutcome& outcome() const { return outcome_; }

Q_SIGNALS:
    // When a source starts, and between slices.
    void progress(const kestrom::filters::FilterProgress& progress);
    void finished(const kestrom::filters::FilterOutcome& outcome);

private:
    enum class Stage { Open, NextSource, Rows };
    bool step();
    void DoFilter();
    void end();

    database::Databases& dbs_;
    Ui& ui_;
    const Clock& clock_;
    FilterRequest request_;
    std::unique_ptr<Job> job_;
    std::unique_ptr<database::Workspace::Batch> batch_;
    std::unique_ptr<database::Recordset> target_;
    std::unique_ptr<SourceRows> rows_;
    Stage stage_ = Stage::Open;
    qsizetype source_ = 0;
    qlonglong targetRows_ = 0;
    long n_ = 0;  // rows of the current source
    long j_ = 0;
    int pct_ = 0;
    bool cancelled_ = false;
    FilterProgress progress_;
    FilterOutcome outcome_;
};

}  // namespace kestrom::filters
