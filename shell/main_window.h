#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>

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
class QTreeWidgetItem;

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
class SendPage;

// The main window: menus, toolbar and the three pages, and the commands
// that run between them. Every command is one QAction, named after its menu
// item ("mnuFile(6)"); the toolbar buttons ("CoolBar(1)") run the same
// actions.
class frmMain : public QMainWindow, public MainWindowLink, public mail::SendHost {
    Q_OBJECT

public:
    frmMain(AppState& state, Ports ports, AvailableWindows windows);
    ~frmMain() override;

    // The load steps; false after a failure has been reported, when the
    // program ends.
    bool Form_Load();
    // Called before the first-run question shows the Options dialog.
    std::function<void()> hideSplash;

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

    // Menus, by the index of their items (separators included).
    std::array<QAction*, 9> mnuFile{};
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

    // Window state.
    bool MessageChanged = false;
    bool IgnoreTextChange = false;
    bool SuppressUndoEnable = false;
    QPointer<QWidget> RefocusControl;

protected:
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    void mnuFile_Click(int Index);
    void mnuEdit_Click(int Index);
    void mnuTools_Click(int Index);
    void mnuHelp_Click(int Index);
    void vsTab_Switch(int OldTab, int NewTab);
    void txtSend_Change(int Index);
    void cmdAttach_Click();

    // Resource tree and recipients box.
    void tvResList_NodeClick(QTreeWidgetItem* Node);
    void tvResList_DblClick(QTreeWidgetItem* Node);
    void tvResList_KeyUp(int KeyCode);
    void tvResList_LostFocus();
    void lstMail_DragDrop(QTreeWidgetItem* Source);
    void txtSend_DragDrop(int Index, QTreeWidgetItem* Source);
    void lstMail_KeyUp(int KeyCode);
    void lstMail_DblClick();
    // A Mail List renamed or deleted elsewhere follows in the recipients box.
    void MailListRenamed(const QString& oldName, const QString& newName);
    void MailListDeleted(const QString& name);

private:
    void buildMenus();
    void buildToolbar();
    void wirePages();
    bool Form_Unload();
    void SetMessageTabCommands(bool entering, bool leaving);
    void SetToolbarButton(int index, bool enabled);
    void SetSendCommand(bool enabled);
    // The control List Properties acts for, or nullptr: the command follows.
    void SetListPropertiesTarget(QWidget* control);
    void RefreshFilterLists();
    void GetMesgTree(QTreeWidget& tree);

    // Message documents.
    void SetNewMessage();
    // 0 or an error number; cancelled tells whether the user cancelled the
    // name dialog, when nothing was stored.
    int SaveMessage(const QString& name, bool& cancelled);
    Answer AskSaveChanges();
    void LoadMessage(QTreeWidgetItem* Node);
    void SetCaption();

    QWidget* focusedTextControl() const;

    AppState& state_;
    Ports ports_;
    AvailableWindows windows_;
    int currentTab_ = 0;
    bool loaded_ = false;
    bool sendWanted_ = false;  // what the body and the recipients ask for
    bool sendBusy_ = false;
    QPointer<mail::Broadcast> broadcast_;
    import::ImportWizardLauncher* importWizard_ = nullptr;
};

// The tip text shown for a control of the main window; empty suppresses the
// tip: only the toolbar's parts show theirs.
QString mitTIps_TipDisplay(const QString& controlName, const QString& tipText);

}  // namespace kestrom::shell
