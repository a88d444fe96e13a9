#pragma once

// The Directory Server import as the wizard asks for it: the naming
// contexts of a directory for its search base, the attributes its entries
// hold, and the run that reads every value of one attribute into the
// target list.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "import/import_source.h"
#include "net/ldap_client.h"
#include "net/ldap_filter.h"
#include "platform/server_endpoint.h"

namespace kestrom::database {
class RecordsetTarget;
}  // namespace kestrom::database

namespace kestrom::import {

struct DirectoryRequest {
    // user is the bind name, empty for an anonymous search.
    ServerEndpoint server;
    QString base;
    net::LdapScope scope = net::LdapScope::Subtree;
    std::vector<net::LdapCondition> conditions;
    QString attribute = QStringLiteral("mail");  // the one that holds the address
};

enum class DirectoryList { NamingContexts, Attributes };

class DirectoryImport : public ImportSource {
    Q_OBJECT

public:
    using ImportSource::ImportSource;

    // Each ends with listed.
    virtual void ListNamingContexts(const ServerEndpoint& server) = 0;
    // The attribute names of the first entries that the request's base,
    // scope and conditions find.
    virtual void ListAttributes(const DirectoryRequest& request) = 0;
    // The import; it ends with finished. NotStarted when the directory was
    // not reached or refused the search before any entry came.
    virtual void Start(const DirectoryRequest& request, database::RecordsetTarget& target) = 0;

Q_SIGNALS:
    // A listing ended: the names, or the failure that ended it. A listing
    // that was cancelled has neither.
    void listed(kestrom::import::DirectoryList list, const QStringList& names,
                const std::optional<kestrom::import::ImportFailure>& failure);
};

}  // namespace kestrom::import
