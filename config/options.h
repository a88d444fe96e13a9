#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "config/config_store.h"
#include "config/send_limits.h"
#include "platform/ui.h"

// The settings edited in the Options dialog, read and written page by page.
// Procedures that return int give 0 for success or the error number.
namespace kestrom::config {

// What the Options dialog shows, except the subscription profiles.
struct OptionsValues {
    // Servers page
    QString smtpHost;
    bool showTestSend = false;
    int removeOption = 0;  // 0: every message is a remove request; 1: "Remove" in the subject
    QString pop3Host;
    QString pop3User;
    QString pop3Password;
    QString nntpHost;
    // Servers page: ports, security (a config::Security value) and logins
    int smtpPort = 25;
    int smtpSecurity = 0;
    QString smtpUser;
    QString smtpPassword;
    int pop3Port = 110;
    int pop3Security = 0;
    QString removeAddress;  // "Remove requests address"
    int nntpPort = 119;
    int nntpSecurity = 0;
    QString nntpUser;
    QString nntpPassword;
    QString trustedCertificates;
    SendLimits sendLimits;  // of the outgoing server
    // Identity page
    QString fromName;
    QString fromAddr;
    QString replyTo;
    QString organization;
    // Messages page
    QString header;
    QString footer;
    // Delivery page: the bounce address, the bounce mailbox, DKIM signing
    QString bounceAddress;
    QString bounceHost;
    int bouncePort = 110;
    int bounceSecurity = 0;
    QString bounceUser;
    QString bouncePassword;
    int softBounces = 3;  // soft bounces of an address within softBounceDays refuse it
    int softBounceDays = 30;
    QString dkimDomain;
    QString dkimSelector;
    QString dkimKeyFile;

    bool operator==(const OptionsValues&) const = default;
};

// Each fills its page's values; a value that cannot be read gets its default
// (empty, unticked, option 0), a missing section ends the reading with its
// error number.
int GetServerOptions(const ConfigStore& store, OptionsValues& values);
int GetIdentityOptions(const ConfigStore& store, OptionsValues& values);
int GetHeaderOptions(const ConfigStore& store, OptionsValues& values);
// Its values live in sections made by their first save: never fails.
int GetDeliveryOptions(const ConfigStore& store, OptionsValues& values);

// Each writes its page's values; the first failure ends the writing.
int PutSmtpOptions(ConfigStore& store, const OptionsValues& values);
int PutPop3Options(ConfigStore& store, const OptionsValues& values);
int PutHeaderOptions(ConfigStore& store, const OptionsValues& values);
int PutDeliveryOptions(ConfigStore& store, const OptionsValues& values);

// The DNS TXT record that publishes a DKIM key: where, and its text in
// strings of at most 255 characters, as DNS holds them.
struct DkimRecord {
    QString name;  // "selector._domainkey.domain"
    QStringList strings;
};

// Writes every page, then sets the first-run marker; stops at the first
// failure, keeping what was written before it.
int SaveOptions(ConfigStore& store, Ui& ui, const OptionsValues& values);

// The first-run check at start-up: until the options have been saved once,
// asks whether to set them now and calls showOptions on Yes.
void GetAppConfig(ConfigStore& store, Ui& ui, const std::function<void()>& showOptions);

}  // namespace kestrom::config
