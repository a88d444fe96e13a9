#pragma once

// The External Data Source import: the wizard's data source, table and
// field pages over the registered ODBC data sources, the filter dialog, and
// the run that reads the address field into the target list as a job.

#include <QObject>
#include <memory>

#include "import/import_run.h"
#include "import/import_source.h"
#include "import/odbc_data_sources.h"
#include "import/odbc_import.h"

namespace kestrom::net {
class OdbcRegistry;
}  // namespace kestrom::net

namespace kestrom::import {

class OdbcImportSource final : public QObject, public ImportSource {
    Q_OBJECT

public:
    // The registrations are read through the registry; options name the
    // driver that opens a database file chosen by the user.
    explicit OdbcImportSource(std::unique_ptr<net::OdbcRegistry> registry = nullptr,
                              ConnectOptions options = {});
    ~OdbcImportSource() override;

    bool LeavePage(int oldPage, int newPage) override;
    bool PreparePage(int page) override;
    void Run() override;
    void AdvancedOptions() override;
    bool Unload() override;

    bool running() const { return job_.running(); }
    const OdbcImportState& state() const { return state_; }

private:
    void ListDataSources();
    bool ConnectAndListTables();
    void ListFields();
    void runEnded(const ImportJob::Outcome& outcome);
    void finishRun();
    // Stops a run without a word; false when none ran.
    bool stop();

    std::unique_ptr<net::OdbcRegistry> registry_;
    ConnectOptions options_;
    OdbcImportState state_;
    std::unique_ptr<CheckedTarget> sink_;
    std::unique_ptr<OdbcImportRun> run_;
    ImportJob job_{this};
};

}  // namespace kestrom::import
