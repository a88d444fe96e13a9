#pragma once

// A directory client over OpenLDAP's libldap: ldap:// with StartTLS or
// ldaps://, anonymous or simple bind, paged searches (RFC 2696), referrals
// never followed. libldap resolves, connects, shakes hands and binds with
// blocking calls, so each run has a thread of its own that owns the
// connection; what it reads reaches this object's thread as signals of
// plain data. A few batches of values at most are on their way at a time:
// the run waits while they are unhandled, so memory stays flat however
// large the directory is.

#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "net/ldap_errors.h"
#include "net/ldap_filter.h"
#include "platform/server_endpoint.h"

namespace kestrom::net {

enum class LdapScope { Base, OneLevel, Subtree };

struct LdapSearch {
    // user is the bind name, empty for an anonymous search; port 0 is 389,
    // or 636 for TLS.
    ServerEndpoint server;
    QString base;
    LdapScope scope = LdapScope::Subtree;
    std::vector<LdapCondition> conditions;
    QString attribute = QStringLiteral("mail");
    int pageSize = 1000;
    int sizeLimit = 0;                         // entries; 0 for none
    std::chrono::milliseconds timeLimit{0};    // the whole search; 0 for none
    int maxValueBytes = 1024;                  // a longer value is counted, not handed on
    std::chrono::milliseconds timeout{30000};  // to connect, and the longest silence after
};

struct LdapCounts {
    qint64 entries = 0;
    qint64 values = 0;            // handed on
    qint64 withoutAttribute = 0;  // entries that came with no value of the attribute
    qint64 oversized = 0;
    qint64 notText = 0;     // values that are no UTF-8 text, or hold a NUL
    qint64 references = 0;  // continuation references, never followed
    qint64 pages = 0;
};

struct LdapOutcome {
    int error = 0;  // 0, or one of ldap::
    QString description;
    LdapCounts counts;
    QStringList names;  // of readNamingContexts and readAttributeNames
};

class LdapClient : public QObject {
    Q_OBJECT

public:
    explicit LdapClient(QObject* parent = nullptr);
    // Cancels a run and waits for its thread.
    ~LdapClient() override;

    // Each starts a run that ends with finished; false while one runs.
    // The values of the attribute in the entries the search finds, handed
    // on by valuesArrived as they come. A size or time limit reached ends
    // it with kSizeLimit or kTimeLimit; what came before stays handed on.
    bool search(const LdapSearch& request);
    // The naming contexts listed by the server's root entry.
    bool readNamingContexts(const LdapSearch& request);
    // The attribute names of the first entries that the base, scope and
    // conditions find, sorted, each once.
    bool readAttributeNames(const LdapSearch& request, int entries = 50);
    // Ends the run soon with kCancelled; no values are handed on after this.
    void cancel();
    bool isRunning() const { return running_; }

Q_SIGNALS:
    void valuesArrived(const QStringList& values);
    void finished(const kestrom::net::LdapOutcome& outcome);

private:
    struct Channel;
    class Run;
    enum class Kind { Values, NamingContexts, AttributeNames };

    bool start(Kind kind, const LdapSearch& request, int entries);
    void stop();

    std::shared_ptr<Channel> channel_;
    std::thread thread_;
    bool running_ = false;
};

}  // namespace kestrom::net

Q_DECLARE_METATYPE(kestrom::net::LdapOutcome)
