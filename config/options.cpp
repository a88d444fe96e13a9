/*
 * Moves the program's settings between the store and one OptionsValues, in groups that roughly
 * follow the dialog's pages. Each reader or writer gives back 0 or an error number, and inside a
 * writer RaiseIfFailed turns a helper's number into an exception, so that the steps after a
 * failure are skipped. SaveOptions chains the writers in a fixed order and sets the first-run
 * marker after them. GetAppConfig looks at that marker at start-up and offers to open the options
 * when it is not set.
 */
#include "config/options.h"

#include <QCoreApplication>
#include <QStringList>

#include "config/configuration.h"
#include "config/server_settings.h"
#include "config/soft_bounces.h"
#include "config/store_calls.h"
#include "config/value_names.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"

namespace kestrom::config {

namespace {

QString SmtpText(const ConfigStore& store, const QString& name) {
    return TextOrEmpty(store, kSmtpSection, name, kValueBuffer);
}

// Spreads one server's connection over four fields of the caller. The host in the connection is
// not passed on, because GetServerOptions reads each host through a call of its own. The security
// leaves as a plain number, which the dialog uses as the index in its list.
void ShowConnection(const ConfigStore& store, Server server, int& port, int& security,
                    QString& user, QString& password) {
    const ServerConnection c = GetServerConnection(store, server);
    port = c.port;
    security = static_cast<int>(c.security);
    user = c.user;
    password = c.password;
}

}  // namespace

// Each requireSection stands before the reads of its section, so a missing section stops the work
// there and the fields filled so far stay filled. Without the POP3 section, for example, smtpHost,
// showTestSend and removeOption are already set, while the rest keep what the caller passed in.
int GetServerOptions(const ConfigStore& store, OptionsValues& values) {
    return StatusOfRun([&] {
        store.requireSection(kSmtpSection);
        values.smtpHost = SmtpText(store, kSmtpHost);
        // Ticked exactly when a broadcast would show the test-send dialog.
        values.showTestSend = GetShowTestSend(store) > 0;
        // Failures come back as error numbers, never 1: they select option 0.
        values.removeOption = GetRemoveOption(store) == 1 ? 1 : 0;
        store.requireSection(kPop3Section);
        values.pop3Host = GetPop3Host(store);
        values.pop3User = GetPop3User(store);
        values.pop3Password = GetPop3Pwd(store);
        store.requireSection(kNewsSection);
        values.nntpHost = GetNewsHost(store);
        // ShowConnection needs somewhere to put the login, so these two take it and are dropped.
        // values keeps the user and password that came from GetPop3User and GetPop3Pwd.
        QString pop3User, pop3Password;  // the POP3 login was read above
        ShowConnection(store, Server::Smtp, values.smtpPort, values.smtpSecurity, values.smtpUser,
                       values.smtpPassword);
        ShowConnection(store, Server::Pop3, values.pop3Port, values.pop3Security, pop3User,
                       pop3Password);
        ShowConnection(store, Server::News, values.nntpPort, values.nntpSecurity, values.nntpUser,
                       values.nntpPassword);
        values.removeAddress = GetRemoveRequestsAddress(store);
        values.trustedCertificates = GetTrustedCertificates(store);
        values.sendLimits = GetSendLimits(store);
    });
}

namespace {

// Packs a page's loose fields for PutServerConnection. Only 1 and 2 are cast to Security; every
// other number, such as 3 or the -1 of a list without a selection, becomes None. The host is left
// at its default, so callers have to store it separately. The port is taken as given.
ServerConnection Connection(int port, int security, const QString& user, const QString& password) {
    ServerConnection c;
    c.security = security == 1 || security == 2 ? static_cast<Security>(security) : Security::None;
    c.port = port;
    c.user = user;
    c.password = password;
    return c;
}

}  // namespace

int GetIdentityOptions(const ConfigStore& store, OptionsValues& values) {
    return StatusOfRun([&] {
        store.requireSection(kSmtpSection);
        values.fromName = SmtpText(store, kFromName);
        values.fromAddr = SmtpText(store, kFromAddr);
        values.replyTo = SmtpText(store, kReplyTo);
        values.organization = SmtpText(store, kOrganization);
    });
}

int GetHeaderOptions(const ConfigStore& store, OptionsValues& values) {
    return StatusOfRun([&] {
        store.requireSection(kSmtpSection);
        values.header = GetMsgHeader(store);
        values.footer = GetMsgFooter(store);
    });
}

// No section is required here and no status is collected: the result is 0 whatever was read. It is
// an int so that callers can check this reader in the same way as the others.
int GetDeliveryOptions(const ConfigStore& store, OptionsValues& values) {
    values.bounceAddress = GetBounceAddress(store);
    const ServerConnection bounce = GetServerConnection(store, Server::Bounce);
    values.bounceHost = bounce.host;
    values.bouncePort = bounce.port;
    values.bounceSecurity = static_cast<int>(bounce.security);
    values.bounceUser = bounce.user;
    values.bouncePassword = bounce.password;
    const SoftBounceRule soft = GetSoftBounceRule(store);
    values.softBounces = soft.bounces;
    values.softBounceDays = soft.days;
    const DkimValues dkim = GetDkimValues(store);
    values.dkimDomain = dkim.domain;
    values.dkimSelector = dkim.selector;
    values.dkimKeyFile = dkim.keyFile;
    return 0;
}

// Also stores the identity fields, which share the section of the outgoing server.
// GetIdentityOptions reads them back, and there is no separate writer for that page.
int PutSmtpOptions(ConfigStore& store, const OptionsValues& values) {
    return StatusOfRun([&] {
        store.writeValue(kSmtpSection, kSmtpHost, values.smtpHost);
        // The value starts with a space, which has to survive, hence the untrimmed write.
        store.writeUntrimmed(kSmtpSection, kShowTestSend,
                             values.showTestSend ? QStringLiteral(" 1") : QStringLiteral(" 0"));
        // Every number but 0 is stored as "1", while GetServerOptions turns everything but 1 into
        // 0. Only 0 and 1 therefore come back as they went in.
        store.writeValue(kSmtpSection, kRemoveOption,
                         values.removeOption == 0 ? QStringLiteral("0") : QStringLiteral("1"));
        store.writeValue(kSmtpSection, kFromName, values.fromName);
        store.writeValue(kSmtpSection, kFromAddr, values.fromAddr);
        store.writeValue(kSmtpSection, kReplyTo, values.replyTo);
        store.writeValue(kSmtpSection, kOrganization, values.organization);
        // Without RaiseIfFailed the returned number would be lost and the send limits would be
        // written after a failed connection.
        RaiseIfFailed(PutServerConnection(store, Server::Smtp,
                                          Connection(values.smtpPort, values.smtpSecurity,
                                                     values.smtpUser, values.smtpPassword)));
        RaiseIfFailed(PutSendLimits(store, values.sendLimits));
    });
}

// The login is written under the section's own keys and passed again within the connection, both
// times from the same two fields, so the copies agree. Reading takes the one under the section's
// keys.
int PutPop3Options(ConfigStore& store, const OptionsValues& values) {
    return StatusOfRun([&] {
        store.writeValue(kPop3Section, kPop3Host, values.pop3Host);
        store.writeValue(kPop3Section, kPop3User, values.pop3User);
        store.writePassword(kPop3Section, kPop3Passwd, values.pop3Password);
        RaiseIfFailed(PutServerConnection(store, Server::Pop3,
                                          Connection(values.pop3Port, values.pop3Security,
                                                     values.pop3User, values.pop3Password)));
        RaiseIfFailed(PutRemoveRequestsAddress(store, values.removeAddress));
    });
}

int PutHeaderOptions(ConfigStore& store, const OptionsValues& values) {
    return StatusOfRun([&] {
        store.writeValue(kSmtpSection, kMsgHeader, values.header);
        store.writeValue(kSmtpSection, kMsgFooter, values.footer);
    });
}

int PutDeliveryOptions(ConfigStore& store, const OptionsValues& values) {
    return StatusOfRun([&] {
        RaiseIfFailed(PutBounceAddress(store, values.bounceAddress));
        // The host needs this call of its own because Connection() does not carry it.
        RaiseIfFailed(PutBounceHost(store, values.bounceHost));
        RaiseIfFailed(PutServerConnection(store, Server::Bounce,
                                          Connection(values.bouncePort, values.bounceSecurity,
                                                     values.bounceUser, values.bouncePassword)));
        RaiseIfFailed(PutSoftBounceRule(store, {values.softBounces, values.softBounceDays}));
        RaiseIfFailed(
            PutDkimValues(store, {values.dkimDomain, values.dkimSelector, values.dkimKeyFile}));
    });
}

// A status of 0 is false, so each test lets success through and returns the first error number. If
// PutHeaderOptions fails, for example, the servers are already stored but the marker is not
// touched, and a program never set up before will ask again at its next start. The news settings
// are written here directly, as no page writer covers them.
int SaveOptions(ConfigStore& store, Ui& ui, const OptionsValues& values) {
    if (const int status = PutSmtpOptions(store, values)) return status;
    if (const int status = PutPop3Options(store, values)) return status;
    if (const int status = PutNewsHost(store, values.nntpHost)) return status;
    if (const int status = PutServerConnection(
            store, Server::News,
            Connection(values.nntpPort, values.nntpSecurity, values.nntpUser, values.nntpPassword)))
        return status;
    if (const int status = PutHeaderOptions(store, values)) return status;
    if (const int status = PutDeliveryOptions(store, values)) return status;
    PutAppConfig(store, ui);
    // Beside the first-run marker: a store without the program's section
    // still has its marker reported missing above.
    return PutTrustedCertificates(store, values.trustedCertificates);
}

void GetAppConfig(ConfigStore& store, Ui& ui, const std::function<void()>& showOptions) {
    try {
        // There are three outcomes: -1 means set up already and ends quietly, 0 goes on to the
        // question, and any other number is raised and reported below. Answering No stores nothing
        // here, so the question returns at the next start.
        const int initialized = IsConfigInitialized(store);
        if (initialized == -1) return;
        RaiseIfFailed(initialized);
        // A carriage return after each line feed shows as an empty line in Qt's
        // message boxes, so the lines end in line feeds alone.
        const QString question = QCoreApplication::translate(
            "kestrom::config::Messages",
            "In order to use Kestrom, you will need to provide certain information,\n"
            "such as Internet Mail and News server names. Do you wish to set these\n"
            "options now?");
        const Answer answer = ui.messageBox(question, QStringLiteral("Kestrom"), Icon::Question,
                                            Buttons::YesNo, Answer::Yes);
        // This runs inside the try block, so a KestromError that leaves showOptions is reported
        // here too.
        if (answer == Answer::Yes) showOptions();
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("GetAppConfig()"));
    }
}

}  // namespace kestrom::config
