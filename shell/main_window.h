#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "mail/send_host.h"
#include "platform/main_window_link.h"
#include "platform/ports.h"
#include "shell/app_state.h"
#include "shell/available_windows.h"

class QAction;
class QListWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace kestrom::import {
class ImportWizardLauncher;
}
namespace kestrom::filters {
class FiltersPage;
}
namespace kestrom::mail {
class Broadcast;
}

namespace kestrom::shell {

class ListManagerPage;
class MessageDocuments;
class ResourceTree;
class SendPage;

// The main window: menus, toolbar and the three pages, and the commands
// that run between them. Every command is one QAction, named after its menu
// item ("mnuFile(6)"); the toolbar buttons ("CoolBar(1)") run the same
// actions. The resource tree and the message documents are parts of their
// own that it owns.
class frmMain : public QMainWindow, public MainWindowLink, public mail::SendHost {
    Q_OBJECT

public:
    frmMain(AppState& state, Ports ports, AvailableWindows windows);
    ~frmMain() override;

    // The load steps; false after a failure has been reported, when the
    // program ends.
    bool Form_Load();
    // Run before the first-run question shows the Options dialog.
    void SetHideSplash(std::function<void()> hideSplash);

    // The broadcast and the import wizard the commands run. The application
    // owns them; they need this window, so they come after it is made.
    void SetBroadcast(mail::Broadcast* broadcast);
    void SetImportWizard(import::ImportWizardLauncher* launcher);

    // MainWindowLink and SendHost
    QWidget* mainWindow() override { return this; }
    void GetResourceList() override;
    void GetMailListTree(QTreeWidget& tree) override;
    void GetMailListTree(QListWidget& list) override;

    // SendHost
    QStringList recipientLists() override;
    QString subject() override;
    QString body() override;
    QString attachmentList() override;
    void setAttachmentList(const QString& list) override;
    QString messageName() override;
    void setSendBusy(bool busy) override;
    void refreshLists() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void mnuFile_Click(int Index);
    void mnuEdit_Click(int Index);
    void mnuTools_Click(int Index);
    void mnuHelp_Click(int Index);
    void vsTab_Switch(int OldTab, int NewTab);
    void txtSend_Change(int Index);
    void cmdAttach_Click();

private:
    bool placed_ = false;  // on the screen, at the first show
    struct MenuItem;
    struct ToolbarButton;
    static const MenuItem kFileMenu[10];
    static const MenuItem kEditMenu[5];
    static const MenuItem kToolsMenu[6];
    static const MenuItem kHelpMenu[3];
    static const ToolbarButton kToolbar[11];

    void buildMenus();
    void buildToolbar();
    void wirePages();
    bool Form_Unload();
    // While a broadcast or an import runs, whether the user wants to quit.
    bool QuitWhileBusy();
    void SetMessageTabCommands(bool entering, bool leaving);
    void SetToolbarButton(int index, bool enabled);
    void SetSendCommand(bool enabled);
    // "Resume broadcast..." while the journal holds one and none runs.
    void SetResumeCommand();
    // At start, a broadcast that did not end is offered for a resume, once
    // the window has both its databases and the broadcast.
    void QueueResumeOffer();
    void OfferResume();
    // The control List Properties acts for, or nullptr: the command follows.
    void SetListPropertiesTarget(QWidget* control);

    // The menus' commands.
    void NewMailList();
    void NewMessage();
    void SaveMessage();
    void SaveMessageAs();
    void SendMessage();
    void ResumeBroadcast();
    void Exit();
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    void ImportWizard();
    void ExportWizard();
    void ListProperties();
    void Options();
    void HelpTopics();
    void About();

    QWidget* focusedTextControl() const;

    // Menus, by the index of their items (separators included).
    std::array<QAction*, 10> mnuFile{};
    std::array<QAction*, 5> mnuEdit{};
    std::array<QAction*, 6> mnuTools{};
    std::array<QAction*, 3> mnuHelp{};
    // The toolbar. Each button runs its menu item's action, except New
    // Message (0) and Save (2), whose buttons follow rules of their own and
    // so have actions of their own that run the same commands.
    QToolBar* CoolBarFrame = nullptr;
    std::array<QToolButton*, 11> CoolBar{};
    std::array<QAction*, 11> CoolBarAction{};
    QTabWidget* vsTab = nullptr;
    SendPage* sendPage = nullptr;
    filters::FiltersPage* filtersPage = nullptr;
    ListManagerPage* listManagerPage = nullptr;
    QPointer<QWidget> RefocusControl;

    AppState& state_;
    Ports ports_;
    AvailableWindows windows_;
    std::unique_ptr<ResourceTree> resourceTree_;
    std::unique_ptr<MessageDocuments> documents_;
    std::function<void()> hideSplash_;
    int currentTab_ = 0;
    bool loaded_ = false;
    bool sendWanted_ = false;  // what the body and the recipients ask for
    bool sendBusy_ = false;
    bool resumeOffered_ = false;
    QPointer<mail::Broadcast> broadcast_;
    import::ImportWizardLauncher* importWizard_ = nullptr;
};

// The tip text shown for a control of the main window; empty suppresses the
// tip: only the toolbar's parts show theirs.
QString mitTIps_TipDisplay(const QString& controlName, const QString& tipText);

}  // namespace kestrom::shell
