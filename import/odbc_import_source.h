#pragma once

// The External Data Source import over the registered ODBC data sources:
// the connection to the one chosen, its catalogue, and GetOdbcImport as a
// job.

#include <QString>
#include <memory>

#include "import/data_source_import.h"
#include "import/import_run.h"
#include "import/odbc_data_sources.h"
#include "import/odbc_import.h"

namespace kestrom {
class Ui;
}  // namespace kestrom

namespace kestrom::database {
class Workspace;
}  // namespace kestrom::database

namespace kestrom::net {
class OdbcRegistry;
}  // namespace kestrom::net

namespace kestrom::import {

class OdbcImportSource final : public DataSourceImport {
    Q_OBJECT

public:
    // The registrations are read through the registry; options name the
    // driver that opens a database file chosen by the user.
    OdbcImportSource(database::Workspace& workspace, Ui& ui,
                     std::unique_ptr<net::OdbcRegistry> registry = nullptr,
                     ConnectOptions options = {}, QObject* parent = nullptr);
    ~OdbcImportSource() override;

    int ListDataSources(QStringList& names) override;
    int ListTables(int source, QWidget* window, QStringList& tables) override;
    int ListFields(const QString& table, QStringList& fields) override;
    void Start(const DataSourceRequest& request, database::RecordsetTarget& target) override;

    bool Busy() const override { return run_.running(); }
    bool Unload() override;

private:
    void runEnded(const ImportJob::Outcome& outcome);

    Ui& ui_;
    std::unique_ptr<net::OdbcRegistry> registry_;
    ConnectOptions options_;
    OdbcImportState state_;
    QString connectedTo_;  // the name of the data source of the connection
    ImportRunner run_;
    std::unique_ptr<OdbcImportRun> rows_;
};

}  // namespace kestrom::import
