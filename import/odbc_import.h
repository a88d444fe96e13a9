#pragma once

// The data source import: the state the wizard keeps between its pages,
// the table and field lists, and GetOdbcImport, the loop that feeds every
// value of the address field to the address rules.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "addresses/address_rules.h"
#include "import/import_counters.h"
#include "import/import_source.h"
#include "import/odbc_data_sources.h"
#include "import/odbc_filter.h"
#include "net/odbc_client.h"

namespace kestrom {
class Ui;
}

namespace kestrom::import {

// A table as the table list shows it, and the catalogue entry behind it.
struct OdbcTableEntry {
    QString label;  // the name; "schema.name" outside the default schema
    net::OdbcTable table;
};

// The application-wide values of the data source import. The flags of the
// pages (listed, loaded, done) and the filter are the wizard's own.
struct OdbcImportState {
    std::vector<OdbcSource> sources;
    std::unique_ptr<net::OdbcConnection> connection;
    std::vector<OdbcTableEntry> tables;
    QStringList fields;          // of the source table, in catalogue order
    OdbcTableEntry sourceTable;  // empty label: none chosen
};

// The tables of the connection; a failure throws with the driver's message.
std::vector<OdbcTableEntry> OdbcTables(net::OdbcConnection& connection);
// Fills the table list from the connection: 0, or the error number.
int GetOdbcTables(net::OdbcConnection& connection, std::vector<OdbcTableEntry>& tables);

// The labels of the tables, for the list box.
QStringList TableLabels(const std::vector<OdbcTableEntry>& tables);

// The fields of the table, in catalogue order: 0, or the error number. A
// table without fields or a driver refusal shows "Invalid Data Source" and
// gives kReported.
int ListTableFields(net::OdbcConnection& connection, const net::OdbcTable& table,
                    QStringList& fields, Ui& ui);

// The wizard's "You must select a Table before proceeding."
inline constexpr int kNoTableChosen = 999;

// Entering the fields page: the table of the label (trimmed) becomes the
// source table and its fields are listed. 999 when no table is chosen; on
// failure the source table is emptied and the number returned.
int ListOdbcFields(OdbcImportState& state, const QString& tableLabel, Ui& ui);

// GetOdbcImport as a job: each step reads one row. The first step counts
// the rows ("Addresses found") and starts the query; the last sets
// "Addresses found" to the values that held an address. A failure ends the
// run with its failure: the design's message for no addresses in the table
// (named in capitals) and for a statement the driver refused, or else the
// standard report.
class OdbcImportRun {
public:
    OdbcImportRun(net::OdbcConnection& connection, const OdbcTableEntry& table,
                  const QString& sourceField, const FilterClause& clause,
                  addresses::AddressTarget& target, ImportCounters& counters,
                  std::function<void()> repaint = {});
    ~OdbcImportRun();

    // One row; false when the run has ended.
    bool Step();
    // 0 when addresses were recognised, else the error number of the failure.
    int status() const { return status_; }
    // What ended the run early; none when the rows were read to the end.
    const std::optional<ImportFailure>& failure() const { return failure_; }
    // The last row has been read, or the run has failed.
    bool ended() const { return ended_; }

private:
    void start();
    void finish();
    void fail(const KestromError& error);

    net::OdbcConnection& connection_;
    OdbcTableEntry table_;
    QString sourceField_;
    FilterClause clause_;
    addresses::AddressTarget& target_;
    ImportCounters& counters_;
    std::function<void()> repaint_;
    std::optional<ImportFailure> failure_;
    std::unique_ptr<net::OdbcQuery> query_;
    bool started_ = false;
    bool ended_ = false;
    int rowsRead_ = 0;
    int recognised_ = 0;
    int status_ = 0;
};

// The whole run at once, and its message.
int GetOdbcImport(net::OdbcConnection& connection, const OdbcTableEntry& table,
                  const QString& sourceField, const FilterClause& clause,
                  addresses::AddressTarget& target, ImportCounters& counters, Ui& ui,
                  const std::function<void()>& repaint = {});

}  // namespace kestrom::import
