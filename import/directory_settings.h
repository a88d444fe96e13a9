#pragma once

// What the Directory Server import remembers between two uses of the
// wizard: the server, how to reach it and whom to bind as (the password
// kept protected, as every stored password), the search base, its scope
// and the address attribute. Its own section of the configuration store.

#include <QString>

#include "net/ldap_client.h"
#include "platform/server_endpoint.h"

namespace kestrom::config {
class ConfigStore;
}  // namespace kestrom::config

namespace kestrom::import {

inline const QString kDirectorySection = QStringLiteral("Directory");

struct DirectorySettings {
    QString host;
    int port = 0;  // 0: the standard port of the security chosen
    Security security = Security::None;
    QString user;  // the bind name; empty for an anonymous search
    QString password;
    QString base;
    net::LdapScope scope = net::LdapScope::Subtree;
    QString attribute = QStringLiteral("mail");

    bool operator==(const DirectorySettings&) const = default;
};

// The stored settings; a value that is missing or cannot be read has its
// default. Never fails.
DirectorySettings GetDirectorySettings(const config::ConfigStore& store);
// 0 or the error number.
int PutDirectorySettings(config::ConfigStore& store, const DirectorySettings& settings);

}  // namespace kestrom::import
