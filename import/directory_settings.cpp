/*
 * Loads and saves the Directory Server settings in one section of the configuration store. Reading
 * starts from the defaults of DirectorySettings and replaces a restricted value only when the
 * stored one is acceptable, while writing puts all of them back in one run. Both directions share
 * the key names below and must agree on how port, security and scope are spelled.
 */
#include "import/directory_settings.h"

#include "config/config_store.h"
#include "config/store_calls.h"

namespace kestrom::import {

namespace {

// Reader and writer both use these names; after a change, values stored under the old name are no
// longer found.
const QString kHost = QStringLiteral("LdapHost");
const QString kPort = QStringLiteral("LdapPort");
const QString kSecurity = QStringLiteral("LdapSecurity");
const QString kUser = QStringLiteral("LdapUser");
const QString kPassword = QStringLiteral("LdapPasswd");
const QString kBase = QStringLiteral("LdapBase");
const QString kScope = QStringLiteral("LdapScope");
const QString kAttribute = QStringLiteral("LdapAttr");

// Names of entries run longer than the other settings.
constexpr int kNameBuffer = config::kMessageTextBuffer;

int Number(const config::ConfigStore& store, const QString& name) {
    return config::Quietly(
        [&] { return store.readNumber(kDirectorySection, name, config::kValueBuffer); });
}

// As a directory address (RFC 4516) names them.
QString ScopeWord(net::LdapScope scope) {
    switch (scope) {
        case net::LdapScope::Base:
            return QStringLiteral("base");
        case net::LdapScope::OneLevel:
            return QStringLiteral("one");
        case net::LdapScope::Subtree:
            break;
    }
    // GetDirectorySettings does not look for this word: Subtree is what it keeps when the text is
    // neither "base" nor "one".
    return QStringLiteral("sub");
}

}  // namespace

DirectorySettings GetDirectorySettings(const config::ConfigStore& store) {
    using config::TextOrEmpty;
    DirectorySettings s;
    s.host = TextOrEmpty(store, kDirectorySection, kHost, config::kValueBuffer);
    // Ports run beyond the store's 16-bit numbers.
    const int port = TextOrEmpty(store, kDirectorySection, kPort, config::kValueBuffer).toInt();
    // Text that is no number converts to 0, and "70000" is out of range, so both mean the standard
    // port; "636" is kept.
    s.port = port > 0 && port <= 65535 ? port : 0;
    const int security = Number(store, kSecurity);
    // The enumerators' numbers are the stored format, so renumbering Security would change what
    // existing settings mean. Other numbers leave None.
    if (security == 1 || security == 2) s.security = static_cast<Security>(security);
    s.user = TextOrEmpty(store, kDirectorySection, kUser, kNameBuffer);
    s.password = config::Quietly(
        [&] { return store.readPassword(kDirectorySection, kPassword, config::kValueBuffer); });
    s.base = TextOrEmpty(store, kDirectorySection, kBase, kNameBuffer);
    const QString scope = TextOrEmpty(store, kDirectorySection, kScope, config::kValueBuffer);
    if (scope == u"base") s.scope = net::LdapScope::Base;
    if (scope == u"one") s.scope = net::LdapScope::OneLevel;
    const QString attribute = TextOrEmpty(store, kDirectorySection, kAttribute, kNameBuffer);
    // An empty attribute keeps "mail", so one saved empty comes back as "mail".
    if (!attribute.isEmpty()) s.attribute = attribute;
    return s;
}

int PutDirectorySettings(config::ConfigStore& store, const DirectorySettings& s) {
    // A write that throws skips those after it.
    return config::StatusOfRun([&] {
        const auto rule = config::ConfigStore::Section::CreateIfMissing;
        store.writeValue(kDirectorySection, kHost, s.host, rule);
        // Port 0 is stored as empty text, which reads back as 0.
        store.writeValue(kDirectorySection, kPort, s.port > 0 ? QString::number(s.port) : QString(),
                         rule);
        store.writeValue(kDirectorySection, kSecurity,
                         QString::number(static_cast<int>(s.security)), rule);
        store.writeValue(kDirectorySection, kUser, s.user, rule);
        // Must stay paired with readPassword, since the password does not go through the plain
        // value calls.
        store.writePassword(kDirectorySection, kPassword, s.password, rule);
        store.writeValue(kDirectorySection, kBase, s.base, rule);
        store.writeValue(kDirectorySection, kScope, ScopeWord(s.scope), rule);
        store.writeValue(kDirectorySection, kAttribute, s.attribute, rule);
    });
}

}  // namespace kestrom::import
