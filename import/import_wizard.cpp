#include "import/import_wizard.h"

#include <QCloseEvent>
#include <QComboBox>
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

constexpr Qt::WindowFlags kWizardWindow = Qt::Dialog | Qt::CustomizeWindowHint |
                                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                          Qt::MSWindowsFixedSizeDialogHint;

const QString kWizardTitle = QStringLiteral("Mail List Import Wizard");
const QString kKestromImport = QStringLiteral("Kestrom Import");

// The background of an enabled and of a disabled box.
const QColor kWindowWhite(0xFF, 0xFF, 0xFF);

void SetBoxEnabled(QWidget& box, bool enabled) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base,
                     enabled ? kWindowWhite : box.palette().color(QPalette::Button));
    box.setPalette(palette);
    box.setEnabled(enabled);
}

// Table names that always open tables of the main database: a Mail List of
// such a name would take the addresses into one of them.
bool IsReservedTable(const QString& name) {
    return name == u"NewsGrpTmp" || name == u"DefaultNewsGroups" || name == u"Remove" ||
           name == u"Messages";
}

bool IsIgnoredWhenClosing(int number) {
    return number == err::ObjectNotSet || number == err::ObjectInvalid;
}

}  // namespace

void ImportSource::NetTimer() {
    if (form_ != nullptr) form_->CountNetTick();
}

frmImport::frmImport(ImportContext context, ImportSources sources)
    : QDialog(context.main.mainWindow(), kWizardWindow),
      context_(context),
      sources_(std::move(sources)) {
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(u' ' + kWizardTitle);
    setWindowIcon(pictures::Icon(QStringLiteral("import-wizard-icon"), QSize(16, 16)));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setMouseTracking(true);
    installEventFilter(this);
    buildPages();
    buildButtons();
    setFixedSize(Twips(6168), Twips(4320));
    connectHandlers();
    for (int i = 0; i < kImportTypes; ++i) {
        optImportType[i]->setEnabled(i == kDirectoryServer || sources_[i] != nullptr);
        if (sources_[i]) sources_[i]->form_ = this;
    }
    for (auto& source : sources_) {
        if (source) source->Attach(*this);
    }
    Form_Load();
}

frmImport::~frmImport() {
    // Closed without its close event, as when the main window goes: nothing
    // is reported and the main window is not reached any more.
    if (unloaded_) return;
    unloaded_ = true;
    tmrNet->stop();
    for (auto& source : sources_) {
        if (source) source->Unload();
    }
    try {
        targetSink_.reset();
        database::CloseTable(target_);
    } catch (const KestromError&) {
    }
    if (!heldName_.isEmpty()) database::ReleaseList(dbs(), heldName_, database::ListUse::Import);
}

void frmImport::connectHandlers() {
    for (int i = 0; i < 3; ++i) {
        connect(cmdWiz[i], &QPushButton::clicked, this, [this, i] { cmdWiz_Click(i); });
    }
    // Option buttons and list boxes answer the keyboard as they answer clicks.
    for (int i = 0; i < kImportTypes; ++i) {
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
    connect(lstImport[3], &QListWidget::currentRowChanged, this, [this] {
        if (lstImport[3]->count() > 0 && lstImport[3]->hasFocus()) cmdAdv->setEnabled(true);
    });
    connect(cmdAdv, &QPushButton::clicked, this, &frmImport::cmdAdv_Click);
    connect(cmdImpFile, &QPushButton::clicked, this, &frmImport::cmdImpFile_MouseUp);
    connect(txtDelim, &QLineEdit::textChanged, this, &frmImport::txtDelim_Change);
    connect(tmrNet, &QTimer::timeout, this, &frmImport::tmrNet_Timer);
}

void frmImport::Form_Load() {
    CentreOver(*this, mainLink().mainWindow());
    TextDelimiter = QString(QChar(u'\0'));
    // Internet News is chosen at start, or the first type whose import is there.
    int first = kInternetNews;
    while (first < kImportTypes && !sources_[first]) ++first;
    if (first == kImportTypes) first = kDirectoryServer;
    optImportType[first]->setChecked(true);
    ImportType = first;
    optTarget[0]->setChecked(true);
    SetBoxEnabled(*lstImport[1], false);
    optDelim[5]->setChecked(true);
    SetBoxEnabled(*txtDelim, false);
    vstImport->setCurrentIndex(kWelcomePage);
}

int frmImport::CurrentPage() const { return vstImport->currentIndex(); }

ImportSource* frmImport::Source(int type) const {
    return type >= 0 && type < kImportTypes ? sources_[type].get() : nullptr;
}

void frmImport::SetPage(int page) {
    bool cancel = false;
    focusAfterSwitch_ = nullptr;
    vstImport_Switch(CurrentPage(), page, cancel);
    if (cancel || unloaded_) return;
    vstImport->setCurrentIndex(page);
    // A hidden control cannot take the focus: it is given once its page shows.
    if (focusAfterSwitch_ != nullptr) focusAfterSwitch_->setFocus();
}

// ---------------------------------------------------------------------------
// The buttons

void frmImport::cmdWiz_Click(int Index) {
    try {
        const int page = CurrentPage();
        if (Index == 2) {
            close();
            return;
        }
        if (Index == 1) {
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
                        default:
                            ui().beep();
                            ui().messageBox(
                                QStringLiteral("Directory Server Import via LDAP coming soon..."),
                                kWizardTitle, Icon::Information);
                            break;
                    }
                    break;
                case kNewsServerPage:
                case kNewsGroupsPage:
                case kTargetPage:
                case kTablesPage:
                    SetPage(page + 1);
                    break;
                case kResultsPage:
                    if (cmdWiz[1]->text() == u"&Done") {
                        close();
                        return;
                    }
                    if (ImportSource* source = Source(ImportType)) source->Run();
                    if (!unloaded_) SetPage(kResultsPage);
                    break;
                case kFieldsPage:
                    if (FilterClause.isEmpty()) {
                        FilterClause = QStringLiteral("WHERE ") +
                                       Trim(SelectedText(*lstImport[3])) +
                                       QStringLiteral(" IS NOT NULL");
                    }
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
        } else {
            switch (page) {
                case kTypePage:
                case kNewsGroupsPage:
                case kFieldsPage:
                    SetPage(page - 1);
                    break;
                case kNewsServerPage:
                case kTextFilePage:
                case kSubscriptionPage:
                case kDataSourcesPage:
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
                            break;
                        default:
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
    } catch (const KestromError& e) {
        if (!IsIgnoredWhenClosing(e.number()))
            ReportError(ui(), e, QStringLiteral("cmdWiz_Click()"));
    }
}

// ---------------------------------------------------------------------------
// Page changes

void frmImport::vstImport_Switch(int OldTab, int NewTab, bool& Cancel) {
    if (const ImportSource* source = Source(ImportType); source != nullptr && source->Busy()) {
        return;
    }
    try {
        if (!LeavePage(OldTab, NewTab) || !PreparePage(OldTab, NewTab)) Cancel = true;
    } catch (const KestromError& e) {
        const auto refuse = [&](const QString& text, const QString& title) {
            ui().beep();
            ui().messageBox(text, title, Icon::Exclamation);
            Cancel = true;
        };
        switch (e.number()) {
            case err::NothingSelected:
                refuse(QStringLiteral("You must select a Source Field before proceeding."),
                       kKestromImport);
                FilterClause.clear();
                break;
            case err::AlreadyExists:
                refuse(QStringLiteral("You must select a Table before proceeding."),
                       kKestromImport);
                break;
            case err::InvalidName:
                refuse(e.description(), QStringLiteral("Set target list"));
                break;
            case err::NoDataSources:
                refuse(QStringLiteral("There are no External Data Sources listed in the ODBC "
                                      "data source files. If you think\nyou have received this "
                                      "message in error, notify your System Administrator."),
                       kWizardTitle);
                break;
            case err::SourceReported:
                DataSourcesListed = false;
                Cancel = true;
                break;
            case err::HostNotFound:
                ReportUnknownNewsHost();
                break;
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
        ui().setPointer(this, Pointer::Default);
    }
}

void frmImport::ReportUnknownNewsHost() {
    ui().beep();
    ui().messageBox(QStringLiteral("News Server  \"") + Trim(txtImport[0]->text()) +
                        QStringLiteral("\"  is not known to your \nInternet Domain Name Service."),
                    kKestromImport, Icon::Exclamation);
    tmrNet->stop();
    SetWizardButtons(*this, 3, true);
    ui().setPointer(this, Pointer::Default);
}

void frmImport::Refuse(const QString& text, const QString& title) {
    ui().beep();
    ui().messageBox(text, title, Icon::Exclamation);
}

bool frmImport::LeavePage(int OldTab, int NewTab) {
    switch (OldTab) {
        case kWelcomePage:
            cmdWiz[0]->setEnabled(true);
            break;
        case kNewsServerPage:
            if (NewTab == kNewsGroupsPage && txtImport[0]->text().isEmpty()) {
                Refuse(QStringLiteral("A valid News Server name or IP address is required"),
                       QStringLiteral("Connect Error"));
                return false;
            }
            RaiseIfFailed(config::PutNewsHost(store(), Trim(txtImport[0]->text())));
            break;
        case kTargetPage:
            if (NewTab == kResultsPage && optTarget[0]->isChecked() &&
                txtTarget->text().isEmpty()) {
                Refuse(QStringLiteral("You must supply a Mail List name or select an\nexisting "
                                      "one from the list"),
                       QStringLiteral("Set target list"));
                return false;
            }
            break;
        case kResultsPage:
            if (NewTab >= kResultsPage && NewTab != kSubscriptionPage) return false;
            cmdWiz[1]->setText(QStringLiteral("&Next >"));
            if (ImportType == kExternalDataSource) DataSourceImportDone = false;
            if (ImportType == kTextFile) TextImportDone = false;
            CloseTarget(targetCreated_);
            break;
        case kTablesPage:
            if (NewTab == kFieldsPage && cmdAdv->isEnabled()) cmdAdv->setEnabled(false);
            break;
        case kTextFilePage:
            if (NewTab == kTargetPage && Trim(txtImpFile->text()).isEmpty()) {
                Refuse(QStringLiteral("You must supply an Import Source File name before "
                                      "proceeding."),
                       QStringLiteral("Import Text File"));
                return false;
            }
            break;
        case kSubscriptionPage:
            if (NewTab == kResultsPage && Trim(cboSubscribe->currentText()).toLower() ==
                                              config::kNoSubscriptionLists.toLower()) {
                Refuse(QStringLiteral("There are no Subscription Lists configured.  You will need "
                                      "to\n add a Subscription List Profile using the  "
                                      "\"Options\"  dialog."),
                       QStringLiteral("Subscriptions by Email"));
                return false;
            }
            break;
        case kDataSourcesPage:
            if (NewTab == kTablesPage && lstDataSource->selectedItems().isEmpty()) {
                Refuse(QStringLiteral("You must select an External Data Source before "
                                      "proceeding."),
                       kWizardTitle);
                return false;
            }
            break;
        default:
            break;
    }
    ImportSource* source = Source(ImportType);
    return source == nullptr || source->LeavePage(OldTab, NewTab);
}

bool frmImport::PreparePage(int OldTab, int NewTab) {
    (void)OldTab;
    ImportSource* source = Source(ImportType);
    // Pages that a source prepares until it succeeds once.
    const auto prepareOnce = [&](bool& done, bool hourglass) {
        if (done || source == nullptr) return true;
        if (hourglass) ui().setPointer(this, Pointer::Hourglass);
        done = source->PreparePage(NewTab);
        if (hourglass) ui().setPointer(this, Pointer::Default);
        return done;
    };
    switch (NewTab) {
        case kWelcomePage:
            cmdWiz[0]->setEnabled(false);
            break;
        case kNewsServerPage:
            txtImport[0]->setText(config::GetNewsHost(store()));
            focusAfterSwitch_ = txtImport[0];
            break;
        case kNewsGroupsPage:
            return prepareOnce(GroupListLoaded, false);
        case kTargetPage:
            if (ImportType == kExternalDataSource) {
                SourceField = Trim(SelectedText(*lstImport[3]));
                if (SourceField.isEmpty()) Raise(err::NothingSelected);
            }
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
            return prepareOnce(TablesLoaded, false);
        case kFieldsPage:
            return source == nullptr || source->PreparePage(NewTab);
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
            return prepareOnce(DataSourcesListed, true);
        default:
            break;
    }
    return true;
}

bool frmImport::EnterResults() {
    QString name;
    if (ImportType == kSubscriptions) {
        name = database::MakeTableName(Trim(cboSubscribe->currentText()));
    } else if (optTarget[0]->isChecked()) {
        name = database::MakeTableName(txtTarget->text());
    } else {
        name = Trim(SelectedText(*lstImport[1]));
    }
    if (name.isEmpty() || IsReservedTable(name)) Raise(err::InvalidName);
    TargetListName = name;
    OpenTarget(name);

    ImportSource* source = Source(ImportType);
    switch (ImportType) {
        case kInternetNews:
            ResetCounters();
            ui().setPointer(this, Pointer::Hourglass);
            lblResults[9]->setText(QStringLiteral("Newsgroup: "));
            lblResults[9]->show();
            tmrNet->start();
            if (source != nullptr) source->StartResults();
            SetWizardStage(*this, 1);
            SetWizardStage(*this, 0);
            break;
        case kSubscriptions:
            ui().setPointer(this, Pointer::Hourglass);
            ResetCounters();
            SetWizardStage(*this, 1);
            SetWizardStage(*this, 0);
            lblResults[9]->setText(QStringLiteral("Subscription List: "));
            lblResults[10]->setText(Trim(cboSubscribe->currentText()));
            lblResults[9]->show();
            lblResults[10]->show();
            tmrNet->setInterval(1);
            tmrNet->start();
            if (source != nullptr) source->StartResults();
            break;
        default:
            if (!(ImportType == kTextFile ? TextImportDone : DataSourceImportDone)) {
                SetWizardStage(*this, 1);
                ResetCounters();
            }
            if (source != nullptr) source->StartResults();
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The target list

void frmImport::OpenTarget(const QString& name) {
    CloseTarget(targetCreated_);
    const bool existed = !database::IsTableNameFree(dbs(), name);
    RaiseIfFailed(database::OpenTable(dbs(), target_, name, true));
    if (!target_) Raise(err::ObjectNotSet);
    targetSink_ = std::make_unique<database::RecordsetTarget>(dbs().workspace, *target_, clock());
    database::HoldList(dbs(), name, database::ListUse::Import);
    heldName_ = name;
    targetCreated_ = !existed;
}

void frmImport::CloseTarget(bool storeProperties) {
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
        database::SetProperties(dbs(), ui(), clock(), TargetListName);
        mainLink().GetResourceList();
    }
}

// ---------------------------------------------------------------------------
// The results page

void frmImport::ResetCounters() {
    lblResults[9]->clear();
    lblResults[9]->hide();
    Counters = ImportCounters();
    for (int i = 4; i <= 7; ++i) lblResults[i]->setText(QStringLiteral("0"));
}

void frmImport::ShowCounters(const ImportCounters& counters) {
    Counters = counters;
    ShowCounters();
}

void frmImport::ShowCounters() {
    lblResults[4]->setText(QString::number(Counters.addressesFound));
    lblResults[5]->setText(QString::number(Counters.duplicateOrIllegal));
    lblResults[6]->setText(DuplicatesPercentage(Counters));
    lblResults[7]->setText(QString::number(Counters.totalImported));
}

void frmImport::EndImport() {
    lblResults[9]->hide();
    lblResults[10]->hide();
    CloseTarget(false);
    database::SetProperties(dbs(), ui(), clock(), TargetListName);
    mainLink().GetResourceList();
    SetWizardStage(*this, -1);
    ui().setPointer(this, Pointer::Default);
}

bool frmImport::CountNetTick(const std::function<void()>& beforeMessage) {
    if (TickCount == 15) {
        tmrNet->stop();
        if (beforeMessage) beforeMessage();
        ui().messageBox(
            QStringLiteral("Kestrom is unable to connect to the Network Server at this\n"
                           "time. If you use a modem to connect to the network, try\n"
                           "re-dialing, then run the Import Mail List Wizard again.\n"
                           "You should also make sure that the server name on the\n"
                           "Options->Servers Tab is valid."),
            QStringLiteral("Connection timed out"), Icon::Exclamation);
        return true;
    }
    ++TickCount;
    return false;
}

void frmImport::tmrNet_Timer() {
    if (ImportSource* source = Source(ImportType)) {
        source->NetTimer();
    } else {
        CountNetTick();
    }
}

// ---------------------------------------------------------------------------
// Controls of the pages

void frmImport::optImportType_Click(int Index) { ImportType = Index; }

void frmImport::optTarget_Click(int Index) {
    const bool newList = Index == 0;
    if (lstImport[1]->isEnabled() == newList) SetBoxEnabled(*lstImport[1], !newList);
    if (txtTarget->isEnabled() != newList) SetBoxEnabled(*txtTarget, newList);
}

void frmImport::lstDataSource_Click() { TablesLoaded = false; }

void frmImport::cmdAdv_Click() {
    if (CurrentPage() != kFieldsPage) return;
    ui().setPointer(this, Pointer::Hourglass);
    if (ImportSource* source = Source(ImportType)) source->AdvancedOptions();
    ui().setPointer(this, Pointer::Default);
}

void frmImport::cmdImpFile_MouseUp() {
    if (LastFolder.isEmpty()) LastFolder = QDir::homePath();
    const QString chosen =
        Trim(ui().openFileName(this, QStringLiteral("Open Text File"), LastFolder,
                               QStringLiteral("Text File (*.txt);;All Files (*)")));
    if (chosen.isEmpty()) return;
    txtImpFile->setText(chosen);
    LastFolder = QFileInfo(chosen).path();
}

void frmImport::optDelim_Click(int Index) {
    if ((Index == 6) != txtDelim->isEnabled()) SetBoxEnabled(*txtDelim, Index == 6);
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
    TextDelimiter = typed.isEmpty() ? QString(QChar(u'\0')) : typed;
}

// ---------------------------------------------------------------------------
// Closing

// Escape is the Cancel button, and like it does nothing while an import runs.
void frmImport::reject() {
    if (cmdWiz[2]->isEnabled()) close();
}

// QDialog's own close event would call reject(), which closes here.
void frmImport::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

void frmImport::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    ui().setPointer(this, Pointer::Hourglass);
    tmrNet->stop();
    // What runs stops first, so that the properties stored below count
    // every address it added.
    bool running = false;
    for (auto& source : sources_) {
        if (source && source->Unload()) running = true;
    }
    try {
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
        if (lstImport[3]->count() > 0) cmdAdv->setEnabled(true);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrom::import
