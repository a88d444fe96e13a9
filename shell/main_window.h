#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>

#include "platform/main_window_link.h"
#include "platform/ports.h"
#include "shell/app_state.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrom::shell {

class ToolbarButton;

// Windows of later work that a command opens; a command whose window is not
// there stays disabled.
struct AvailableWindows {
    bool send = false;
    bool newMailList = false;
    bool listProperties = false;
    bool importWizard = false;
    bool exportWizard = false;
    bool attachments = false;
    bool importRemoves = false;
    bool processRemoves = false;
    std::function<void()> showOptions;  // the Options dialog
};

// The main window: toolbar, menus, the Send, Filters and List Manager pages,
// the resource tree and the message being edited.
class frmMain : public QMainWindow, public MainWindowLink {
    Q_OBJECT

public:
    frmMain(AppState& state, Ports ports, AvailableWindows windows);
    ~frmMain() override;

    // The load steps; false after a failure has been reported, when the
    // program ends.
    bool Form_Load();
    // Called before the first-run question shows the Options dialog.
    std::function<void()> hideSplash;

    // MainWindowLink
    QWidget* mainWindow() override { return this; }
    void GetResourceList() override;
    void GetMailListTree(QTreeWidget& tree) override;
    void GetMailListTree(QListWidget& list) override;

    // Menus, by the index of their items (separators included).
    std::array<QAction*, 9> mnuFile{};
    std::array<QAction*, 5> mnuEdit{};
    std::array<QAction*, 6> mnuTools{};
    std::array<QAction*, 3> mnuHelp{};

    // Toolbar.
    QFrame* CoolBarFrame = nullptr;
    std::array<ToolbarButton*, 11> CoolBar{};
    std::array<QLabel*, 11> CoolBarImageDis{};
    std::array<QLabel*, 11> CoolBarImageBW{};
    std::array<QLabel*, 11> CoolBarImageColor{};

    QTabWidget* vsTab = nullptr;
    std::array<QWidget*, 3> vsTabFace{};

    // Send page.
    QListWidget* lstMail = nullptr;
    QLineEdit* txtSubject = nullptr;      // txtSend(0)
    QPlainTextEdit* txtBody = nullptr;    // txtSend(1)
    QLineEdit* txtAttachments = nullptr;  // txtSend(2)
    std::array<QWidget*, 3> txtSend{};
    QPushButton* cmdAttach = nullptr;
    QTreeWidget* tvResList = nullptr;
    QTimer* tmrNet = nullptr;

    // Filters page.
    std::array<QLabel*, 1> vseFltLbl{};
    std::array<QListWidget*, 2> lstFilter{};

    // List Manager page.
    std::array<QGroupBox*, 3> vseAdminFrame{};
    QLineEdit* txtAdTool = nullptr;
    std::array<QRadioButton*, 2> optAdTool{};
    std::array<QPushButton*, 2> cmdAdTool{};
    QListWidget* lstAdmin = nullptr;
    std::array<QPushButton*, 3> cmdList{};
    std::array<QGroupBox*, 1> vseInstructFrame{};
    std::array<QLabel*, 2> vseInstruct{};
    QGroupBox* vseDbTool = nullptr;
    std::array<QPushButton*, 4> cmdData{};

    // Window state.
    bool MessageChanged = false;
    bool IgnoreTextChange = false;
    bool SuppressUndoEnable = false;
    QPointer<QWidget> RefocusControl;
    QTreeWidgetItem* DragNode = nullptr;

    // Command state.
    void SetToolbarButton(int index, bool enabled);
    bool IsToolbarButtonEnabled(int index) const;
    bool IsSendEnabled() const;

    // Handlers, named after the events they answer.
    void mnuFile_Click(int Index);
    void mnuEdit_Click(int Index);
    void mnuTools_Click(int Index);
    void mnuHelp_Click(int Index);
    void DoToolbarCommand(int Index);
    void HighlightToolbarButton(int Index);
    void ClearToolbarHighlight();
    void CoolBar_MouseDown(int Index);
    void CoolBar_MouseUp(int Index);
    void vsTab_Switch(int OldTab, int NewTab);
    void SetMessageTabCommands(bool entering, bool leaving);
    void txtSend_Change(int Index);
    // The tip text shown for a control; empty suppresses the tip.
    QString mitTIps_TipDisplay(const QString& controlName, const QString& tipText) const;
    void cmdData_Click(int Index);

    // Resource tree and recipients box.
    void tvResList_NodeClick(QTreeWidgetItem* Node);
    void tvResList_DblClick(QTreeWidgetItem* Node);
    void tvResList_KeyUp(int KeyCode);
    void tvResList_LostFocus();
    void lstMail_DragDrop(QTreeWidgetItem* Source);
    void txtSend_DragDrop(int Index, QTreeWidgetItem* Source);
    void lstMail_KeyUp(int KeyCode);
    void lstMail_DblClick();
    void RefreshFilterLists();
    void GetMesgTree(QTreeWidget& tree);

    // Mail Lists on the List Manager page.
    void lstAdmin_Click();
    void lstAdmin_LostFocus();
    void cmdList_Click(int Index);
    void RenameMailList(const QString& name);
    int DeleteMailList(const QString& name);
    void cmdAdTool_Click(int Index);

    // Message documents.
    void SetNewMessage();
    int SaveMessage(const QString& name);
    Answer AskSaveChanges();
    void LoadMessage(QTreeWidgetItem* Node);
    void SetCaption();

    // Whether the node is a child of the given root ("listRoot", "msgRoot").
    static bool IsChildOf(const QTreeWidgetItem* node, const QString& rootKey);
    static QString NodeKey(const QTreeWidgetItem* node);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildSendPage();
    void buildFiltersPage();
    void buildListManagerPage();
    void SetAdminInstructions();
    bool Form_Unload();
    void SetSendCommand(bool enabled);
    void SetListPropertiesCommand(bool enabled);
    void runFileCommand(int Index);
    void startTreeDrag();
    // Mouse, key and focus events of the tree and the recipients box.
    bool handleListEvents(QObject* watched, QEvent* event);
    QWidget* focusedTextControl() const;

    AppState& state_;
    Ports ports_;
    AvailableWindows windows_;
    int currentTab_ = 0;
    int highlighted_ = -1;
    bool loaded_ = false;
    QPoint pressPosition_;
    bool sendWanted_ = false;
    bool propertiesWanted_ = false;
};

}  // namespace kestrom::shell
