#include "import/odbc_import_source.h"

#include <QLabel>
#include <QListWidget>

#include "database/list_database.h"
#include "import/import_wizard.h"
#include "import/odbc_options_dialog.h"
#include "net/odbc_client.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/window_helpers.h"
#include "platform/wizard_helpers.h"

namespace kestrom::import {

namespace {

const QString kRunTitle = QStringLiteral("GetOdbcImport()");

QStringList Entries(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text());
    return out;
}

}  // namespace

OdbcImportSource::OdbcImportSource(std::unique_ptr<net::OdbcRegistry> registry,
                                   ConnectOptions options)
    : registry_(registry ? std::move(registry) : std::make_unique<net::UnixOdbcRegistry>()),
      options_(std::move(options)) {}

OdbcImportSource::~OdbcImportSource() { stop(); }

bool OdbcImportSource::PreparePage(int page) {
    switch (page) {
        case kDataSourcesPage:
            ListDataSources();
            return true;
        case kTablesPage:
            return ConnectAndListTables();
        case kFieldsPage:
            ListFields();
            return true;
        default:
            return true;
    }
}

bool OdbcImportSource::LeavePage(int oldPage, int newPage) {
    // Next has put the default clause into the wizard's text when no filter
    // was set; a text that is not the dialog's clause is that default.
    frmImport& f = *form();
    if (oldPage == kFieldsPage && newPage == kTargetPage &&
        f.FilterClause != state_.filterClause.text) {
        state_.filterClause = FilterClause{};
        SetDefaultClause(state_, SelectedText(*f.lstImport[3]));
    }
    return true;
}

void OdbcImportSource::ListDataSources() {
    frmImport& f = *form();
    f.lstDataSource->clear();
    RaiseIfFailed(ListOdbcSources(state_.sources, *registry_, f.ui()));
    for (const OdbcSource& source : state_.sources) f.lstDataSource->addItem(source.name);
}

bool OdbcImportSource::ConnectAndListTables() {
    frmImport& f = *form();
    const QList<QListWidgetItem*> selected = f.lstDataSource->selectedItems();
    const int index = selected.isEmpty() ? -1 : f.lstDataSource->row(selected.first());
    if (index < 0 || index >= static_cast<int>(state_.sources.size())) return false;
    f.ui().setPointer(&f, Pointer::Hourglass);
    ConnectOptions options = options_;
    options.dialogParent = &f;
    const int status = ConnectOdbcSource(state_.sources[index], state_.connection, f.ui(), options);
    if (status != 0) {
        // Reported already, or cancelled by the user.
        f.update();
        f.ui().setPointer(&f, Pointer::Default);
        if (status == kReported) Raise(err::SourceReported);
        return false;
    }
    state_.tables = OdbcTables(*state_.connection);
    f.lstImport[2]->clear();
    f.lstImport[2]->addItems(TableLabels(state_.tables));
    f.update();
    f.ui().setPointer(&f, Pointer::Default);
    return true;
}

void OdbcImportSource::ListFields() {
    frmImport& f = *form();
    f.FilterClause.clear();
    f.ui().setPointer(&f, Pointer::Hourglass);
    f.lstImport[3]->clear();
    const int status = ListOdbcFields(state_, SelectedText(*f.lstImport[2]), f.ui());
    f.SourceTable = state_.sourceTable.label;
    f.ui().setPointer(&f, Pointer::Default);
    // 999 is the wizard's "select a Table", 9999 a failure reported already.
    RaiseIfFailed(status);
    f.lstImport[3]->addItems(state_.fields);
}

void OdbcImportSource::AdvancedOptions() {
    frmImport& f = *form();
    const QListWidget& fields = *f.lstImport[3];
    frmOdbcOpts dialog(Entries(fields), Trim(SelectedText(fields)), state_.filterRows, f.ui(), &f);
    dialog.Form_Load();
    if (f.ui().showModal(dialog) != QDialog::Accepted) return;
    state_.filterRows = dialog.rows();
    state_.filterClause = dialog.clause();
    f.FilterClause = state_.filterClause.text;
}

void OdbcImportSource::Run() {
    frmImport& f = *form();
    f.ui().setPointer(&f, Pointer::Hourglass);
    SetWizardStage(f, 0);
    f.lblResults[9]->setText(QStringLiteral("Table Name: "));
    // Only the label shows the name in capitals: servers whose names are
    // case-sensitive know the table by its own spelling.
    f.lblResults[10]->setText(Trim(state_.sourceTable.label).toUpper());
    f.lblResults[9]->show();
    f.lblResults[10]->show();
    state_.sourceField = f.SourceField;
    if (!state_.connection || f.Target() == nullptr || state_.sourceTable.label.isEmpty()) {
        ReportError(f.ui(), err::ObjectNotSet, ErrorDescription(err::ObjectNotSet), kRunTitle);
        finishRun();
        return;
    }
    sink_ = std::make_unique<CheckedTarget>(*f.Target());
    // The counters are repainted by the job; the run's own repaint is wanted
    // only for its last figures, which its closing message follows.
    run_ =
        std::make_unique<OdbcImportRun>(*state_.connection, state_.sourceTable, state_.sourceField,
                                        state_.filterClause, *sink_, f.Counters, f.ui(), [this] {
                                            if (run_->ended()) form()->ShowCounters();
                                        });
    // The address rules count a failed lookup as an address already there:
    // it ends the run instead.
    const auto step = [this] {
        const bool more = run_->Step();
        if (sink_->failure()) throw *sink_->failure();
        return more;
    };
    job_.start(
        f.dbs().workspace, step, [this] { form()->ShowCounters(); },
        [this](const ImportJob::Outcome& outcome) { runEnded(outcome); });
}

void OdbcImportSource::runEnded(const ImportJob::Outcome& outcome) {
    frmImport& f = *form();
    // What the last commit held stays either way.
    if (outcome.commitError) ReportError(f.ui(), *outcome.commitError, kRunTitle);
    if (outcome.failure) {
        // The run reports the errors it knows; anything else ends it here.
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const KestromError& e) {
            ReportError(f.ui(), e, kRunTitle);
        } catch (...) {
            ReportError(f.ui(), err::EngineError, ErrorDescription(err::EngineError), kRunTitle);
        }
    }
    f.ShowCounters();
    finishRun();
}

void OdbcImportSource::finishRun() {
    // The record set goes before the target list it feeds.
    run_.reset();
    sink_.reset();
    frmImport& f = *form();
    f.EndImport();
    f.DataSourceImportDone = true;
    f.ui().setPointer(&f, Pointer::Default);
}

bool OdbcImportSource::stop() {
    if (!job_.stop()) return false;
    run_.reset();
    sink_.reset();
    return true;
}

bool OdbcImportSource::Unload() {
    const bool wasRunning = stop();
    state_.connection.reset();
    return wasRunning;
}

}  // namespace kestrom::import
