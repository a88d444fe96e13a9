#pragma once

// The Mail List Import Wizard: the one door through which addresses enter
// Kestrom in bulk.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "import/import_counters.h"
#include "import/import_source.h"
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

// What the wizard works with, handed over by whoever opens it.
struct ImportContext {
    database::Databases& dbs;
    config::ConfigStore& store;
    Ports ports;
    MainWindowLink& main;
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
};
inline constexpr int kWizardPages = 20;  // pages 11 to 19 are never shown
inline constexpr int kUsedPages = 11;

// Modeless; it deletes itself when it closes. Every page change goes
// through vstImport_Switch, which may keep the old page.
class frmImport : public QDialog {
    Q_OBJECT

public:
    frmImport(ImportContext context, ImportSources sources);
    ~frmImport() override;

    // Controls, named as their objectName.
    QStackedWidget* vstImport = nullptr;
    std::array<QWidget*, kWizardPages> vseTabFace{};
    std::array<QLabel*, kUsedPages> vseWizLabel{};
    std::array<QFrame*, kUsedPages> picWiz1{};
    std::array<QLabel*, kUsedPages> picWiz2{};
    std::array<QPushButton*, 3> cmdWiz{};
    std::array<QFrame*, 2> lnWiz{};
    // Import type.
    std::array<QRadioButton*, kImportTypes> optImportType{};
    // News server and groups.
    std::array<QLineEdit*, 2> txtImport{};
    QCheckBox* chkGetList = nullptr;
    std::array<QListWidget*, 4> lstImport{};
    // Target list.
    std::array<QRadioButton*, 2> optTarget{};
    QLineEdit* txtTarget = nullptr;
    // Results.
    QGroupBox* fraImport = nullptr;
    std::array<QLabel*, 11> lblResults{};
    QFrame* lnResults = nullptr;
    // Tables, fields and data sources.
    QPushButton* cmdAdv = nullptr;
    QListWidget* lstDataSource = nullptr;
    // Text file.
    QLineEdit* txtImpFile = nullptr;
    QPushButton* cmdImpFile = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 8> optDelim{};
    QLineEdit* txtDelim = nullptr;
    // Subscription list.
    QComboBox* cboSubscribe = nullptr;
    QLabel* lblSubscribe = nullptr;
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
    // A single NUL character for no delimiter.
    QString TextDelimiter;
    QString TargetListName;
    QString SourceField;
    QString SourceTable;
    QString FilterClause;
    int TickCount = 0;
    // The folder the file dialog opens in; empty until the first Browse.
    QString LastFolder;
    ImportCounters Counters;

    // Handlers.
    void cmdWiz_Click(int Index);
    void vstImport_Switch(int OldTab, int NewTab, bool& Cancel);
    void optImportType_Click(int Index);
    void optTarget_Click(int Index);
    void lstDataSource_Click();
    void cmdAdv_Click();
    void cmdImpFile_MouseUp();
    void optDelim_Click(int Index);
    void txtDelim_Change();
    void tmrNet_Timer();

    // What the sources share.
    // Asks for the page; the Switch handler may keep the current one.
    void SetPage(int page);
    int CurrentPage() const;
    ImportSource* Source(int type) const;
    // The open target list; nullptr when none is open.
    database::RecordsetTarget* Target() const { return targetSink_.get(); }
    database::Recordset* TargetRecordset() const { return target_.get(); }
    // lblResults(9) emptied and hidden, the four figures "0".
    void ResetCounters();
    // The figures of Counters, or of the given counters (which Counters takes).
    void ShowCounters();
    void ShowCounters(const ImportCounters& counters);
    // The end of every import: the status labels hidden, the target list
    // closed, its properties stored, the tree of Mail Lists rebuilt,
    // SetWizardStage -1, the normal pointer.
    void EndImport();
    // The connection time-out: the sixteenth tick stops tmrNet, runs
    // `beforeMessage` and shows its message; true for that tick.
    bool CountNetTick(const std::function<void()>& beforeMessage = {});
    // A news server that is not known (11001): its message, tmrNet
    // stopped, the three buttons enabled, the normal pointer.
    void ReportUnknownNewsHost();

    database::Databases& dbs() const { return context_.dbs; }
    config::ConfigStore& store() const { return context_.store; }
    Ui& ui() const { return context_.ports.ui; }
    const Clock& clock() const { return context_.ports.clock; }
    MainWindowLink& mainLink() const { return context_.main; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    void connectHandlers();

    void Form_Load();
    void Form_Unload();
    // Checks made when a page is left; false cancels the change.
    bool LeavePage(int OldTab, int NewTab);
    // Preparations made when a page is entered; false cancels the change.
    bool PreparePage(int OldTab, int NewTab);
    bool EnterResults();
    void OpenTarget(const QString& name);
    // Closes the target list, storing its properties and rebuilding the tree
    // when asked.
    void CloseTarget(bool storeProperties);
    // Refuses the change with a beep and a message.
    void Refuse(const QString& text, const QString& title);

    ImportContext context_;
    ImportSources sources_;
    std::unique_ptr<database::Recordset> target_;
    std::unique_ptr<database::RecordsetTarget> targetSink_;
    QString heldName_;            // the list held while the target is open
    bool targetCreated_ = false;  // the target's table was made by the wizard
    QWidget* focusAfterSwitch_ = nullptr;
    bool unloaded_ = false;
};

}  // namespace kestrom::import
