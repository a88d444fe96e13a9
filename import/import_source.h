#pragma once

// What every source of the import wizard shares: the import types, how a
// run ends, and the signals by which a source reports. A source takes plain
// requests and answers with plain data; it never reaches a control.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

#include "import/import_counters.h"
#include "platform/kestrom_error.h"
#include "platform/ui.h"

namespace kestrom::import {

// The import types, by their option buttons on the wizard's second page.
enum ImportType : int {
    kInternetNews = 0,
    kExternalDataSource = 1,
    kDirectoryServer = 2,
    kSubscriptions = 3,
    kTextFile = 4,
};
inline constexpr int kImportTypes = 5;

enum class ImportEnd {
    Completed,   // the source was read to its end
    Cancelled,   // stopped by the user
    Failed,      // stopped by an error
    NotStarted,  // the source could not be reached: nothing was read, and the run may be tried
                 // again
};

// An error and the box that tells it: the design's own message, or else
// the standard error report ("Error <number>: <description>").
struct ImportFailure {
    KestromError error;
    QString title;
    QString message = {};  // empty: the standard error report
    bool beep = true;
    Icon icon = Icon::Exclamation;  // of the message
};

struct ImportOutcome {
    ImportEnd end = ImportEnd::Completed;
    // As they stand at the end; after a failure the total is what the run
    // left in the list.
    ImportCounters counters;
    // What ended the run, or what a completed run has to say (nothing found).
    std::optional<ImportFailure> failure;
    // The wizard closes once the failure is told and the list stored.
    bool closeWizard = false;
};

// A source of addresses. Whatever it runs ends with exactly one finished,
// unless Unload stops it first.
class ImportSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A conversation or a run is under way.
    virtual bool Busy() const = 0;
    // The user may stop the run under way with Cancel; it then ends as
    // Cancelled, keeping what it added.
    virtual bool Cancellable() const { return false; }
    virtual void Cancel() {}
    // The wizard closes: whatever runs stops without a signal; what was
    // added stays. True when an import into the target list was under way.
    virtual bool Unload() = 0;

Q_SIGNALS:
    void countersChanged(const kestrom::import::ImportCounters& counters);
    void finished(const kestrom::import::ImportOutcome& outcome);
};

// Shows the failure's box.
void ReportFailure(Ui& ui, const ImportFailure& failure);

}  // namespace kestrom::import

Q_DECLARE_METATYPE(kestrom::import::ImportCounters)
Q_DECLARE_METATYPE(kestrom::import::ImportOutcome)
