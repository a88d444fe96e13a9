#pragma once

#include <QVariant>
#include <memory>

#include "import/wizard_launcher.h"
#include "mail/broadcast.h"
#include "net/mail_transport.h"
#include "tests/servers/smtp_server.h"
#include "tests/shell/shell_fixture.h"

namespace kestrom::shell::test {

namespace servers = kestrom::test::servers;

// The main window wired as the application wires it: its broadcast over
// the real mail transport and its import wizard, with a real SMTP server
// shared by the executable's tests.
class CommandsTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { server_ = new servers::SmtpServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override;
    void TearDown() override;

    // Opens the window and hands it the broadcast and the wizard.
    frmMain& openWired(AvailableWindows windows = allWindows());
    // Lets the window close as Exit does, then opens the databases and a
    // fresh window again.
    void reopen();

    void setSmtp(const char* name, const QString& value);
    // A plain connection to that port of 127.0.0.1.
    void usePort(quint16 port);
    // STARTTLS with a login, the server's certificate trusted.
    void useSecureServer();

    // A Mail List with its properties row, as the program makes them.
    void makeList(const QString& name, const QStringList& addresses);
    void addRemoveRequest(const QString& address);
    QStringList removeRequests();
    // The addresses of a list in order, or only those marked sent.
    QStringList addresses(const QString& list, bool sentOnly = false);
    QVariant property(const QString& list, const char* field);
    QString writeFile(const QString& name, const QByteArray& bytes);

    // Double-clicks each list's node, which puts it into the recipients box.
    void addRecipients(const QStringList& lists);
    // Answers events until the broadcast has ended and its window is gone.
    bool waitForBroadcastEnd();
    // The broadcast's progress window while it is there.
    QDialog* progressWindow() const;
    // The boxes shown, as "title|text".
    QStringList boxes() const;

    static servers::SmtpServer* server_;
    // The object names of the modal windows shown, in order.
    QStringList modalsShown_;
    std::unique_ptr<mail::Broadcast> broadcast_;
    std::unique_ptr<import::ImportWizardLauncher> launcher_;
    net::Timeouts timeouts_{std::chrono::milliseconds(5000), std::chrono::milliseconds(3000)};
};

inline servers::SmtpServer* CommandsTest::server_ = nullptr;

}  // namespace kestrom::shell::test
