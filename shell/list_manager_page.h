#pragma once

#include <QWidget>
#include <array>
#include <functional>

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
    ListManagerPage(AppState& state, Ports ports, MainWindowLink& main,
                    const AvailableWindows& windows, QWidget* parent);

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

    void SetAdminInstructions();

    // True while a broadcast runs: the Database Tool then waits.
    std::function<bool()> isSending;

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

private:
    void RenameMailList(const QString& name);
    int DeleteMailList(const QString& name);
    QString selectedList() const;
    // A list held open by an import is neither renamed nor deleted, and
    // the Database Tool does not close the files under an import or a
    // broadcast; true after saying so.
    bool RefusedWhileHeld(const QString& name, const QString& title);
    bool DatabaseToolRefused();

    AppState& state_;
    Ports ports_;
    MainWindowLink& main_;
};

}  // namespace kestrom::shell
