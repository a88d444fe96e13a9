// The wizard's side of each source: the requests filled from the pages'
// controls, and what the sources report put into them.

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "config/server_settings.h"
#include "import/import_wizard.h"
#include "import/news_windows.h"
#include "import/odbc_data_sources.h"
#include "import/odbc_import.h"
#include "import/odbc_options_dialog.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/window_helpers.h"
#include "platform/wizard_helpers.h"

namespace kestrom::import {

namespace {

// Rows added to the group list between two turns of the event loop.
constexpr int kRowsPerTurn = 20000;

// Copies the item texts in row order. For the sorted field list this means the filter dialog gets
// the names in sorted order.
QStringList Entries(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text());
    return out;
}

}  // namespace

// Ties the sources' signals to the wizard. All types share the counter and end handlers, and a
// type without a source is skipped. The news and directory sources get further connections of
// their own.
void frmImport::connectSources() {
    for (int type = 0; type < kImportTypes; ++type) {
        ImportSource* source = Source(type);
        if (source == nullptr) continue;
        connect(source, &ImportSource::countersChanged, this, &frmImport::ShowCounters);
        // The type is captured by value, so RunEnded knows which source has finished even though
        // the loop variable is long gone.
        connect(source, &ImportSource::finished, this,
                [this, type](const ImportOutcome& outcome) { RunEnded(type, outcome); });
    }
    if (NewsImport* news = sources_.news.get()) {
        // The handlers below hold a reference to this object, so newsProgress_ must be set before
        // this method runs and must not be replaced while the source can still signal.
        NewsProgressWindows& progress = *newsProgress_;
        connect(news, &NewsImport::connecting, this, [this](bool on) {
            // Another import may have left the timer on its own interval.
            if (on) {
                tmrNet->start(1000);
            } else {
                tmrNet->stop();
            }
        });
        connect(news, &NewsImport::downloadStarted, this, [&progress] { progress.ShowGetNews(); });
        connect(news, &NewsImport::downloadProgress, this,
                [&progress](int server, int added) { progress.ShowGetNewsCounts(server, added); });
        // Loading follows downloading, so the download window is closed before the load window
        // takes its place.
        connect(news, &NewsImport::loadStarted, this, [&progress] {
            progress.CloseGetNews();
            progress.ShowDefNews();
        });
        connect(news, &NewsImport::loadProgress, this,
                [&progress](int percent) { progress.SetDefNewsProgress(percent); });
        connect(news, &NewsImport::groupsLoaded, this, &frmImport::ShowGroups);
        connect(news, &NewsImport::groupListEnded, this, &frmImport::GroupListEnded);
        connect(news, &NewsImport::groupStarted, this, [this](const QString& name) {
            lblResults[10]->setText(name);
            lblResults[10]->show();
        });
        // A notice is reported as it comes and changes nothing else; the run's end arrives
        // separately through finished.
        connect(news, &NewsImport::notice, this,
                [this](const ImportFailure& failure) { ReportFailure(ui(), failure); });
    }
    if (DirectoryImport* directory = sources_.directory.get()) {
        connect(directory, &DirectoryImport::listed, this, &frmImport::DirectoryListed);
    }
}

// ---------------------------------------------------------------------------
// Internet News

void frmImport::StartGroupList() {
    // The buttons stay disabled until the list has ended. FillGroupList enables them again after
    // success, GiveBack after failure, so each way out has to pass through one of them.
    SetWizardButtons(*this, 3, false);
    ui().setPointer(this, Pointer::Hourglass);
    GroupListRequest request;
    request.server = config::GetNewsServer(store());
    // The stored settings supply the rest of the connection, but the host typed on the page takes
    // precedence over the stored one.
    request.server.host = Trim(txtImport[0]->text());
    request.download = chkGetList->isChecked();
    sources_.news->LoadGroups(request);
}

// Keeps the names and empties the list box; the rows are added later by FillGroupList. Groups and
// the unsorted list share one order, so a row number is also an index into Groups.
void frmImport::ShowGroups(const QStringList& names) {
    Groups = names;
    ChosenGroups.Clear();  // a list just filled has nothing selected
    lstImport[0]->clear();
}

// A failure and the loaded flag are independent: if both are given, the failure is reported and
// the list is still filled. Only when nothing was loaded does the page go back to its earlier
// state.
void frmImport::GroupListEnded(bool loaded, const std::optional<ImportFailure>& failure) {
    tmrNet->stop();
    if (failure) ReportFailure(ui(), *failure);
    newsProgress_->CloseGetNews();
    newsProgress_->CloseDefNews();
    if (!loaded) return GiveBack();
    GroupListLoaded = true;
    chkGetList->setChecked(false);
    FillGroupList(0);
}

// A long list goes in by parts, so that the window keeps answering; the
// buttons come back once it is whole.
void frmImport::FillGroupList(qsizetype from) {
    // With 45000 names the calls add rows 0 to 19999, 20000 to 39999 and 40000 to 44999, and the
    // last one enables the buttons. An empty list adds nothing and enables them at once.
    QListWidget& list = *lstImport[0];
    const qsizetype end = std::min(Groups.size(), from + kRowsPerTurn);
    // Holding back repaints lets each part of the list be drawn once instead of row by row.
    list.setUpdatesEnabled(false);
    list.addItems(Groups.mid(from, end - from));
    list.setUpdatesEnabled(true);
    if (end < Groups.size()) {
        // The zero timer lets waiting events run before the next part. With the wizard as its
        // context object, the call is dropped if the window is destroyed in the meantime.
        QTimer::singleShot(0, this, [this, end] { FillGroupList(end); });
        return;
    }
    SetWizardButtons(*this, 3, true);
    ui().setPointer(this, Pointer::Default);
}

// Undoes what StartGroupList and the progress signals set up: timer, progress windows, disabled
// buttons and hourglass.
void frmImport::GiveBack() {
    tmrNet->stop();
    newsProgress_->CloseGetNews();
    newsProgress_->CloseDefNews();
    SetWizardButtons(*this, 3, true);
    ui().setPointer(this, Pointer::Default);
}

void frmImport::StartHarvest() {
    if (!sources_.news || !targetSink_) Raise(err::ObjectNotSet);
    NewsHarvestRequest request;
    request.server = config::GetNewsServer(store());
    request.server.host = Trim(txtImport[0]->text());
    // The groups are requested in the order ChosenGroups holds them, which need not be the order
    // of the rows in the list.
    for (int row : ChosenGroups.positions()) {
        // A row the list no longer has is passed over.
        if (row >= 0 && row < Groups.size()) request.groups << Groups[row];
    }
    // Set before the call, so that a handler running while Harvest starts already sees the harvest
    // as under way.
    Harvesting = true;
    sources_.news->Harvest(request, *targetSink_);
}

void frmImport::lstImport_SelectionChanged() {
    const QListWidget& list = *lstImport[0];
    std::vector<int> selected;
    for (const QModelIndex& index : list.selectionModel()->selectedRows()) {
        selected.push_back(index.row());
    }
    // Qt does not promise the order of selected rows, so they are sorted before being compared
    // with the order kept so far.
    std::sort(selected.begin(), selected.end());
    // The selection alone decides: a single row left selected restarts the
    // order whatever the click or key that left it.
    ChosenGroups.Follow(selected, list.currentRow(), false);
}

void frmImport::txtImport_Change() {
    QListWidget& list = *lstImport[0];
    const int row = FindGroupByPrefix(Groups, txtImport[1]->text());
    // Groups is complete before the list box is. While FillGroupList is still adding rows, a match
    // at 30000 may lie beyond the 20000 rows present, and the search then leaves the list as it
    // is.
    if (row < 0 || row >= list.count()) return;
    // The current entry only: what is chosen stays chosen.
    list.selectionModel()->setCurrentIndex(list.model()->index(row, 0),
                                           QItemSelectionModel::NoUpdate);
    list.scrollToItem(list.item(row), QAbstractItemView::PositionAtTop);
}

// ---------------------------------------------------------------------------
// External Data Source

void frmImport::ListDataSources() {
    ui().setPointer(this, Pointer::Hourglass);
    lstDataSource->clear();
    QStringList names;
    const int status = sources_.dataSource->ListDataSources(names);
    // Names are shown and the pointer is restored before the status is checked, so a failure does
    // not leave the hourglass standing. DataSourcesListed is set only after that check.
    lstDataSource->addItems(names);
    ui().setPointer(this, Pointer::Default);
    RaiseIfFailed(status);
    DataSourcesListed = true;
}

// Returns true only when the table list has been filled. No selected data source, or a cancelled
// connection, gives false without an error being raised here.
bool frmImport::ListTables() {
    const QList<QListWidgetItem*> selected = lstDataSource->selectedItems();
    const int index = selected.isEmpty() ? -1 : lstDataSource->row(selected.first());
    if (index < 0) return false;
    ui().setPointer(this, Pointer::Hourglass);
    QStringList tables;
    const int status = sources_.dataSource->ListTables(index, this, tables);
    update();
    ui().setPointer(this, Pointer::Default);
    if (status == kReported) Raise(err::SourceReported);
    // Reported already, or cancelled by the user.
    if (status == err::Cancelled) return false;
    RaiseIfFailed(status);
    // The old tables are cleared only after success, so a failed or cancelled attempt leaves the
    // earlier list in place.
    lstImport[2]->clear();
    lstImport[2]->addItems(tables);
    TablesLoaded = true;
    return true;
}

void frmImport::ListFields() {
    // Filter conditions name fields of one table, so both the dialog's rows and the finished
    // clause are dropped before another table's fields are read.
    FilterSettings = FilterRows{};
    Filter = FilterClause{};
    ui().setPointer(this, Pointer::Hourglass);
    lstImport[3]->clear();
    const QString table = Trim(SelectedText(*lstImport[2]));
    QStringList fields;
    const int status = sources_.dataSource->ListFields(table, fields);
    // On failure the table name is emptied, so that an earlier table is not taken for the current
    // one. StartDataSourceImport uses this member, not the list's selection.
    SourceTable = status == 0 ? table : QString();
    ui().setPointer(this, Pointer::Default);
    // 999 is the wizard's "select a Table", 9999 a failure reported already.
    RaiseIfFailed(status);
    lstImport[3]->addItems(fields);
}

void frmImport::cmdAdv_Click() {
    if (CurrentPage() != kFieldsPage) return;
    ui().setPointer(this, Pointer::Hourglass);
    const QListWidget& fields = *lstImport[3];
    // The dialog starts from the rows saved last time, so reopening it shows the earlier
    // conditions until ListFields resets them.
    frmOdbcOpts dialog(Entries(fields), Trim(SelectedText(fields)), FilterSettings, ui(), this);
    dialog.Form_Load();
    // Both forms are taken together: the rows for reopening the dialog, the clause for the import.
    // Cancelling the dialog changes neither.
    if (ui().showModal(dialog) == QDialog::Accepted) {
        FilterSettings = dialog.rows();
        Filter = dialog.clause();
    }
    ui().setPointer(this, Pointer::Default);
}

void frmImport::StartDataSourceImport() {
    ui().setPointer(this, Pointer::Hourglass);
    SetWizardStage(*this, 0);
    // Only the label shows the name in capitals: servers whose names are
    // case-sensitive know the table by its own spelling.
    ShowStatus(tr("Table Name: "), SourceTable.toUpper());
    // The request is put together from what the earlier pages left behind: the selected data
    // source, the table from ListFields, the chosen field and the filter clause.
    DataSourceRequest request;
    request.dataSource = SelectedText(*lstDataSource);
    request.table = SourceTable;
    request.field = SourceField;
    request.conditions = Filter;
    if (!targetSink_) Raise(err::ObjectNotSet);
    sources_.dataSource->Start(request, *targetSink_);
}

// ---------------------------------------------------------------------------
// Text File

void frmImport::StartTextImport() {
    ui().setPointer(this, Pointer::Hourglass);
    SetWizardStage(*this, 0);
    // The run may be cancelled: Cancel stops it and keeps what it added.
    cmdWiz[2]->setEnabled(true);
    // Spaces around the typed path are removed once, so the label and the import use the same
    // path.
    const QString path = Trim(txtImpFile->text());
    // Only the file name, without its folders, is shown in capitals. The path passed to Start
    // keeps its own spelling, which matters on case-sensitive file systems.
    ShowStatus(tr("File Name: "), QFileInfo(path).fileName().toUpper());
    if (!targetSink_) Raise(err::ObjectNotSet);
    sources_.textFile->Start({path, TextDelimiter}, *targetSink_);
}

// ---------------------------------------------------------------------------
// Subscriptions by Email

void frmImport::StartSubscriptions() {
    // Without a source or a target this returns quietly, whereas StartHarvest raises an error in
    // the same case.
    if (!sources_.subscriptions || !targetSink_) return;
    // Cancel is enabled only if the source says it can be stopped. Otherwise the button is left as
    // it was.
    if (sources_.subscriptions->Cancellable()) cmdWiz[2]->setEnabled(true);
    sources_.subscriptions->Start({Trim(cboSubscribe->currentText())}, *targetSink_);
}

}  // namespace kestrom::import
