/*
 * Lists the ODBC data sources a user can import from and opens a connection to the chosen one.
 * ListOdbcSources walks the system and then the user sources, and AcceptOdbcSource sorts each
 * entry into a server source, a file source or neither. That kind later decides in
 * ConnectOdbcSource whether the connection is made by driver and path or by source name. When a
 * file source's driver is missing, the user is offered a file to open instead.
 */
#include "import/odbc_data_sources.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::import {

using net::DsnScope;
using net::OdbcRegistry;

// The first two names must match exactly, case included, while the others are found anywhere in
// the name in any case: "My QUATTRO files" is refused, "text files" is not.
bool IsRefusedSourceName(const QString& name) {
    return name == u"Text Files" || name == u"Excel Files" ||
           name.contains(u"Quattro", Qt::CaseInsensitive) ||
           name.contains(u"1-2-3", Qt::CaseInsensitive);
}

bool AcceptOdbcSource(OdbcRegistry& registry, const QString& name, OdbcSource& record) {
    if (IsRefusedSourceName(name)) return false;
    const auto database = registry.value(name, QStringLiteral("Database"));
    // A filled Database entry decides for a server source, whatever else is there. An empty one
    // counts as absent, and the entry may still qualify as a file.
    if (database && !database->isEmpty()) {
        record = OdbcSource{};
        record.name = name;
        record.database = Trim(StripNull(*database));
        record.kind = kServerSource;
        return true;
    }
    // A file source needs FIL to be present, even if empty, and DBQ to hold a path. Where either
    // is lacking, record is left as the caller passed it.
    const auto fileType = registry.value(name, QStringLiteral("FIL"));
    if (!fileType) return false;
    const auto path = registry.value(name, QStringLiteral("DBQ"));
    if (!path || path->isEmpty()) return false;
    record = OdbcSource{};
    record.name = name;
    record.fileType = *fileType;
    record.path = *path;
    record.kind = kFileSource;
    // A missing driver entry does not refuse the source; the driver is simply left empty.
    record.driver = registry.value(name, QStringLiteral("Driver")).value_or(QString());
    return true;
}

namespace {

QString Diagnostic(const QString& call, int result) {
    return QStringLiteral("Inside Sub: \tGetOdbcSourceList()\nFunction called: \t") + call +
           QStringLiteral("\nReturn value: \t") + QString::number(result);
}

}  // namespace

// Appends to sources without clearing them, so two scopes can be gathered into one list. Root 0
// reads the system sources, any other value the user's.
int GetOdbcSourceList(std::vector<OdbcSource>& sources, int root, OdbcRegistry& registry, Ui& ui) {
    try {
        const int opened = registry.open(root == 0 ? DsnScope::System : DsnScope::User);
        if (opened != 0) {
            ui.beep();
            ui.messageBox(
                Diagnostic(registry.lastCall(), opened),
                QCoreApplication::translate("kestrom::import::ImportTexts", "ODBC Data Sources"),
                Icon::Exclamation);
            // Thrown to reach the handler below, which closes the registry and turns the error
            // into the returned status.
            throw KestromError(opened, ErrorDescription(opened));
        }
        QString name;
        for (;;) {
            const int rc = registry.next(name);
            if (rc == err::NoMoreItems) break;
            if (rc != 0) {
                ui.beep();
                ui.messageBox(Diagnostic(registry.lastCall(), rc) +
                                  QStringLiteral("\nRegistry Value: \t") + name,
                              QCoreApplication::translate("kestrom::import::ImportTexts",
                                                          "Registry Enum Error"),
                              Icon::Exclamation);
                // A failure in mid-list ends the walk but not the call: the sources found so far
                // are kept and 0 is returned.
                break;
            }
            // Drops names that begin with these four letters in any case, so a source called
            // "odbc_sales" is left out too.
            if (name.left(4).toUpper() == u"ODBC") continue;
            OdbcSource record;
            if (AcceptOdbcSource(registry, Trim(StripNull(name)), record)) {
                sources.push_back(std::move(record));
            }
        }
        registry.close();
        return 0;
    } catch (const KestromError& error) {
        registry.close();
        ReportError(ui, error, QStringLiteral("GetOdbcSourceList()"));
        return StatusOf(error);
    }
}

// The two statuses are ignored on purpose of the list: a scope that fails has already been
// reported, and the other may still supply sources. Only an empty result counts as having none. A
// name present in both scopes can appear twice.
int ListOdbcSources(std::vector<OdbcSource>& sources, OdbcRegistry& registry, Ui& ui) {
    sources.clear();
    GetOdbcSourceList(sources, 0, registry, ui);
    GetOdbcSourceList(sources, 1, registry, ui);
    return sources.empty() ? kNoDataSources : 0;
}

namespace {

std::unique_ptr<net::OdbcConnection> Open(const QString& text) {
    return std::make_unique<net::OdbcConnection>(text);
}

std::unique_ptr<net::OdbcConnection> OpenByName(const QString& name) {
    return std::make_unique<net::OdbcConnection>(name, net::OdbcConnection::By::DataSourceName);
}

// The driver manager's own failures to find or load a driver; unixODBC tells
// a library it cannot load only in its message.
bool DriverMissing(const net::OdbcError& error) {
    // 01000 is ODBC's general warning state and says nothing of drivers by itself, so it counts
    // only together with the message text.
    return error.sqlState() == u"IM002" || error.sqlState() == u"IM003" ||
           (error.sqlState() == u"01000" &&
            error.description().contains(QStringLiteral("Can't open lib")));
}

}  // namespace

int ConnectOdbcSource(const OdbcSource& record, std::unique_ptr<net::OdbcConnection>& connection,
                      Ui& ui, const ConnectOptions& options) {
    // Any earlier connection is dropped first. A new one is assigned only once its constructor has
    // succeeded, so the pointer stays null on failure.
    connection.reset();
    try {
        try {
            if (record.kind == kFileSource) {
                connection = Open(net::FileText(record.driver, record.path));
            } else {
                connection = OpenByName(record.name);
            }
            return 0;
        } catch (const net::OdbcError& error) {
            // Turns a missing driver into the one error number that the outer handler lets through
            // to the file dialog. It is raised for file sources only; other errors are passed on
            // unchanged.
            if (record.kind == kFileSource && DriverMissing(error)) Raise(err::OdbcFileRefused);
            throw;
        }
    } catch (const KestromError& error) {
        // A cancelled connection returns its own status and is not reported as an error.
        if (error.number() == err::Cancelled) return err::Cancelled;
        if (error.number() != err::OdbcFileRefused) {
            ReportError(
                ui, error,
                QCoreApplication::translate("kestrom::import::ImportTexts", "ODBC Connect Error"));
            return StatusOf(error);
        }
    }
    // No driver on this machine opens the file through its data source: the
    // user may open a database file directly.
    const QString chosen = Trim(ui.openFileName(
        options.dialogParent,
        QCoreApplication::translate("kestrom::import::ImportTexts", "Open Data Source"),
        QDir::homePath(),
        QCoreApplication::translate(
            "kestrom::import::ImportTexts",
            "SQLite (*.db *.sqlite *.sqlite3);;MS Access (*.mdb);;dBASE (*.dbf);;"
            "Paradox (*.db);;Foxpro (*.dbf);;All Files (*)")));
    // Leaving the dialog without a file ends the attempt with kReported and no further box.
    if (chosen.isEmpty()) return kReported;
    try {
        // The driver comes from the options this time, because the one named in the record could
        // not be used.
        connection = Open(net::FileText(options.fileDriver, chosen));
        return 0;
    } catch (const KestromError&) {
        return kReported;
    }
}

}  // namespace kestrom::import
