/*
 * Gives tests a main window with a working broadcast and import wizard, its settings pointing at
 * the SMTP server the tests share. SetUp() writes those settings, then openWired() opens the
 * window and hands it the two helpers, which the fixture keeps owning. Because the helpers are
 * built with the window, TearDown() and reopen() destroy them first. The other methods prepare
 * lists and requests in the databases, read them back, or drive and watch a broadcast.
 */
#include "tests/shell/commands_fixture.h"

#include <QDialog>
#include <QFile>

#include "config/server_settings.h"
#include "database/mail_lists.h"
#include "net/mail_client.h"
#include "shell/tree_nodes.h"
#include "tests/support/event_loop.h"
#include "tests/support/mail_lists.h"

namespace kestrom::shell::test {

void CommandsTest::SetUp() {
    MainWindowTest::SetUp();
    ASSERT_TRUE(server_->isRunning()) << server_->output().toStdString();
    // The server outlives each test, so records of the previous one would otherwise be counted
    // here.
    server_->clear();
    setSmtp("SmtpHost", QStringLiteral("127.0.0.1"));
    setSmtp("FromName", QStringLiteral("Ann Example"));
    setSmtp("FromAddr", QStringLiteral("ann@example.org"));
    setSmtp("ShowTestSend", QStringLiteral(" 0"));
    usePort(server_->plainPort());
    // The name is noted when the event arrives, since the dialog may be gone by the time a test
    // looks. The cast relies on the window of a Modal event being a QDialog.
    fakes_.ui.onEvent = [this](const kestrom::test::UiEvent& e) {
        if (e.kind == kestrom::test::UiEvent::Kind::Modal) {
            modalsShown_ << static_cast<const QDialog*>(e.window)->objectName();
        }
    };
}

void CommandsTest::TearDown() {
    launcher_.reset();
    broadcast_.reset();
    MainWindowTest::TearDown();
    // Objects given to deleteLater() wait for an event loop, and none runs here, so their deletion
    // is forced before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

frmMain& CommandsTest::openWired(AvailableWindows windows) {
    frmMain& w = open(std::move(windows));
    broadcast_ = std::make_unique<mail::Broadcast>(
        mail::MailContext{state_->dbs, state_->store, fakes_.ports(), w, [this] {
                              // Each call makes a new client and reads timeouts_ then, so a test
                              // can still change the timeouts after the window is open.
                              auto client = std::make_unique<net::MailClient>();
                              client->setTimeouts(timeouts_);
                              return std::unique_ptr<net::MailTransport>(std::move(client));
                          }});
    // The window gets a plain pointer; broadcast_ must stay alive as long as the window may use
    // it.
    w.SetBroadcast(broadcast_.get());
    launcher_ = std::make_unique<import::ImportWizardLauncher>(
        import::ImportContext{state_->dbs, state_->store, fakes_.ports(), w});
    w.SetImportWizard(launcher_.get());
    return w;
}

// The order matters: helpers, then the window, then its deferred deletions, and only then the
// databases, so that nothing still holds them when they close. The new window gets the default set
// of windows, not one a test passed to openWired() earlier. Settings and the server's records are
// left as they were.
void CommandsTest::reopen() {
    launcher_.reset();
    broadcast_.reset();
    main_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    database::CloseDatabases(state_->dbs);
    ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
    fakes_.ui.clear();
    modalsShown_.clear();
    openWired();
}

void CommandsTest::setSmtp(const char* name, const QString& value) {
    state_->store.writeValue(QStringLiteral("SMTP"), QString::fromLatin1(name), value);
}

// The empty list withdraws a certificate that useSecureServer() trusted. SmtpHost is not touched,
// so it stays "localhost" after that call. A failed ASSERT leaves only this function, and the
// calling test goes on.
void CommandsTest::usePort(quint16 port) {
    config::ServerConnection c;
    c.port = port;
    ASSERT_EQ(config::PutServerConnection(state_->store, config::Server::Smtp, c), 0);
    ASSERT_EQ(config::PutTrustedCertificates(state_->store, {}), 0);
}

void CommandsTest::useSecureServer() {
    config::ServerConnection c;
    c.port = server_->startTlsPort();
    c.security = config::Security::StartTls;
    c.user = servers::SmtpServer::kUser;
    c.password = servers::SmtpServer::kPassword;
    ASSERT_EQ(config::PutServerConnection(state_->store, config::Server::Smtp, c), 0);
    ASSERT_EQ(config::PutTrustedCertificates(state_->store, server_->certificate()), 0);
    // The certificate names localhost.
    setSmtp("SmtpHost", QStringLiteral("localhost"));
}

void CommandsTest::makeList(const QString& name, const QStringList& list) {
    kestrom::test::MakeMailList(*state_->dbs.ListDb, name, list);
    database::SetProperties(state_->dbs, fakes_.ui, fakes_.clock, name);
}

void CommandsTest::addRemoveRequest(const QString& address) {
    state_->dbs.MainDb->execute(
        QStringLiteral("INSERT INTO Remove (Removes, DateEntered) VALUES (?1, '1/2/26')"),
        {address});
}

QStringList CommandsTest::removeRequests() {
    QStringList out;
    auto rs =
        state_->dbs.MainDb->openQuery(QStringLiteral("SELECT Removes FROM Remove ORDER BY rowid"),
                                      database::RecordsetType::Snapshot);
    for (; !rs->isEOF(); rs->moveNext()) out << rs->field(QStringLiteral("Removes")).toString();
    return out;
}

QStringList CommandsTest::addresses(const QString& list, bool sentOnly) {
    QStringList out;
    // A table name can't be a bound parameter, so it is quoted into the statement.
    auto rs = state_->dbs.ListDb->openQuery(
        QStringLiteral("SELECT email_address, email_sent FROM ") + database::QuoteIdentifier(list) +
            QStringLiteral(" ORDER BY email_id"),
        database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
    for (; !rs->isEOF(); rs->moveNext()) {
        // Sent rows hold -1; with sentOnly any other value, null included, is passed over.
        if (sentOnly && rs->field(QStringLiteral("email_sent")).toInt() != -1) continue;
        out << rs->field(QStringLiteral("email_address")).toString();
    }
    return out;
}

// The field name goes into the SQL as it stands and must be a column of ListProperties; only the
// list's name is bound.
QVariant CommandsTest::property(const QString& list, const char* field) {
    return state_->dbs.MainDb->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(field) +
                                          QStringLiteral(" FROM ListProperties WHERE lp_name = ?1"),
                                      {list});
}

// An existing file of that name is replaced. The file is closed on return, so the path can be read
// at once; it is returned even if opening failed.
QString CommandsTest::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    return path;
}

void CommandsTest::addRecipients(const QStringList& lists) {
    for (const QString& list : lists) doubleClickNode(node(kListRoot, list));
}

// Needs openWired() first, as broadcast_ is used unchecked. Gives false if 30 seconds pass before
// both conditions hold.
bool CommandsTest::waitForBroadcastEnd() {
    return kestrom::test::WaitUntil(
        [this] { return !broadcast_->IsBusy() && progressWindow() == nullptr; }, 30000);
}

QDialog* CommandsTest::progressWindow() const {
    // A window that is let go is hidden at once and deleted later.
    QDialog* window = main_ ? main_->findChild<QDialog*>(QStringLiteral("frmSend")) : nullptr;
    return window != nullptr && window->isVisible() ? window : nullptr;
}

// Boxes add up until fakes_.ui.clear(), so a test clears them before the action it checks.
QStringList CommandsTest::boxes() const {
    QStringList out;
    for (const auto& b : fakes_.ui.boxes()) out << b.title + u'|' + b.text;
    return out;
}

}  // namespace kestrom::shell::test
