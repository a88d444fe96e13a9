#pragma once

// The Mail List Import Wizard: the one door through which addresses enter
// Kestrom in bulk. It fills each source's requests from its controls and
// shows what the sources report.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "import/data_source_import.h"
#include "import/directory_import.h"
#include "import/directory_settings.h"
#include "import/import_counters.h"
#include "import/import_source.h"
#include "import/news_group_order.h"
#include "import/news_import.h"
#include "import/odbc_filter.h"
#include "import/subscription_import.h"
#include "import/text_file_import.h"
#include "platform/ports.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace kestrom {
class MainWindowLink;
}  // namespace kestrom

namespace kestrom::config {
class ConfigStore;
}  // namespace kestrom::config

namespace kestrom::database {
struct Databases;
class Recordset;
class RecordsetTarget;
}  // namespace kestrom::database

namespace kestrom::import {

class NewsProgressWindows;

// What the wizard works with, handed over by whoever opens it.
struct ImportContext {
    database::Databases& dbs;
    config::ConfigStore& store;
    Ports ports;
    MainWindowLink& main;
};

// The sources of the import types; an empty one leaves its option disabled.
struct ImportSources {
    std::unique_ptr<NewsImport> news;
    std::unique_ptr<DataSourceImport> dataSource;
    std::unique_ptr<DirectoryImport> directory;
    std::unique_ptr<SubscriptionImport> subscriptions;
    std::unique_ptr<TextFileImport> textFile;
};

// The wizard's pages, by number.
enum WizardPage : int {
    kWelcomePage = 0,
    kTypePage = 1,
    kNewsServerPage = 2,
    kNewsGroupsPage = 3,
    kTargetPage = 4,
    kResultsPage = 5,
    kTablesPage = 6,
    kFieldsPage = 7,
    kTextFilePage = 8,
    kSubscriptionPage = 9,
    kDataSourcesPage = 10,
    kDirServerPage = 11,
    kDirBasePage = 12,
    kDirAttributePage = 13,
    kDirFilterPage = 14,
};
inline constexpr int kWizardPages = 20;  // pages 15 to 19 are never shown
inline constexpr int kUsedPages = 15;

// Modeless; it deletes itself when it closes. Every page change goes
// through vstImport_Switch, which may keep the old page.
class frmImport : public QDialog {
    Q_OBJECT

public:
    frmImport(ImportContext context, ImportSources sources);
    ~frmImport() override;

    // An import into the target list, a download or a harvest runs.
    bool importRunning() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the pages (import_wizard_pages.cpp).
    void buildPages();
    void buildButtons();
    QWidget* makePage(int page, int label, const QString& instruction);
    void buildTypePage();
    void buildNewsPages();
    void buildTargetPage();
    void buildResultsPage();
    void buildDataSourcePages();
    void buildTextFilePage();
    void buildSubscriptionPage();
    void buildDirectoryPages();
    void connectHandlers();
    void connectSources();

    // Handlers.
    void cmdWiz_Click(int Index);
    void GoBack();
    void GoNext();
    void CancelWizard();
    void vstImport_Switch(int OldTab, int NewTab, bool& Cancel);
    void optImportType_Click(int Index);
    void optTarget_Click(int Index);
    void lstDataSource_Click();
    void cmdAdv_Click();
    void cmdImpFile_MouseUp();
    void optDelim_Click(int Index);
    void txtDelim_Change();
    void tmrNet_Timer();
    // lstImport(0): the chosen-group order follows the selection.
    void lstImport_SelectionChanged();
    // txtImport(1): the first group that begins with the text becomes the
    // current entry.
    void txtImport_Change();

    void Form_Load();
    void Form_Unload();
    // Asks for the page; the Switch handler may keep the current one.
    void SetPage(int page);
    int CurrentPage() const;
    // The source of the import type chosen, or of the given type.
    ImportSource* Source() const;
    ImportSource* Source(int type) const;
    // Checks made when a page is left; false cancels the change.
    bool LeavePage(int OldTab, int NewTab);
    // Preparations made when a page is entered; false cancels the change.
    bool PreparePage(int OldTab, int NewTab);
    bool EnterResults();
    // Next on the results page: the import of the type runs.
    void RunImport();
    void OpenTarget(const QString& name);
    // Closes the target list, storing its properties and rebuilding the tree
    // when asked; quietly after a failure, which has been reported already.
    void CloseTarget(bool storeProperties, bool quietly = false);
    // Refuses the change with a beep and a message.
    void Refuse(const QString& text, const QString& title);

    // The results page.
    // lblResults(9) emptied and hidden, the four figures "0".
    void ResetCounters();
    void ShowCounters(const ImportCounters& counters);
    void ShowStatus(const QString& caption, const QString& value);
    // The end of every import: the status labels hidden, the target list
    // closed, its properties stored, the tree of Mail Lists rebuilt,
    // SetWizardStage -1, the page's text for how it ended, the pointer.
    void EndImport(const ImportOutcome& outcome);
    void RunEnded(int type, const ImportOutcome& outcome);
    // The connection time-out: the sixteenth tick stops tmrNet and shows
    // its message.
    void CountNetTick();

    // The sources' pages (import_wizard_sources.cpp).
    void StartGroupList();
    void GroupListEnded(bool loaded, const std::optional<ImportFailure>& failure);
    void ShowGroups(const QStringList& names);
    void FillGroupList(qsizetype from);
    void StartHarvest();
    // Gives the buttons back after a news conversation that did not start.
    void GiveBack();
    void ListDataSources();
    bool ListTables();
    void ListFields();
    void StartTextImport();
    void StartDataSourceImport();
    void StartSubscriptions();

    // Directory Server (import_wizard_directory.cpp).
    bool LeaveDirectoryPage(int OldTab, int NewTab);
    void PrepareDirectoryPage(int NewTab);
    void cmdLdapBrowse_Click();
    void lstLdapBase_Click();
    void lstLdapAttr_Click();
    void cboLdapSecurity_Click();
    // Warns while a bind password would go without transport security.
    void ShowPlainLdapPassword();
    void DirectoryListed(DirectoryList list, const QStringList& names,
                         const std::optional<ImportFailure>& failure);
    // A listing of the source runs: only Cancel is taken meanwhile.
    void StartDirectoryListing();
    DirectorySettings ShownDirectorySettings() const;
    void ShowDirectorySettings(const DirectorySettings& settings);
    DirectoryRequest ShownDirectoryRequest() const;
    // The filter rows up to the first without an attribute; a row whose
    // attribute is no attribute name throws KestromError(err::InvalidCall).
    std::vector<net::LdapCondition> ShownConditions() const;
    void StartDirectoryImport();

    database::Databases& dbs() const { return context_.dbs; }
    config::ConfigStore& store() const { return context_.store; }
    Ui& ui() const { return context_.ports.ui; }
    const Clock& clock() const { return context_.ports.clock; }
    MainWindowLink& mainLink() const { return context_.main; }

    // Controls, named as their objectName.
    QStackedWidget* vstImport = nullptr;
    std::array<QWidget*, kWizardPages> vseTabFace{};
    std::array<QLabel*, kUsedPages> vseWizLabel{};
    std::array<QFrame*, kUsedPages> picWiz1{};
    std::array<QLabel*, kUsedPages> picWiz2{};
    std::array<QPushButton*, 3> cmdWiz{};
    std::array<QFrame*, 2> lnWiz{};
    std::array<QRadioButton*, kImportTypes> optImportType{};
    std::array<QLineEdit*, 2> txtImport{};
    QCheckBox* chkGetList = nullptr;
    std::array<QListWidget*, 4> lstImport{};
    std::array<QRadioButton*, 2> optTarget{};
    QLineEdit* txtTarget = nullptr;
    QGroupBox* fraImport = nullptr;
    std::array<QLabel*, 11> lblResults{};
    QFrame* lnResults = nullptr;
    QPushButton* cmdAdv = nullptr;
    QListWidget* lstDataSource = nullptr;
    QLineEdit* txtImpFile = nullptr;
    QPushButton* cmdImpFile = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 8> optDelim{};
    QLineEdit* txtDelim = nullptr;
    QComboBox* cboSubscribe = nullptr;
    QLabel* lblSubscribe = nullptr;
    QLineEdit* txtLdapHost = nullptr;
    QLineEdit* txtLdapPort = nullptr;
    QComboBox* cboLdapSecurity = nullptr;
    QLineEdit* txtLdapUser = nullptr;
    QLineEdit* txtLdapPassword = nullptr;
    QLabel* lblLdapPlain = nullptr;
    QLineEdit* txtLdapBase = nullptr;
    QPushButton* cmdLdapBrowse = nullptr;
    QListWidget* lstLdapBase = nullptr;
    std::array<QRadioButton*, 3> optLdapScope{};
    QLineEdit* txtLdapAttr = nullptr;
    QListWidget* lstLdapAttr = nullptr;
    std::array<QComboBox*, 3> cboLdapAndOr{};
    std::array<QComboBox*, 4> cboLdapField{};
    std::array<QComboBox*, 4> cboLdapOps{};
    std::array<QLineEdit*, 4> txtLdapValue{};
    QTimer* tmrNet = nullptr;

    // Wizard state.
    int ImportType = kInternetNews;
    bool GroupListLoaded = false;
    bool ExistingListsLoaded = false;
    bool DataSourcesListed = false;
    bool TablesLoaded = false;
    bool SubscriptionListsLoaded = false;
    bool DataSourceImportDone = false;
    bool TextImportDone = false;
    bool DirectorySettingsLoaded = false;
    bool DirectoryImportDone = false;
    // The search whose attributes lstLdapAttr shows; empty before the first.
    QString AttributesListedFor;
    int ShownLdapSecurity = 0;
    // A single NUL character for no delimiter.
    QString TextDelimiter;
    QString TargetListName;
    QString SourceField;
    QString SourceTable;
    FilterClause Filter;
    FilterRows FilterSettings;
    int TickCount = 0;
    // The folder the file dialog opens in; empty until the first Browse.
    QString LastFolder;
    // The rows of the group list and the groups chosen in it, in order.
    QStringList Groups;
    GroupOrder ChosenGroups;
    // The harvest of the results page was asked for and has not ended.
    bool Harvesting = false;

    ImportContext context_;
    ImportSources sources_;
    std::unique_ptr<NewsProgressWindows> newsProgress_;
    std::unique_ptr<database::Recordset> target_;
    std::unique_ptr<database::RecordsetTarget> targetSink_;
    QString heldName_;            // the list held while the target is open
    bool targetCreated_ = false;  // the target's table was made by the wizard
    QWidget* focusAfterSwitch_ = nullptr;
    bool unloaded_ = false;
};

}  // namespace kestrom::import
