/*
 * Serves the wizard's data source pages from one shared state and runs the import as a job. The
 * calls build on each other: ListDataSources fills the records, ListTables connects to one by its
 * index, ListFields looks a label up among the tables found, and Start needs the connection, the
 * table and the same source name. Start hands the rows to run_ step by step, and runEnded turns
 * the job's outcome into the one the wizard receives. Unload takes it all down and also serves the
 * destructor.
 */
#include "import/odbc_import_source.h"

#include "database/recordset_target.h"
#include "net/odbc_client.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::import {

namespace {

const QString kOdbcRunTitle = QStringLiteral("GetOdbcImport()");

}  // namespace

// A null registry selects the unixODBC one; a caller can pass its own instead.
OdbcImportSource::OdbcImportSource(database::Workspace& workspace, Ui& ui,
                                   std::unique_ptr<net::OdbcRegistry> registry,
                                   ConnectOptions options, QObject* parent)
    : DataSourceImport(parent),
      ui_(ui),
      registry_(registry ? std::move(registry) : std::make_unique<net::UnixOdbcRegistry>()),
      options_(std::move(options)),
      run_(workspace, *this) {}

OdbcImportSource::~OdbcImportSource() { Unload(); }

int OdbcImportSource::ListDataSources(QStringList& names) {
    names.clear();
    const int status = ListOdbcSources(state_.sources, *registry_, ui_);
    for (const OdbcSource& source : state_.sources) names.push_back(source.name);
    return status;
}

int OdbcImportSource::ListTables(int source, QWidget* window, QStringList& tables) {
    tables.clear();
    // The index refers to the records of the last ListDataSources call; -1 or one past the end is
    // refused before the connection is touched.
    if (source < 0 || source >= static_cast<int>(state_.sources.size())) return err::ObjectNotSet;
    // A copy, so the window is the dialog's parent for this call only.
    ConnectOptions options = options_;
    options.dialogParent = window;
    // Forgotten before the attempt, so after a failed one Start can't match the name of the
    // earlier source.
    connectedTo_.clear();
    const int status = ConnectOdbcSource(state_.sources[source], state_.connection, ui_, options);
    // Any other failure of the connection has been reported there.
    if (status != 0) return status == kReported ? kReported : err::Cancelled;
    connectedTo_ = state_.sources[source].name;
    try {
        state_.tables = OdbcTables(*state_.connection);
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
    tables = TableLabels(state_.tables);
    return 0;
}

int OdbcImportSource::ListFields(const QString& table, QStringList& fields) {
    const int status = ListOdbcFields(state_, table, ui_);
    fields = state_.fields;
    return status;
}

void OdbcImportSource::Start(const DataSourceRequest& request, database::RecordsetTarget& target) {
    // A leftover run goes before run_ is stopped, since it refers to the target and counters of
    // run_.
    rows_.reset();
    run_.stop();
    if (!run_.begin(target, kOdbcRunTitle)) return;
    const OdbcTableEntry* table = nullptr;
    for (const OdbcTableEntry& t : state_.tables) {
        if (t.label == Trim(request.table)) table = &t;
    }
    // The label alone is not enough: the tables belong to the connected source, and another source
    // may have a table of the same name.
    if (!state_.connection || table == nullptr || request.dataSource != connectedTo_) {
        return run_.finish(
            {ImportEnd::Failed,
             {},
             ImportFailure{KestromError(err::ObjectNotSet, ErrorDescription(err::ObjectNotSet)),
                           kOdbcRunTitle}});
    }
    rows_ = std::make_unique<OdbcImportRun>(*state_.connection, *table, request.field,
                                            request.conditions, run_.target(), run_.counters());
    // The address rules count a failed lookup as an address already there:
    // it ends the run instead.
    const auto step = [this] {
        // The result is held back until the target has been checked, so a failed lookup on the
        // final row is raised too.
        const bool more = rows_->Step();
        if (run_.target().failure()) throw *run_.target().failure();
        return more;
    };
    run_.start(step, [this](const ImportJob::Outcome& outcome) { runEnded(outcome); });
}

// The order decides which error is told: an exception from the job first, then the run's own
// failure, then a failed commit. A table without addresses counts as completed but keeps its
// failure, so the message is not lost.
void OdbcImportSource::runEnded(const ImportJob::Outcome& outcome) {
    ImportOutcome result;
    if (outcome.failure) {
        result.end = ImportEnd::Failed;
        result.failure = ImportFailure{ErrorOf(outcome.failure), kOdbcRunTitle};
    } else if (rows_->failure()) {
        // Nothing usable in the table is the design's completed import.
        result.end = rows_->failure()->error.number() == err::NoCurrentRow ? ImportEnd::Completed
                                                                           : ImportEnd::Failed;
        result.failure = rows_->failure();
    } else if (outcome.commitError) {
        result.end = ImportEnd::Failed;
        result.failure = ImportFailure{*outcome.commitError, kOdbcRunTitle};
    }
    // The record set goes before the target list it feeds.
    rows_.reset();
    run_.finish(std::move(result));
}

// The rows go first because they hold a reference to the connection, which is released only after
// the job has stopped. The result is what run_.stop() gave.
bool OdbcImportSource::Unload() {
    rows_.reset();
    const bool was = run_.stop();
    state_.connection.reset();
    connectedTo_.clear();
    return was;
}

}  // namespace kestrom::import
