#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "database/address_tool.h"
#include "platform/ports.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kestrom {
class MainWindowLink;
}

namespace kestrom::shell {

struct AppState;
struct AvailableWindows;

// The List Manager page: the Address Tool, the Mail Lists with New, Rename
// and Delete, the instructions and the Database Tool.
class ListManagerPage : public QWidget {
    Q_OBJECT

public:
    // isSending tells whether a broadcast runs.
    ListManagerPage(AppState& state, Ports ports, MainWindowLink& main,
                    const AvailableWindows& windows, std::function<bool()> isSending,
                    QWidget* parent);

    void SetAdminInstructions();
    // lstAdmin shows the Mail Lists afresh.
    void RefreshMailLists();
    // Ends the Address Tool's run at once, as the window closes.
    void CancelRuns();

Q_SIGNALS:
    // The list control the List Properties command acts for, or nullptr
    // when no Mail List is selected any more.
    void listPropertiesTarget(QWidget* control);
    // New asks for the File menu's New Mail List.
    void newMailListRequested();
    void mailListRenamed(const QString& oldName, const QString& newName);
    void mailListDeleted(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void lstAdmin_Click();
    void lstAdmin_LostFocus();
    void cmdList_Click(int Index);
    void cmdAdTool_Click(int Index);
    void cmdData_Click(int Index);
    // The refused addresses, to delete from the lists, store as remove
    // requests or clear.
    void cmdRefusedAddresses_Click();

private:
    // The commands of cmdList.
    void NewList();
    void RenameSelectedList();
    void DeleteSelectedList();
    // The commands of cmdData.
    void CompactDatabase();
    void RepairDatabase();
    void ImportRemoveRequests();
    void ImportBounces();
    void ProcessRemoveRequests();

    void RenameMailList(const QString& name);
    int DeleteMailList(const QString& name);
    QString selectedList() const;
    // The selected Mail List into name; false after saying that none is.
    bool TakeSelectedList(QString& name);
    // A list held open by an import or read by a broadcast is neither
    // renamed nor deleted; true after saying so.
    bool RefusedWhileHeld(const QString& name, const QString& title);
    // The Database Tool does not close the files, nor remove processing
    // delete from the lists, under an import or a broadcast; true after
    // saying so.
    bool RefusedWhileBusy(const QString& title);
    void RunDatabaseTool(int operation);
    void AddressToolFinished(int result, const QString& description);
    void ReportAddressTool(int result, const QString& description);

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
    QPushButton* cmdRefusedAddresses = nullptr;
    QPushButton* cmdImportBounces = nullptr;

    AppState& state_;
    Ports ports_;
    MainWindowLink& main_;
    std::function<bool()> isSending_;
    database::AddressToolRun addressTool_;
    // What the Address Tool's messages name, and the focus to give back.
    QString addressTyped_;
    QString addressList_;
    QPointer<QWidget> focusBeforeRun_;
    // Whether cmdList's command leaves the first list selected.
    bool selectFirst_ = false;
};

}  // namespace kestrom::shell
