/*
 * Drives the pages of the import wizard, from the choice of an import type to the counted result.
 * A button click goes through cmdWiz_Click to GoNext or GoBack, which pick a page; SetPage then
 * asks vstImport_Switch, where LeavePage checks the old page and PreparePage fills the new one,
 * and either can refuse. Entering the results page opens the target list, and the import starts
 * there, at once or on the next click. RunEnded takes the outcome, shows the counters and closes
 * the target. unloaded_ marks a closed wizard, and late outcomes are dropped by testing it.
 */
#include "import/import_wizard.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include "config/configuration.h"
#include "database/list_database.h"
#include "database/mail_lists.h"
#include "database/recordset_target.h"
#include "import/news_windows.h"
#include "import/odbc_data_sources.h"
#include "import/odbc_import.h"
#include "pictures/pictures.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "platform/window_helpers.h"
#include "platform/wizard_helpers.h"

namespace kestrom::import {

namespace {

constexpr Qt::WindowFlags kWizardWindow =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

QString WizardTitle() {
    return QCoreApplication::translate("kestrom::import::frmImport", "Mail List Import Wizard");
}
QString KestromImport() {
    return QCoreApplication::translate("kestrom::import::frmImport", "Kestrom Import");
}

// Table names that always open tables of the main database: a Mail List of
// such a name would take the addresses into one of them.
bool IsReservedTable(const QString& name) {
    return name == u"NewsGrpTmp" || name == u"DefaultNewsGroups" || name == u"Remove" ||
           name == u"Messages";
}

// cmdWiz_Click shows no report for these two numbers, and CloseTarget goes on with its clean-up
// when closing the table raises one. Other numbers are reported or thrown on.
bool IsIgnoredWhenClosing(int number) {
    return number == err::ObjectNotSet || number == err::ObjectInvalid;
}

// The ports without their boxes: what a failure already reported makes
// fail again is not told twice.
class WithoutBoxes final : public Ui {
public:
    explicit WithoutBoxes(Ui& ui) : ui_(ui) {}
    Answer messageBox(const QString&, const QString&, Icon, Buttons,
                      Answer defaultButton) override {
        // The caller gets the default button, so code that asks a question goes on as if the user
        // had accepted the preset answer.
        return defaultButton;
    }
    void beep() override {}
    void setPointer(QWidget* window, Pointer pointer) override { ui_.setPointer(window, pointer); }
    int showModal(QDialog& dialog) override { return ui_.showModal(dialog); }
    QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override {
        return ui_.openFileName(parent, title, folder, filter);
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override {
        return ui_.saveFileName(parent, title, folder, filter);
    }

private:
    Ui& ui_;
};

// The results page's text after an import that did not complete.
QString EndText(int type, const ImportOutcome& outcome) {
    QString what;
    switch (outcome.end) {
        case ImportEnd::Cancelled:
            what = frmImport::tr("The import was cancelled.");
            break;
        case ImportEnd::Failed:
            what = type == kInternetNews ? frmImport::tr("The harvest was cut short.")
                                         : frmImport::tr("The import failed.");
            break;
        // Completed and NotStarted give an empty text, at which EndImport leaves the label as it
        // is.
        default:
            return {};
    }
    // The number goes into the second part alone: a cancelled run that added 42 addresses reads
    // "The import was cancelled. Total addresses imported before it stopped: 42." and then the
    // hint about Done.
    return what + frmImport::tr(
                      " Total addresses imported before it stopped: %1. Click on Done "
                      "to return to the Kestrom main window.")
                      .arg(outcome.counters.totalImported);
}

}  // namespace

// The order of the steps matters: the controls must exist before connectHandlers binds to them,
// and the handlers must be bound before Form_Load checks the first options, because those checks
// reach optTarget_Click and optDelim_Click through the toggled signal.
frmImport::frmImport(ImportContext context, ImportSources sources)
    : QDialog(context.main.mainWindow(), kWizardWindow),
      context_(context),
      sources_(std::move(sources)) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(u' ' + WizardTitle());
    setWindowIcon(pictures::Icon(QStringLiteral("import-wizard-icon"), QSize(16, 16)));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setMouseTracking(true);
    installEventFilter(this);
    buildPages();
    buildButtons();
    setSizeGripEnabled(true);
    SizeGrowing(*this, Twips(6168), Twips(4320));
    newsProgress_ = std::make_unique<NewsProgressWindows>(ui(), this);
    connectHandlers();
    connectSources();
    for (int i = 0; i < kImportTypes; ++i) {
        optImportType[i]->setEnabled(Source(i) != nullptr);
    }
    Form_Load();
}

frmImport::~frmImport() {
    // Closed without its close event, as when the main window goes: nothing
    // is reported and the main window is not reached any more.
    if (unloaded_) return;
    unloaded_ = true;
    tmrNet->stop();
    for (int i = 0; i < kImportTypes; ++i) {
        if (ImportSource* source = Source(i)) {
            // Disconnected first, so that a signal sent while Unload stops the run cannot reach a
            // half destroyed window.
            source->disconnect(this);
            source->Unload();
        }
    }
    try {
        // The sink was made over the recordset in target_, so it goes first. A KestromError is
        // dropped here because an exception that leaves a destructor ends the program.
        targetSink_.reset();
        database::CloseTable(target_);
    } catch (const KestromError&) {
    }
    if (!heldName_.isEmpty()) database::ReleaseList(dbs(), heldName_, database::ListUse::Import);
}

bool frmImport::importRunning() const {
    for (int i = 0; i < kImportTypes; ++i) {
        if (const ImportSource* source = Source(i); source != nullptr && source->Busy()) {
            return true;
        }
    }
    return false;
}

void frmImport::connectHandlers() {
    for (int i = 0; i < 3; ++i) {
        connect(cmdWiz[i], &QPushButton::clicked, this, [this, i] { cmdWiz_Click(i); });
    }
    // Option buttons and list boxes answer the keyboard as they answer clicks.
    for (int i = 0; i < kImportTypes; ++i) {
        // toggled fires for the button that goes off as well as for the one that goes on; the test
        // lets just the newly chosen one through.
        connect(optImportType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optImportType_Click(i);
        });
    }
    for (int i = 0; i < 2; ++i) {
        connect(optTarget[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optTarget_Click(i);
        });
    }
    for (int i = 0; i < 8; ++i) {
        connect(optDelim[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optDelim_Click(i);
        });
    }
    connect(lstDataSource, &QListWidget::currentRowChanged, this,
            [this] { lstDataSource_Click(); });
    // The focus test keeps a row change made by code, as when the list is filled while the focus
    // is elsewhere, from enabling the button.
    connect(lstImport[3], &QListWidget::currentRowChanged, this, [this] {
        if (lstImport[3]->count() > 0 && lstImport[3]->hasFocus()) cmdAdv->setEnabled(true);
    });
    connect(lstImport[0], &QListWidget::itemSelectionChanged, this,
            &frmImport::lstImport_SelectionChanged);
    connect(txtImport[1], &QLineEdit::textChanged, this, &frmImport::txtImport_Change);
    connect(cmdAdv, &QPushButton::clicked, this, &frmImport::cmdAdv_Click);
    connect(cmdImpFile, &QPushButton::clicked, this, &frmImport::cmdImpFile_MouseUp);
    connect(txtDelim, &QLineEdit::textChanged, this, &frmImport::txtDelim_Change);
    connect(tmrNet, &QTimer::timeout, this, &frmImport::tmrNet_Timer);
    connect(cmdLdapBrowse, &QPushButton::clicked, this, &frmImport::cmdLdapBrowse_Click);
    // A click on the current entry takes it again after the box was edited.
    for (QListWidget* list : {lstLdapBase, lstLdapAttr}) {
        const auto take =
            list == lstLdapBase ? &frmImport::lstLdapBase_Click : &frmImport::lstLdapAttr_Click;
        connect(list, &QListWidget::currentRowChanged, this, take);
        connect(list, &QListWidget::itemClicked, this, take);
    }
    connect(cboLdapSecurity, &QComboBox::currentIndexChanged, this,
            &frmImport::cboLdapSecurity_Click);
    connect(txtLdapPassword, &QLineEdit::textChanged, this, &frmImport::ShowPlainLdapPassword);
}

void frmImport::Form_Load() {
    CentreOver(*this, mainLink().mainWindow());
    // A single NUL character means no delimiter to FileGetAddress. Option 5, checked below, sets
    // the same value through optDelim_Click.
    TextDelimiter = QString(QChar(u'\0'));
    // Internet News is chosen at start, or the first type whose import is there.
    int first = kInternetNews;
    while (first < kImportTypes && Source(first) == nullptr) ++first;
    // Without a news source but with a data source, first ends at 1. With no source at all it ends
    // at 5, which is no import type, so type 2 is taken although its button is disabled.
    if (first == kImportTypes) first = kDirectoryServer;
    optImportType[first]->setChecked(true);
    // Set by hand too, since toggled does not fire for a button that is checked already.
    ImportType = first;
    optTarget[0]->setChecked(true);
    SetInputLook(*lstImport[1], false);
    optDelim[5]->setChecked(true);
    SetInputLook(*txtDelim, false);
    vstImport->setCurrentIndex(kWelcomePage);
    FocusFirstField(*vstImport->currentWidget(), *cmdWiz[1]);
}

int frmImport::CurrentPage() const { return vstImport->currentIndex(); }

ImportSource* frmImport::Source() const { return Source(ImportType); }

ImportSource* frmImport::Source(int type) const {
    switch (type) {
        case kInternetNews:
            return sources_.news.get();
        case kExternalDataSource:
            return sources_.dataSource.get();
        case kDirectoryServer:
            return sources_.directory.get();
        case kSubscriptions:
            return sources_.subscriptions.get();
        case kTextFile:
            return sources_.textFile.get();
        default:
            return nullptr;
    }
}

void frmImport::SetPage(int page) {
    bool cancel = false;
    // PreparePage may name a field here while the switch runs. Without the reset, a field of an
    // earlier page would be given the focus.
    focusAfterSwitch_ = nullptr;
    vstImport_Switch(CurrentPage(), page, cancel);
    // unloaded_ is tested as well, since the window may have been closed while a box was open
    // during the switch.
    if (cancel || unloaded_) return;
    vstImport->setCurrentIndex(page);
    // A hidden control cannot take the focus: it is given once its page shows.
    if (focusAfterSwitch_ != nullptr) {
        focusAfterSwitch_->setFocus();
    } else {
        FocusFirstField(*vstImport->currentWidget(), *cmdWiz[1]);
    }
}

// ---------------------------------------------------------------------------
// The buttons

void frmImport::cmdWiz_Click(int Index) {
    using Command = void (frmImport::*)();
    static constexpr std::array<Command, 3> kCommands = {&frmImport::GoBack, &frmImport::GoNext,
                                                         &frmImport::CancelWizard};
    if (Index < 0 || Index >= static_cast<int>(kCommands.size())) return;
    // While an import runs the wizard takes no command but its Cancel.
    if (const ImportSource* source = Source(); source != nullptr && source->Busy()) {
        // The wizard stays open after this Cancel. A further click, once the source is no longer
        // busy, closes it through CancelWizard.
        if (Index == 2 && source->Cancellable()) Source()->Cancel();
        return;
    }
    try {
        (this->*kCommands[static_cast<size_t>(Index)])();
    } catch (const KestromError& e) {
        if (!IsIgnoredWhenClosing(e.number()))
            ReportError(ui(), e, QStringLiteral("cmdWiz_Click()"));
    }
}

void frmImport::CancelWizard() { close(); }

void frmImport::GoNext() {
    const int page = CurrentPage();
    switch (page) {
        case kWelcomePage:
            SetPage(kTypePage);
            break;
        case kTypePage:
            switch (ImportType) {
                case kInternetNews:
                    SetPage(kNewsServerPage);
                    break;
                case kExternalDataSource:
                    SetPage(kDataSourcesPage);
                    break;
                case kSubscriptions:
                    SetPage(kSubscriptionPage);
                    break;
                case kTextFile:
                    SetPage(kTextFilePage);
                    break;
                case kDirectoryServer:
                    SetPage(kDirServerPage);
                    break;
                default:
                    break;
            }
            break;
        case kNewsServerPage:
        case kNewsGroupsPage:
        case kTargetPage:
        case kTablesPage:
        case kDirServerPage:
        case kDirBasePage:
        case kDirAttributePage:
            // Relies on the order of the page constants: the page that follows each of these must
            // be the one numbered next. GoBack relies on it in the other direction with page - 1,
            // so a page inserted between them needs changes in both methods.
            SetPage(page + 1);
            break;
        case kDirFilterPage:
            SetPage(kTargetPage);
            break;
        case kResultsPage:
            // The caption carries the state: while it is the Done caption, this button closes the
            // wizard. LeavePage puts the Next caption back when the results page is left.
            if (cmdWiz[1]->text() == WizardDoneCaption()) {
                close();
                return;
            }
            RunImport();
            // Asks for the page that is already showing. While the source is busy,
            // vstImport_Switch lets this pass untouched; if it is idle, LeavePage refuses and the
            // page simply stays. Either way EnterResults does not run again, which would close and
            // reopen the target.
            if (!unloaded_) SetPage(kResultsPage);
            break;
        case kFieldsPage:
            // A filter that is set already is kept; otherwise a default is made from the chosen
            // field. This must come before SetPage, because PreparePage raises NothingSelected for
            // an empty field and the handler then discards the clause.
            if (Filter.isEmpty()) Filter = DefaultClause(Trim(SelectedText(*lstImport[3])));
            SetPage(kTargetPage);
            break;
        case kTextFilePage:
            SetPage(kTargetPage);
            break;
        case kSubscriptionPage:
            SetPage(kResultsPage);
            break;
        case kDataSourcesPage:
            SetPage(kTablesPage);
            break;
        default:
            break;
    }
}

void frmImport::GoBack() {
    const int page = CurrentPage();
    switch (page) {
        case kTypePage:
        case kNewsGroupsPage:
        case kFieldsPage:
        case kDirBasePage:
        case kDirAttributePage:
        case kDirFilterPage:
            SetPage(page - 1);
            break;
        case kNewsServerPage:
        case kTextFilePage:
        case kSubscriptionPage:
        case kDataSourcesPage:
        case kDirServerPage:
            SetPage(kTypePage);
            break;
        case kTargetPage:
            switch (ImportType) {
                case kExternalDataSource:
                    SetPage(kFieldsPage);
                    break;
                case kTextFile:
                    SetPage(kTextFilePage);
                    break;
                case kDirectoryServer:
                    SetPage(kDirFilterPage);
                    break;
                default:
                    // The news import is the one left here: a subscription run skips the target
                    // page on the way forward and, in the next case, on the way back.
                    SetPage(kNewsGroupsPage);
                    break;
            }
            break;
        case kResultsPage:
            SetPage(ImportType == kSubscriptions ? kSubscriptionPage : kTargetPage);
            break;
        case kTablesPage:
            SetPage(kDataSourcesPage);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Page changes

void frmImport::vstImport_Switch(int OldTab, int NewTab, bool& Cancel) {
    // While the source is busy neither check runs and the page change is let through, which GoNext
    // needs after RunImport. cmdWiz_Click holds the buttons back during that time.
    if (const ImportSource* source = Source(); source != nullptr && source->Busy()) return;
    try {
        // The || stops at the first refusal, so PreparePage does not run, and no target is opened
        // for the new page, unless LeavePage has agreed.
        if (!LeavePage(OldTab, NewTab) || !PreparePage(OldTab, NewTab)) Cancel = true;
    } catch (const KestromError& e) {
        const auto refuse = [&](const QString& text, const QString& title) {
            Refuse(text, title);
            Cancel = true;
        };
        switch (e.number()) {
            case err::NothingSelected:
                refuse(tr("You must select a Source Field before proceeding."), KestromImport());
                // Drops the default clause GoNext made without a field, so the next try builds it
                // from the field chosen then.
                Filter = FilterClause{};
                break;
            case kNoTableChosen:
                refuse(tr("You must select a Table before proceeding."), KestromImport());
                break;
            case err::InvalidName:
                refuse(DisplayedDescription(e.description()), tr("Set target list"));
                break;
            case kNoDataSources:
                refuse(tr("There are no External Data Sources listed in the ODBC "
                          "data source files. If you think\nyou have received this "
                          "message in error, notify your System Administrator."),
                       WizardTitle());
                break;
            case kReported:
                DataSourcesListed = false;
                Cancel = true;
                break;
            // For these four nothing is shown and Cancel stays false, so the page still changes.
            case err::ObjectNotSet:
            case err::ObjectInvalid:
            case err::TableExists:
            case err::Cancelled:
                break;
            default:
                // The page's preparation did not finish: it is not shown.
                ReportError(ui(), e, QStringLiteral("vstImport_Switch()"));
                Cancel = true;
                break;
        }
        // Reached after each of the cases above. An hourglass that PreparePage set before the
        // error would otherwise stay.
        ui().setPointer(this, Pointer::Default);
    }
}

void frmImport::Refuse(const QString& text, const QString& title) {
    ui().beep();
    ui().messageBox(text, title, Icon::Exclamation);
}

// Gives false to keep the old page. The checks for missing entries made here look at NewTab too,
// so an empty field holds the user up on the way forward and not on the way back.
bool frmImport::LeavePage(int OldTab, int NewTab) {
    switch (OldTab) {
        case kWelcomePage:
            cmdWiz[0]->setEnabled(true);
            break;
        case kNewsServerPage:
            if (NewTab == kNewsGroupsPage && txtImport[0]->text().isEmpty()) {
                Refuse(tr("A valid News Server name or IP address is required"),
                       tr("Connect Error"));
                return false;
            }
            RaiseIfFailed(config::PutNewsHost(store(), Trim(txtImport[0]->text())));
            break;
        case kNewsGroupsPage:
            if (NewTab == kTargetPage && ImportType == kInternetNews && ChosenGroups.isEmpty()) {
                Refuse(tr("You must select one or more News groups before "
                          "proceeding."),
                       WizardTitle());
                return false;
            }
            break;
        case kTargetPage:
            if (NewTab == kResultsPage && optTarget[0]->isChecked() &&
                txtTarget->text().isEmpty()) {
                Refuse(tr("You must supply a Mail List name or select an\nexisting "
                          "one from the list"),
                       tr("Set target list"));
                return false;
            }
            break;
        case kResultsPage:
            // Refuses a move from the results page to itself or to a page numbered after it, apart
            // from the subscription page, to which GoBack returns.
            if (NewTab >= kResultsPage && NewTab != kSubscriptionPage) return false;
            cmdWiz[1]->setText(WizardNextCaption());
            // A cleared flag lets EnterResults set up a fresh run at the next visit. CloseTarget
            // below gets targetCreated_, so a list made on entering this page has its properties
            // stored even if no import ran; after a finished run the target is closed already and
            // the call does nothing.
            if (ImportType == kExternalDataSource) DataSourceImportDone = false;
            if (ImportType == kTextFile) TextImportDone = false;
            if (ImportType == kDirectoryServer) DirectoryImportDone = false;
            Harvesting = false;
            CloseTarget(targetCreated_);
            break;
        case kTablesPage:
            if (NewTab == kFieldsPage && cmdAdv->isEnabled()) cmdAdv->setEnabled(false);
            break;
        case kTextFilePage:
            if (NewTab == kTargetPage && Trim(txtImpFile->text()).isEmpty()) {
                Refuse(tr("You must supply an Import Source File name before "
                          "proceeding."),
                       tr("Import Text File"));
                return false;
            }
            break;
        case kSubscriptionPage:
            if (NewTab == kResultsPage && Trim(cboSubscribe->currentText()).toLower() ==
                                              config::kNoSubscriptionLists.toLower()) {
                Refuse(tr("There are no Subscription Lists configured.  You will need "
                          "to\n add a Subscription List Profile using the  "
                          "\"Options\"  dialog."),
                       tr("Subscriptions by Email"));
                return false;
            }
            break;
        case kDirServerPage:
        case kDirBasePage:
        case kDirAttributePage:
        case kDirFilterPage:
            return LeaveDirectoryPage(OldTab, NewTab);
        case kDataSourcesPage:
            if (NewTab == kTablesPage && lstDataSource->selectedItems().isEmpty()) {
                Refuse(tr("You must select an External Data Source before "
                          "proceeding."),
                       WizardTitle());
                return false;
            }
            break;
        default:
            break;
    }
    return true;
}

bool frmImport::PreparePage(int OldTab, int NewTab) {
    (void)OldTab;
    switch (NewTab) {
        case kWelcomePage:
            cmdWiz[0]->setEnabled(false);
            break;
        case kNewsServerPage:
            txtImport[0]->setText(config::GetNewsHost(store()));
            focusAfterSwitch_ = txtImport[0];
            break;
        case kNewsGroupsPage:
            if (!GroupListLoaded && sources_.news) StartGroupList();
            break;
        case kTargetPage:
            if (ImportType == kExternalDataSource) {
                // An empty field is raised as an error instead of being refused here, so that the
                // handler in vstImport_Switch shows the message and clears Filter together.
                SourceField = Trim(SelectedText(*lstImport[3]));
                if (SourceField.isEmpty()) Raise(err::NothingSelected);
            }
            // The flag is set after the list is filled, so a fill that throws is tried again at
            // the next visit. The pointer is then put back by vstImport_Switch.
            if (!ExistingListsLoaded) {
                ui().setPointer(this, Pointer::Hourglass);
                mainLink().GetMailListTree(*lstImport[1]);
                ExistingListsLoaded = true;
                ui().setPointer(this, Pointer::Default);
            }
            break;
        case kResultsPage:
            return EnterResults();
        case kTablesPage:
            // No listing is needed while the tables still belong to the chosen data source, or
            // when there is no source to ask. Otherwise ListTables decides whether the page may be
            // shown.
            return TablesLoaded || !sources_.dataSource || ListTables();
        case kFieldsPage:
            if (sources_.dataSource) ListFields();
            break;
        case kTextFilePage:
            focusAfterSwitch_ = txtImpFile;
            break;
        case kSubscriptionPage:
            if (!SubscriptionListsLoaded) {
                ui().setPointer(this, Pointer::Hourglass);
                const config::SubscribeProfileList profiles =
                    config::GetSubscribeProfileList(store(), ui(), config::kProfileListMode);
                cboSubscribe->clear();
                cboSubscribe->addItems(profiles.names);
                if (profiles.names.isEmpty()) cboSubscribe->addItem(profiles.text);
                cboSubscribe->setCurrentText(profiles.text);
                SubscriptionListsLoaded = true;
                ui().setPointer(this, Pointer::Default);
            }
            break;
        case kDataSourcesPage:
            if (!DataSourcesListed && sources_.dataSource) ListDataSources();
            break;
        case kDirServerPage:
        case kDirBasePage:
        case kDirAttributePage:
        case kDirFilterPage:
            PrepareDirectoryPage(NewTab);
            break;
        default:
            break;
    }
    return true;
}

// Finds the name of the list, opens it, and prepares or starts the run. News and subscription
// imports are started here at once; the other three wait for the next click, which GoNext turns
// into RunImport.
bool frmImport::EnterResults() {
    QString name;
    if (ImportType == kSubscriptions) {
        name = database::MakeTableName(Trim(cboSubscribe->currentText()));
    } else if (optTarget[0]->isChecked()) {
        name = database::MakeTableName(txtTarget->text());
    } else {
        name = Trim(SelectedText(*lstImport[1]));
    }
    // Tested after the conversion, on the name that would really be opened. The InvalidName case
    // of vstImport_Switch tells the user, and the page does not change.
    if (name.isEmpty() || IsReservedTable(name)) Raise(err::InvalidName);
    TargetListName = name;
    OpenTarget(name);

    switch (ImportType) {
        case kInternetNews:
            ResetCounters();
            ui().setPointer(this, Pointer::Hourglass);
            lblResults[9]->setText(tr("Newsgroup: "));
            lblResults[9]->show();
            // One tick a second feeds CountNetTick, which limits the wait for a connection. For
            // subscriptions the timer runs at 1 ms and drives the source's own Tick instead.
            tmrNet->start(1000);
            StartHarvest();
            SetWizardStage(*this, 1);
            SetWizardStage(*this, 0);
            break;
        case kSubscriptions:
            ui().setPointer(this, Pointer::Hourglass);
            ResetCounters();
            SetWizardStage(*this, 1);
            SetWizardStage(*this, 0);
            ShowStatus(tr("Subscription List: "), Trim(cboSubscribe->currentText()));
            tmrNet->setInterval(1);
            tmrNet->start();
            StartSubscriptions();
            break;
        default:
            if (!(ImportType == kTextFile          ? TextImportDone
                  : ImportType == kDirectoryServer ? DirectoryImportDone
                                                   : DataSourceImportDone)) {
                SetWizardStage(*this, 1);
                ResetCounters();
            }
            break;
    }
    return true;
}

void frmImport::RunImport() {
    switch (ImportType) {
        case kInternetNews:
            // After a connection that failed, the harvest is tried again.
            if (Harvesting && sources_.news && !sources_.news->Busy()) StartHarvest();
            break;
        case kExternalDataSource:
            if (sources_.dataSource) StartDataSourceImport();
            break;
        case kTextFile:
            if (sources_.textFile) StartTextImport();
            break;
        case kDirectoryServer:
            if (sources_.directory) StartDirectoryImport();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// The target list

void frmImport::OpenTarget(const QString& name) {
    CloseTarget(targetCreated_);
    // Asked before OpenTable, for once the list is open its name is taken whether it was there
    // before or not. The answer becomes targetCreated_, by which a new list gets its properties
    // even when it is left without a run.
    const bool existed = !database::IsTableNameFree(dbs(), name);
    RaiseIfFailed(database::OpenTable(dbs(), target_, name, true));
    if (!target_) Raise(err::ObjectNotSet);
    targetSink_ = std::make_unique<database::RecordsetTarget>(dbs().workspace, *target_, clock());
    // heldName_ remembers the hold, so that CloseTarget and the destructor release this same list,
    // whatever TargetListName says by then.
    database::HoldList(dbs(), name, database::ListUse::Import);
    heldName_ = name;
    targetCreated_ = !existed;
}

void frmImport::CloseTarget(bool storeProperties, bool quietly) {
    // With no open target there is nothing to do, so LeavePage, OpenTarget and Form_Unload may
    // call this in any state, also after EndImport has closed the list.
    if (!target_) return;
    targetSink_.reset();
    try {
        database::CloseTable(target_);
    } catch (const KestromError& e) {
        if (!IsIgnoredWhenClosing(e.number())) throw;
    }
    target_.reset();
    database::ReleaseList(dbs(), heldName_, database::ListUse::Import);
    heldName_.clear();
    targetCreated_ = false;
    if (storeProperties) {
        // After a failure that was already reported, SetProperties gets a Ui that shows no boxes;
        // the call itself is made all the same.
        WithoutBoxes withoutBoxes(ui());
        database::SetProperties(dbs(), quietly ? static_cast<Ui&>(withoutBoxes) : ui(), clock(),
                                TargetListName);
        mainLink().GetResourceList();
    }
}

// ---------------------------------------------------------------------------
// The results page

void frmImport::ResetCounters() {
    // Label 9 is the caption of the status line and stays hidden until there is something to tell.
    // Labels 4 to 7 are the four figures that ShowCounters fills.
    lblResults[9]->clear();
    lblResults[9]->hide();
    for (int i = 4; i <= 7; ++i) lblResults[i]->setText(QStringLiteral("0"));
}

void frmImport::ShowCounters(const ImportCounters& counters) {
    lblResults[4]->setText(QString::number(counters.addressesFound));
    lblResults[5]->setText(QString::number(counters.duplicateOrIllegal));
    // With 200 found and 25 refused this shows 12.50.
    lblResults[6]->setText(DuplicatesPercentage(counters));
    lblResults[7]->setText(QString::number(counters.totalImported));
}

void frmImport::ShowStatus(const QString& caption, const QString& value) {
    lblResults[9]->setText(caption);
    lblResults[10]->setText(value);
    lblResults[9]->show();
    lblResults[10]->show();
}

void frmImport::EndImport(const ImportOutcome& outcome) {
    lblResults[9]->hide();
    lblResults[10]->hide();
    // Properties are stored for a cancelled or failed run too, because what it added stays in the
    // list. Boxes are held back just for a failed run whose failure RunEnded has reported before
    // this call.
    CloseTarget(true, outcome.failure && outcome.end == ImportEnd::Failed);
    SetWizardStage(*this, -1);
    if (const QString text = EndText(ImportType, outcome); !text.isEmpty()) {
        vseWizLabel[6]->setText(text);
    }
    ui().setPointer(this, Pointer::Default);
}

void frmImport::RunEnded(int type, const ImportOutcome& outcome) {
    // An outcome counts for the import on display alone. One that comes after the window closed,
    // for another type or with another page showing could otherwise stop the timer and close the
    // target of a different run.
    if (unloaded_ || type != ImportType || CurrentPage() != kResultsPage) return;
    tmrNet->stop();
    ShowCounters(outcome.counters);
    if (outcome.failure) ReportFailure(ui(), *outcome.failure);
    if (outcome.end == ImportEnd::NotStarted) {
        // Nothing was read: the target stays open and Next tries again.
        lblResults[10]->hide();
        // Returning here skips the lines below: Harvesting keeps its value, so RunImport can start
        // the harvest anew, and no done flag is set.
        return GiveBack();
    }
    Harvesting = false;
    EndImport(outcome);
    if (type == kTextFile) TextImportDone = true;
    if (type == kExternalDataSource) DataSourceImportDone = true;
    if (type == kDirectoryServer) DirectoryImportDone = true;
    // Comes last, because close runs Form_Unload; by then the target is closed and its properties
    // are stored.
    if (outcome.closeWizard) close();
}

void frmImport::CountNetTick() {
    // The count goes up to 15 and the tick after that acts. From 0, with one tick a second, that
    // is the sixteenth tick, about 16 seconds after the timer started.
    if (TickCount < 15) {
        ++TickCount;
        return;
    }
    tmrNet->stop();
    // The connection closes before the message, so that nothing it reports
    // late shows a second box.
    const bool wasConnecting = sources_.news && sources_.news->TimedOut();
    ui().messageBox(tr("Kestrom is unable to connect to the Network Server at this\n"
                       "time. If you use a modem to connect to the network, try\n"
                       "re-dialing, then run the Import Mail List Wizard again.\n"
                       "You should also make sure that the server name on the\n"
                       "Options->Servers Tab is valid."),
                    tr("Connection timed out"), Icon::Exclamation);
    if (wasConnecting) GiveBack();
}

void frmImport::tmrNet_Timer() {
    if (ImportType == kSubscriptions && sources_.subscriptions) {
        sources_.subscriptions->Tick();
    } else {
        CountNetTick();
    }
}

// ---------------------------------------------------------------------------
// Controls of the pages

void frmImport::optImportType_Click(int Index) { ImportType = Index; }

void frmImport::optTarget_Click(int Index) {
    // Option 0 stands for a new list and option 1 for an existing one, so either the name box or
    // the tree takes input. SetInputLook is called just where the state differs from the wanted
    // one.
    const bool newList = Index == 0;
    if (lstImport[1]->isEnabled() == newList) SetInputLook(*lstImport[1], !newList);
    if (txtTarget->isEnabled() != newList) SetInputLook(*txtTarget, newList);
}

// The tables listed so far belong to the source chosen before; PreparePage lists them anew when
// the tables page is next entered.
void frmImport::lstDataSource_Click() { TablesLoaded = false; }

void frmImport::cmdImpFile_MouseUp() {
    if (LastFolder.isEmpty()) LastFolder = QDir::homePath();
    const QString chosen = Trim(ui().openFileName(this, tr("Open Text File"), LastFolder,
                                                  tr("Text File (*.txt);;All Files (*)")));
    if (chosen.isEmpty()) return;
    txtImpFile->setText(chosen);
    LastFolder = QFileInfo(chosen).path();
}

void frmImport::optDelim_Click(int Index) {
    if ((Index == 6) != txtDelim->isEnabled()) SetInputLook(*txtDelim, Index == 6);
    // Option 5 is no delimiter and 6 the typed text, hence the two null entries; option 2 gives a
    // colon and 7 the brackets "<>". Option 6 has to be handled before the table is read, since
    // its null entry would otherwise mean no delimiter.
    static const char16_t* const kDelimiters[8] = {u"\t", u",",    u":",    u";",
                                                   u" ",  nullptr, nullptr, u"<>"};
    if (Index == 6) {
        txtDelim_Change();
    } else if (kDelimiters[Index] == nullptr) {
        TextDelimiter = QString(QChar(u'\0'));
    } else {
        TextDelimiter = QString::fromUtf16(kDelimiters[Index]);
    }
}

void frmImport::txtDelim_Change() {
    const QString typed = Trim(txtDelim->text());
    // A text that is empty after trimming gives the NUL that FileGetAddress reads as no delimiter,
    // so a blank typed here does not delimit; option 4 is there for the space.
    TextDelimiter = typed.isEmpty() ? QString(QChar(u'\0')) : typed;
}

// ---------------------------------------------------------------------------
// Closing

// Escape is the Cancel button: it cancels an import that may be cancelled,
// and does nothing while another runs.
void frmImport::reject() {
    if (cmdWiz[2]->isEnabled()) cmdWiz_Click(2);
}

// QDialog's own close event would call reject(), which closes here.
void frmImport::closeEvent(QCloseEvent* event) {
    Form_Unload();
    // The close is accepted even if an import was running, because Form_Unload has stopped it by
    // now.
    event->accept();
}

void frmImport::Form_Unload() {
    if (unloaded_) return;
    // Set before anything is stopped: RunEnded tests it, so an outcome that arrives during the
    // unloading is ignored.
    unloaded_ = true;
    ui().setPointer(this, Pointer::Hourglass);
    tmrNet->stop();
    // What runs stops first, so that the properties stored below count
    // every address it added.
    bool running = false;
    for (int i = 0; i < kImportTypes; ++i) {
        // Unload is called on each source there is, not just up to the first that was running. One
        // true is enough to have the properties stored below.
        if (ImportSource* source = Source(i); source != nullptr && source->Unload()) running = true;
    }
    newsProgress_->CloseGetNews();
    newsProgress_->CloseDefNews();
    try {
        // targetCreated_ covers a new list whose import was never started, as when the window is
        // closed while the results page waits for the next click.
        CloseTarget(running || targetCreated_);
    } catch (const KestromError& e) {
        ReportError(ui(), e, QStringLiteral("Form_Unload()"));
    }
    if (QWidget* main = mainLink().mainWindow()) main->update();
    ui().setPointer(this, Pointer::Default);
}

bool frmImport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == this || vstImport->isAncestorOf(qobject_cast<QWidget*>(watched))) {
            mainLink().ClearToolbarHighlight();
        }
    } else if (event->type() == QEvent::MouseButtonRelease && lstImport[3] != nullptr &&
               watched == lstImport[3]->viewport()) {
        // The release arrives at the viewport, not at the list itself. This enables the button for
        // a click on the row that was current already, for which no currentRowChanged comes.
        if (lstImport[3]->count() > 0) cmdAdv->setEnabled(true);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrom::import
