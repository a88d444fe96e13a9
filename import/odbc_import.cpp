/*
 * Lists the tables and fields of a connection and feeds one column of a table, row by row, to the
 * address rules. The listing functions that return an int turn exceptions into error numbers,
 * while OdbcTables lets them through. OdbcImportRun splits the import into steps: the first counts
 * the rows and opens the query, each later one reads a row, and the run closes through finish() or
 * fail(). Step() catches each KestromError and keeps it as status and failure, which GetOdbcImport
 * reports once the loop is over. The run refers to its connection, target and counters without
 * owning them, so they must outlive it.
 */
#include "import/odbc_import.h"

#include <QCoreApplication>
#include <climits>

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kestrom::import {

namespace {

const QString kRunTitle = QStringLiteral("GetOdbcImport()");

// PostgreSQL's schema of unqualified names; other schemas show in the label.
bool IsDefaultSchema(const QString& schema) { return schema.isEmpty() || schema == u"public"; }

}  // namespace

std::vector<OdbcTableEntry> OdbcTables(net::OdbcConnection& connection) {
    std::vector<OdbcTableEntry> tables;
    for (net::OdbcTable& t : connection.tables()) {
        // A table "customers" in schema "public" is labelled "customers", one in "sales" becomes
        // "sales.customers". The label is made before the entry is moved from on the next line.
        QString label = IsDefaultSchema(t.schema) ? t.name : t.schema + u'.' + t.name;
        tables.push_back({std::move(label), std::move(t)});
    }
    return tables;
}

int GetOdbcTables(net::OdbcConnection& connection, std::vector<OdbcTableEntry>& tables) {
    // Emptied first, so a failure leaves no tables of an earlier connection behind.
    tables.clear();
    try {
        tables = OdbcTables(connection);
        return 0;
    } catch (const KestromError& error) {
        return StatusOf(error);
    }
}

QStringList TableLabels(const std::vector<OdbcTableEntry>& tables) {
    QStringList labels;
    for (const OdbcTableEntry& t : tables) labels.push_back(t.label);
    return labels;
}

int ListTableFields(net::OdbcConnection& connection, const net::OdbcTable& table,
                    QStringList& fields, Ui& ui) {
    fields.clear();
    try {
        fields = connection.fields(table);
        // An empty field list is raised as the error of a refused call, so both cases end in the
        // one message below.
        if (fields.isEmpty()) Raise(err::OdbcCallFailed);
        return 0;
    } catch (const KestromError& error) {
        fields.clear();
        // Other errors pass back their number with no box shown here; the caller has to deal with
        // them.
        if (error.number() != err::OdbcCallFailed) return StatusOf(error);
        ui.beep();
        ui.messageBox(
            QCoreApplication::translate(
                "kestrom::import::ImportTexts",
                "The Data Source you selected does not contain named fields.\n\r"
                "If this is a text file, please use the Text File Import "
                "option.\n\rOtherwise, select a different data source."),
            QCoreApplication::translate("kestrom::import::ImportTexts", "Invalid Data Source"),
            Icon::Exclamation);
        return kReported;
    }
}

int ListOdbcFields(OdbcImportState& state, const QString& tableLabel, Ui& ui) {
    // Both are reset before any check, so each early return leaves no source table and no fields
    // from an earlier choice.
    state.fields.clear();
    state.sourceTable = OdbcTableEntry{};
    const QString label = Trim(tableLabel);
    if (label.isEmpty()) return kNoTableChosen;
    const OdbcTableEntry* entry = nullptr;
    for (const OdbcTableEntry& t : state.tables) {
        // The search runs on after a match, so the last of several equal labels counts.
        if (t.label == label) entry = &t;
    }
    if (entry == nullptr || !state.connection) return kNoTableChosen;
    const int status = ListTableFields(*state.connection, entry->table, state.fields, ui);
    // Set only once the fields are listed, so a filled source table always comes with its fields.
    if (status == 0) state.sourceTable = *entry;
    return status;
}

// ---- the import run

OdbcImportRun::OdbcImportRun(net::OdbcConnection& connection, const OdbcTableEntry& table,
                             const QString& sourceField, const FilterClause& clause,
                             addresses::AddressTarget& target, ImportCounters& counters,
                             std::function<void()> repaint)
    : connection_(connection),
      table_(table),
      sourceField_(Trim(sourceField)),
      clause_(clause),
      target_(target),
      counters_(counters),
      repaint_(std::move(repaint)) {}

OdbcImportRun::~OdbcImportRun() = default;

// Runs until it gives false, and gives false again on each call after that. Exceptions of start(),
// of the first read and of finish() land in the outer handler and go to fail().
bool OdbcImportRun::Step() {
    if (ended_) return false;
    try {
        if (!started_) {
            started_ = true;
            start();
            return !ended_;
        }
        QString value;
        bool more = false;
        try {
            more = query_->next();
            // A null becomes an empty string and is skipped below like a blank value.
            if (more) value = query_->text(1).value_or(QString());
        } catch (const KestromError& error) {
            // Once rows came, the statement was taken: what fails now is the
            // reading, not the filter.
            if (rowsRead_ == 0) throw;
            // Ended here and not through fail(), which would blame the filter values for a driver
            // error. Addresses already added stay counted.
            ended_ = true;
            query_.reset();
            status_ = StatusOf(error);
            failure_ = ImportFailure{error, kRunTitle};
            return false;
        }
        if (!more) {
            finish();
            return false;
        }
        ++rowsRead_;
        // Blank values count as rows read but not as recognised, and the run goes on.
        if (Trim(value).isEmpty()) return true;
        // Zero means an address that was not added, a positive result one that was. A negative
        // result counts nowhere and skips the repaint.
        const int result = addresses::AddAddressFromText(value, target_);
        if (result == 0) {
            ++counters_.duplicateOrIllegal;
            ++recognised_;
        } else if (result > 0) {
            ++counters_.totalImported;
            ++recognised_;
        } else {
            return true;
        }
        if (repaint_) repaint_();
        return true;
    } catch (const KestromError& error) {
        fail(error);
        return false;
    }
}

void OdbcImportRun::start() {
    const ImportStatement statement =
        BuildImportStatement(table_.table, sourceField_, clause_, connection_.identifierQuote());
    // Counting first keeps the rows themselves streamed.
    const qint64 rows = connection_.count(statement.count, statement.values);
    // The counter is an int, so a count of 3,000,000,000 shows as 2,147,483,647; the test for no
    // rows below uses the full number.
    counters_.addressesFound = static_cast<int>(std::min<qint64>(rows, INT_MAX));
    if (repaint_) repaint_();
    // An empty result ends the run before the SELECT is opened.
    if (rows == 0) Raise(err::NoCurrentRow);
    query_ = connection_.select(statement.select, statement.values);
}

void OdbcImportRun::finish() {
    ended_ = true;
    query_.reset();
    // Replaces the row count of start(): of 10 rows with 2 blank and 1 giving a negative result, 7
    // remain.
    counters_.addressesFound = recognised_;
    if (repaint_) repaint_();
    // Raised after the counter is set, so the display shows 0 found; Step() catches it and fail()
    // words the message.
    if (recognised_ == 0) Raise(err::NoCurrentRow);
}

void OdbcImportRun::fail(const KestromError& error) {
    ended_ = true;
    query_.reset();
    status_ = StatusOf(error);
    const QString title =
        QCoreApplication::translate("kestrom::import::ImportTexts", "Kestrom Import");
    // A refused call reaches this switch only from counting, from opening the query or from the
    // first read, which is why its message can point to the filter values.
    switch (error.number()) {
        case err::NoCurrentRow:
            failure_ =
                ImportFailure{error, title,
                              QCoreApplication::translate("kestrom::import::ImportTexts",
                                                          "No Email addresses were found in ") +
                                  Trim(table_.label).toUpper() +
                                  QCoreApplication::translate("kestrom::import::ImportTexts",
                                                              ". You\n\rmay want to try different "
                                                              "import filters or another table.")};
            break;
        case err::OdbcCallFailed:
            failure_ =
                ImportFailure{error, title,
                              QCoreApplication::translate(
                                  "kestrom::import::ImportTexts",
                                  "This Import attempt has failed. Please check the values\n\r"
                                  "that you supplied for Import Filtering, then try again.")};
            break;
        default:
            failure_ = ImportFailure{error, kRunTitle};
            break;
    }
}

int GetOdbcImport(net::OdbcConnection& connection, const OdbcTableEntry& table,
                  const QString& sourceField, const FilterClause& clause,
                  addresses::AddressTarget& target, ImportCounters& counters, Ui& ui,
                  const std::function<void()>& repaint) {
    OdbcImportRun run(connection, table, sourceField, clause, target, counters, repaint);
    while (run.Step()) {
    }
    // The message waits until the loop is done, when the query has been released.
    if (run.failure()) ReportFailure(ui, *run.failure());
    return run.status();
}

}  // namespace kestrom::import
