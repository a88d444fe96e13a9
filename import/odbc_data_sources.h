#pragma once

// The registered ODBC data sources as the import wizard lists them, and the
// connection to the one chosen.

#include <QString>
#include <memory>
#include <vector>

#include "net/odbc_client.h"

class QWidget;

namespace kestrom {
class Ui;
}

namespace kestrom::import {

// Status numbers the wizard acts on.
inline constexpr int kNoDataSources = 9998;  // nothing listed: the wizard's own message
inline constexpr int kReported = 9999;       // already reported: the page change is cancelled

inline constexpr int kServerSource = 0;
inline constexpr int kFileSource = 1;

// One data source record, at the index of its name in the list.
struct OdbcSource {
    QString name;
    QString database;  // server source: its "Database", cut at a NUL and trimmed
    QString path;      // file source: its "DBQ", the database file
    int kind = kServerSource;
    QString fileType;  // file source: its "FIL"
    QString driver;    // its "Driver": a file source is opened by driver and file
};

// The name test of the acceptance test: "Text Files" and "Excel Files"
// exactly, and any name holding "Quattro" or "1-2-3" in any case.
bool IsRefusedSourceName(const QString& name);

// The acceptance test of a name under the registry's open scope; fills the
// record and gives true when the source is accepted.
bool AcceptOdbcSource(net::OdbcRegistry& registry, const QString& name, OdbcSource& record);

// Appends the accepted sources of one root (0 machine-wide, 1 the user's) in
// the order found, skipping names that begin with "ODBC" in any case. A
// failure to open shows a diagnostic box and then the standard error report
// and gives its number; a failure while listing shows "Registry Enum Error"
// and keeps what was found.
int GetOdbcSourceList(std::vector<OdbcSource>& sources, int root, net::OdbcRegistry& registry,
                      Ui& ui);

// Empties the records and lists both roots, machine-wide first: 0, or
// kNoDataSources when nothing was listed.
int ListOdbcSources(std::vector<OdbcSource>& sources, net::OdbcRegistry& registry, Ui& ui);

// How ConnectOdbcSource reaches the data: the connection texts it tries.
// Tests point the file branch at their own driver.
struct ConnectOptions {
    // The driver that opens a file chosen in the "Open Data Source" dialog.
    QString fileDriver = QStringLiteral("SQLite3");
    QWidget* dialogParent = nullptr;
};

// Connects to the record: 0 when connected. A server source connects by its
// name, a file source by its driver and file; a file source whose driver
// cannot be loaded offers the "Open Data Source" file dialog and opens the
// file chosen with the file driver (kReported when that fails or is
// cancelled). A cancelled driver gives 3059 without a message; any other
// failure the standard error report "ODBC Connect Error" and its number.
int ConnectOdbcSource(const OdbcSource& record, std::unique_ptr<net::OdbcConnection>& connection,
                      Ui& ui, const ConnectOptions& options = {});

}  // namespace kestrom::import
