#pragma once

// The External Data Source import as the wizard asks for it: the data
// sources, the tables of the one chosen, the fields of a table, and the run
// that reads the address field into the target list.

#include <QString>
#include <QStringList>

#include "import/import_source.h"
#include "import/odbc_filter.h"

class QWidget;

namespace kestrom::database {
class RecordsetTarget;
}  // namespace kestrom::database

namespace kestrom::import {

struct DataSourceRequest {
    QString dataSource;  // the name the data source list shows
    QString table;       // as the table list shows it
    QString field;       // the address field
    FilterClause conditions;
};

class DataSourceImport : public ImportSource {
    Q_OBJECT

public:
    using ImportSource::ImportSource;

    // The registered data sources, machine-wide first: 0, kNoDataSources
    // when there are none, or the number of an error already reported.
    virtual int ListDataSources(QStringList& names) = 0;
    // Connects to the data source at that position of the list and gives
    // its tables: 0; kReported when the connection failed in a way that
    // lists the data sources again; 3059 when it failed and was reported or
    // cancelled; any other number for a failure not reported yet. `window`
    // is the parent of a file dialog.
    virtual int ListTables(int source, QWidget* window, QStringList& tables) = 0;
    // The fields of the table, in catalogue order: 0, kNoTableChosen,
    // kReported, or the number of another error.
    virtual int ListFields(const QString& table, QStringList& fields) = 0;
    // The import; it ends with finished.
    virtual void Start(const DataSourceRequest& request, database::RecordsetTarget& target) = 0;
};

}  // namespace kestrom::import
