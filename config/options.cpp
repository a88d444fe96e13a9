#include "config/options.h"

#include <QStringList>

#include "config/configuration.h"
#include "config/store_calls.h"
#include "config/value_names.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"

namespace kestrom::config {

namespace {

QString SmtpText(const ConfigStore& store, const QString& name) {
    return TextOrEmpty(store, kSmtpSection, name, kValueBuffer);
}

}  // namespace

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
    });
}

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

int PutSmtpOptions(ConfigStore& store, const OptionsValues& values) {
    return StatusOfRun([&] {
        store.writeValue(kSmtpSection, kSmtpHost, values.smtpHost);
        store.writeUntrimmed(kSmtpSection, kShowTestSend,
                             values.showTestSend ? QStringLiteral(" 1") : QStringLiteral(" 0"));
        store.writeValue(kSmtpSection, kRemoveOption,
                         values.removeOption == 0 ? QStringLiteral("0") : QStringLiteral("1"));
        store.writeValue(kSmtpSection, kFromName, values.fromName);
        store.writeValue(kSmtpSection, kFromAddr, values.fromAddr);
        store.writeValue(kSmtpSection, kReplyTo, values.replyTo);
        store.writeValue(kSmtpSection, kOrganization, values.organization);
    });
}

int PutPop3Options(ConfigStore& store, const OptionsValues& values) {
    return StatusOfRun([&] {
        store.writeValue(kPop3Section, kPop3Host, values.pop3Host);
        store.writeValue(kPop3Section, kPop3User, values.pop3User);
        store.writePassword(kPop3Section, kPop3Passwd, values.pop3Password);
    });
}

int PutHeaderOptions(ConfigStore& store, const OptionsValues& values) {
    return StatusOfRun([&] {
        store.writeValue(kSmtpSection, kMsgHeader, values.header);
        store.writeValue(kSmtpSection, kMsgFooter, values.footer);
    });
}

int SaveOptions(ConfigStore& store, Ui& ui, const OptionsValues& values) {
    if (const int status = PutSmtpOptions(store, values)) return status;
    if (const int status = PutPop3Options(store, values)) return status;
    if (const int status = PutNewsHost(store, values.nntpHost)) return status;
    if (const int status = PutHeaderOptions(store, values)) return status;
    PutAppConfig(store, ui);
    return 0;
}

void GetAppConfig(ConfigStore& store, Ui& ui, const std::function<void()>& showOptions) {
    try {
        const int initialized = IsConfigInitialized(store);
        if (initialized == -1) return;
        RaiseIfFailed(initialized);
        // A carriage return after each line feed shows as an empty line in Qt's
        // message boxes, so the lines are joined by line feeds alone.
        const QStringList lines = {
            QStringLiteral(
                "In order to use Kestrom, you will need to provide certain information,"),
            QStringLiteral("such as Internet Mail and News server names. Do you wish to set these"),
            QStringLiteral("options now?"),
        };
        const Answer answer = ui.messageBox(lines.join(u'\n'), QStringLiteral("Kestrom"),
                                            Icon::Question, Buttons::YesNo, Answer::Yes);
        if (answer == Answer::Yes) showOptions();
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("GetAppConfig()"));
    }
}

}  // namespace kestrom::config
