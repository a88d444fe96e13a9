#pragma once

#include <QDialog>
#include <QStringView>
#include <array>
#include <functional>

#include "config/config_store.h"
#include "config/options.h"
#include "config/server_settings.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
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

// Whether a text is a mailbox a server takes, handed in by whoever opens the
// dialog (config sits below the address rules).
using AddressCheck = std::function<bool(QStringView)>;
// The record that publishes the DKIM key the values name; throws a
// KestromError that says what is wrong with them. Handed in by the opener
// too (config sits below the signing).
using DkimCheck = std::function<DkimRecord(const DkimValues&)>;

// The Options dialog: servers, identity, header and footer, bounces and DKIM
// signing, written by OK, and the subscription profiles of the Mail Lists,
// written by Commit.
// Its controls carry their design names as object names.
class frmOptions : public QDialog {
    Q_OBJECT

public:
    frmOptions(ConfigStore& store, Ui& ui, HelpViewer& help, MainWindowLink& main,
               AddressCheck isAddress, DkimCheck checkDkim);

    // Centres the dialog and fills it from the store; false after a failure
    // has been reported, when the dialog must not be shown.
    bool Form_Load();

protected:
    // Escape and the window's close button act as Cancel.
    void reject() override;

private:
    // One server row: the indexes of its host and port boxes in txtOpt and
    // of its security choice in cboSecurity.
    struct ServerRow {
        Server server;
        int host;
        int port;
        int security;
        int password;
        const char* name;  // as the warning names it
    };
    // The Servers page's three, then the bounce mailbox of the Delivery page.
    static const std::array<ServerRow, 4> kServerRows;
    // The buttons of cmdOpts by index, each with its command.
    struct OptsButton {
        const char* caption;
        void (frmOptions::*command)();
    };
    static const std::array<OptsButton, 3> kOptsButtons;

    void buildServersPage();
    void buildIdentityPage();
    void buildMessagesPage();
    void buildSubscriptionsPage();
    void buildDeliveryPage();
    QLineEdit* textBox(int index, const QString& tag, QGridLayout& grid, int row, int column = 0,
                       int span = 1);
    // A labelled box after others on one line of the grid.
    QLineEdit* besideBox(int index, const QString& tag, QHBoxLayout& row, QWidget* parent);
    // Two labelled boxes on one row of the grid.
    void pairRow(int first, const QString& firstTag, int second, const QString& secondTag,
                 QGridLayout& grid, int row);
    void loginRow(int user, const QString& userTag, int password, const QString& passwordTag,
                  QGridLayout& grid, int row);
    // Host, port and security of one server on one row.
    void serverRow(const ServerRow& server, const QString& tag, QGridLayout& grid, int row);
    int portOf(const ServerRow& server) const;
    // The outgoing server's limits on one row.
    void limitsRow(QGridLayout& grid, int row);

    // The Servers, Identity, Messages and Delivery pages.
    OptionsValues values() const;
    void showValues(const OptionsValues& values);

    // OK refuses an address box whose text is no mailbox: false after saying
    // so, with that box in front.
    bool addressesAcceptable();
    void cmdOpts_Click(int Index);
    void saveAndClose();
    void closeUnsaved();
    void showHelp();
    void cmdSubscribe_Click();
    // Chooses the trusted certificates file.
    void cmdBrowse_Click();
    // Chooses the DKIM private key file.
    void cmdKeyBrowse_Click();
    // A file for the box, chosen from the folder of the file it names.
    void browseFor(QLineEdit& box, const QString& title, const QString& filter);
    // Shows the DNS record of the DKIM key, or why there is none.
    void cmdDkimCheck_Click();
    void tvSubscribe_NodeClick(QTreeWidgetItem* Node);
    void vstOpts_Switch(int OldTab, int NewTab);
    // A security choice that changes while the port box shows the standard
    // port of the old one moves the box to the new one's.
    void cboSecurity_Click(int Index);
    // Warns while a password is set for a server whose security is None.
    void showPlainPasswordWarning();
    bool sendsPasswordPlain(const ServerRow& server) const;

    QTabWidget* vstOpts = nullptr;
    std::array<QWidget*, 5> vseTabFace{};
    std::array<QGroupBox*, 8> vseFrame{};
    // 0 to 10 as the dialog always had them; then the SMTP port, user and password
    // (11 to 13), the POP3 port (14), the remove requests address (15), the
    // news port, user and password (16 to 18), the trusted certificates
    // file (19); the bounce address (20), the bounce mailbox's host, port,
    // user and password (21 to 24), the DKIM signing domain, selector and
    // key file (25 to 27); the outgoing server's recipients a minute, an
    // hour, a day and per transaction (28 to 31).
    std::array<QLineEdit*, 32> txtOpt{};
    // Security of the SMTP, POP3 and news servers and of the bounce mailbox:
    // None, STARTTLS, SSL/TLS.
    std::array<QComboBox*, 4> cboSecurity{};
    std::array<QCheckBox*, 1> chkOpt{};
    std::array<QLabel*, 7> lblOpts{};
    std::array<QRadioButton*, 2> optRemove{};
    std::array<QPlainTextEdit*, 2> txtHead{};
    QTreeWidget* tvSubscribe = nullptr;
    QPushButton* cmdSubscribe = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QLabel* lblPlainPassword = nullptr;
    QLabel* lblBouncePassword = nullptr;
    QSpinBox* spnSoftBounces = nullptr;
    QSpinBox* spnSoftBounceDays = nullptr;
    QPushButton* cmdKeyBrowse = nullptr;
    QPushButton* cmdDkimCheck = nullptr;
    QPlainTextEdit* txtDkimRecord = nullptr;
    std::array<QPushButton*, 3> cmdOpts{};

    // The help topic of the page shown.
    int HelpContextID = kOptionsHelpContext;

    ConfigStore& store_;
    Ui& ui_;
    HelpViewer& help_;
    MainWindowLink& main_;
    AddressCheck isAddress_;
    DkimCheck checkDkim_;
    int shownPage_ = 0;
    std::array<int, 4> shownSecurity_{};
};

// Opens the Options dialog modal from a fresh load of the store; a load that
// fails has shown its box and the dialog is not shown.
void ShowOptionsDialog(ConfigStore& store, Ui& ui, HelpViewer& help, MainWindowLink& main,
                       const AddressCheck& isAddress, const DkimCheck& checkDkim);

}  // namespace kestrom::config
