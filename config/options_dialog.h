#pragma once

#include <QDialog>
#include <array>

#include "config/config_store.h"
#include "config/options.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrom {
class HelpViewer;
class MainWindowLink;
class Ui;
}  // namespace kestrom

namespace kestrom::config {

// The help topic of the Servers page; the next pages follow it in order.
inline constexpr int kOptionsHelpContext = 504;
// The most the header and footer boxes take.
inline constexpr int kMessageTextMaxLength = kMessageTextBuffer - 1;

// The Options dialog: servers, identity, header and footer, written by OK,
// and the subscription profiles of the Mail Lists, written by Commit.
class frmOptions : public QDialog {
    Q_OBJECT

public:
    frmOptions(ConfigStore& store, Ui& ui, HelpViewer& help, MainWindowLink& main);

    // Centres the dialog and fills it from the store; false after a failure
    // has been reported, when the dialog must not be shown.
    bool Form_Load();

    QTabWidget* vstOpts = nullptr;
    std::array<QWidget*, 4> vseTabFace{};
    std::array<QGroupBox*, 6> vseFrame{};
    std::array<QLineEdit*, 11> txtOpt{};
    std::array<QCheckBox*, 1> chkOpt{};
    std::array<QLabel*, 5> lblOpts{};
    std::array<QRadioButton*, 2> optRemove{};
    std::array<QPlainTextEdit*, 2> txtHead{};
    QTreeWidget* tvSubscribe = nullptr;
    QPushButton* cmdSubscribe = nullptr;
    std::array<QPushButton*, 3> cmdOpts{};

    // The help topic of the page shown.
    int HelpContextID = kOptionsHelpContext;

    // The Servers, Identity and Messages pages.
    OptionsValues values() const;
    void showValues(const OptionsValues& values);

    void cmdOpts_Click(int Index);
    void cmdSubscribe_Click();
    void tvSubscribe_NodeClick(QTreeWidgetItem* Node);
    void vstOpts_Switch(int OldTab, int NewTab);
    void txtOpt_GotFocus(int Index);

protected:
    // Escape and the window's close button act as Cancel.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildServersPage();
    void buildIdentityPage();
    void buildMessagesPage();
    void buildSubscriptionsPage();
    QLineEdit* textBox(int index, const QString& tag, QGridLayout& grid, int row);

    ConfigStore& store_;
    Ui& ui_;
    HelpViewer& help_;
    MainWindowLink& main_;
    int shownPage_ = 0;
};

// Opens the Options dialog modal from a fresh load of the store; a load that
// fails has shown its box and the dialog is not shown.
void ShowOptionsDialog(ConfigStore& store, Ui& ui, HelpViewer& help, MainWindowLink& main);

}  // namespace kestrom::config
