/*
 * Runs one directory search at a time on a thread of its own and hands what it reads to the
 * client's thread as queued calls. LdapClient::start makes a Channel and a Run; the Run checks the
 * request, opens and binds a Connection, sends the search and reads messages up to the result.
 * Failures travel as KestromError up to Run's call operator, which turns them into the outcome.
 * Both threads share the Channel: its flag ends the waits, its semaphore bounds the batches on
 * their way. The next run can start only once the queued end of the last one has been handled, so
 * the client's thread needs a running event loop.
 */
#include "net/ldap_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <openldap.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/kestrom_error.h"

namespace kestrom::net {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A full batch waits in flush until one of the four places is free, so at most 4 x 1000 values sit
// in the client's event queue, with up to 1000 more gathered in the run.
constexpr int kBatchValues = 1000;
constexpr int kBatchesInFlight = 4;
constexpr int kMaxNames = 1000;
constexpr qsizetype kMaxServerText = 300;  // of a diagnostic or a referral, in a description
// Given to libldap's socket buffer in open. A longer message makes ldap_result fail with ERANGE,
// which await reports as kReplyTooLarge instead of a lost connection.
constexpr ber_len_t kMaxMessageBytes = 16 * 1024 * 1024;
constexpr milliseconds kSlice{100};  // how often a wait looks at the cancel flag
const char* const kSystemAuthorities = "/etc/ssl/certs";

[[noreturn]] void Fail(int number, const QString& text) { throw KestromError(number, text); }

// libldap leaves a null pointer where the server sent no text; that becomes an empty string here,
// so callers need to test only for isEmpty.
QString Text(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// A host name or an address, nothing that could change the address's other parts.
bool IsHost(const QString& host) {
    // 253 characters is the longest a DNS name can be when written out.
    if (host.isEmpty() || host.size() > 253) return false;
    // The ranges are plain ASCII, so accented letters are turned down, as are a slash, a bracket
    // or a percent sign. The colon is let through for IPv6 addresses such as ::1, which UrlOf then
    // puts in brackets.
    return std::all_of(host.begin(), host.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'.' || c == u'-' || c == u':' || c == u'_';
    });
}

// A port of zero or less means the usual one. StartTLS begins in the clear and so shares 389 with
// unsecured connections; only TLS from the first byte uses 636.
int PortOf(const ServerEndpoint& server) {
    if (server.port > 0) return server.port;
    return server.security == Security::Tls ? 636 : 389;
}

QByteArray UrlOf(const ServerEndpoint& server) {
    const QString host = server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
    return (server.security == Security::Tls ? "ldaps://" : "ldap://") + host.toUtf8() + ':' +
           QByteArray::number(PortOf(server));
}

// Holding messages in a unique_ptr frees them also when an exception leaves the code that reads
// them, which is how cancelling and most failures end a run.
struct MessageFree {
    void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};
using Message = std::unique_ptr<LDAPMessage, MessageFree>;

// The end of an operation as the server gave it.
struct Result {
    int code = LDAP_SUCCESS;
    QString text;
    QStringList referrals;
    QByteArray cookie;  // of the next page; empty after the last one
};

// Copies what it needs out of a result message and leaves the message to the caller: the last
// argument of ldap_parse_result, 0, says not to free it. That is why callers may pass
// await(id).get(), whose temporary lives until the call is over.
Result ResultOf(LDAP* ld, LDAPMessage* message) {
    Result r;
    char* text = nullptr;
    char** referrals = nullptr;
    LDAPControl** controls = nullptr;
    if (ldap_parse_result(ld, message, &r.code, nullptr, &text, &referrals, &controls, 0) !=
        LDAP_SUCCESS) {
        // A reply that cannot be parsed must not pass for a success, whatever was written to the
        // code before the parsing stopped.
        r.code = LDAP_DECODING_ERROR;
    }
    r.text = Text(text).left(kMaxServerText);
    // Three referrals of at most 300 characters each keep the description short; with five sent,
    // the last two are left out.
    for (char** u = referrals; u && *u && r.referrals.size() < 3; ++u) {
        r.referrals << Text(*u).left(kMaxServerText);
    }
    // When the server sends no paging control back, the cookie stays empty and searchValues takes
    // this page for the last one.
    if (LDAPControl* paged = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr)) {
        ber_int_t estimate = 0;
        berval next{0, nullptr};
        if (ldap_parse_pageresponse_control(ld, paged, &estimate, &next) == LDAP_SUCCESS) {
            // The bytes are copied before the buffer libldap allocated for the cookie is freed.
            r.cookie = QByteArray(next.bv_val, static_cast<qsizetype>(next.bv_len));
            ber_memfree(next.bv_val);
        }
    }
    ldap_memfree(text);
    ldap_memvfree(reinterpret_cast<void**>(referrals));
    ldap_controls_free(controls);
    return r;
}

// A result the server sent, as the error of this client.
[[noreturn]] void FailResult(const Result& result, const QString& base) {
    // Builds the tail that is added to each message: text "busy" and a referral X give " (busy;
    // refers to X)", and with neither the tail is empty.
    QString said = result.text;
    if (!result.referrals.isEmpty()) {
        said += (said.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("refers to ") +
                result.referrals.join(QStringLiteral(", "));
    }
    if (!said.isEmpty()) said = QStringLiteral(" (%1)").arg(said);
    switch (result.code) {
        // The promise that earlier values are kept holds because searchValues flushes its batch
        // before it fails on a result, and Run's call operator flushes once more after any
        // KestromError.
        case LDAP_TIMELIMIT_EXCEEDED:
            Fail(ldap::kTimeLimit,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The search reached a time limit; the values "
                                             "that came before it are kept.") +
                     said);
        case LDAP_SIZELIMIT_EXCEEDED:
            Fail(ldap::kSizeLimit,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The search reached a size limit; the values "
                                             "that came before it are kept.") +
                     said);
        case LDAP_REFERRAL:
            Fail(ldap::kReferral,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory refers the search to another server, "
                                             "which is not followed; search that server itself.") +
                     said);
        // A base that is missing and one the server cannot read as a name are the same to the
        // user: the base needs changing, so the message names it.
        case LDAP_NO_SUCH_OBJECT:
        case LDAP_INVALID_DN_SYNTAX:
            Fail(ldap::kNoSuchBase, QCoreApplication::translate(
                                        "kestrom::net::Messages",
                                        "The search base \"%1\" does not exist on the directory.")
                                            .arg(base) +
                                        said);
        case LDAP_INVALID_CREDENTIALS:
            Fail(ldap::kWrongBind, QCoreApplication::translate(
                                       "kestrom::net::Messages",
                                       "The directory refused the bind name or its password.") +
                                       said);
        // LDAP_FILTER_ERROR comes from libldap itself, when it cannot encode the filter, and gets
        // here by way of lost; the other three are answers of the server.
        case LDAP_ADMINLIMIT_EXCEEDED:
        case LDAP_INAPPROPRIATE_MATCHING:
        case LDAP_UNWILLING_TO_PERFORM:
        case LDAP_FILTER_ERROR:
            Fail(ldap::kFilterRefused,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory refused the search filter.") +
                     said);
        default:
            Fail(ldap::kDirectoryFailed,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory answered %1, %2.")
                         .arg(result.code)
                         .arg(Text(ldap_err2string(result.code))) +
                     said);
    }
}

// For a code without a message behind it: one that libldap set when a request was not sent, or the
// size limit that searchValues enforces itself.
[[noreturn]] void FailResult(int code, const QString& base) {
    Result r;
    r.code = code;
    FailResult(r, base);
}

// A TCP connection, made here so that a name that is not known, a refusal
// and silence each tell their own error.
int ConnectTcp(const ServerEndpoint& server, milliseconds timeout,
               const std::atomic<bool>& cancel) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is passed as a number in digits, so no service name is looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = server.host.toUtf8();
    const int lookup = ::getaddrinfo(
        host.constData(), QByteArray::number(PortOf(server)).constData(), &hints, &found);
    if (lookup != 0) {
        Fail(ldap::kUnknownHost,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The directory server \"%1\" is not known: %2.")
                 .arg(server.host, Text(::gai_strerror(lookup))));
    }
    // Owns the address list from here on, so it is freed also when the loop throws on a cancel.
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);
    // The time starts after the name lookup and is shared by the addresses: what a silent first
    // one uses up is gone for the second.
    const auto deadline = Clock::now() + timeout;
    int error = ETIMEDOUT;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // On a non-blocking socket connect mostly returns at once with EINPROGRESS; any other
        // value, 0 included, skips the wait below.
        error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        while (error == EINPROGRESS) {
            // The descriptor is a plain int with no owner, so it has to be closed by hand before
            // the throw.
            if (cancel) {
                ::close(fd);
                Fail(ldap::kCancelled, QStringLiteral("Cancelled."));
            }
            if (Clock::now() >= deadline) {
                error = ETIMEDOUT;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            // A socket turns writable both when it is connected and when connecting failed;
            // SO_ERROR tells which. It writes 0 or the error number into error, and either ends
            // the loop. When the slice passes with no event, error stays EINPROGRESS and the
            // cancel flag and the deadline are looked at again.
            if (::poll(&p, 1, static_cast<int>(kSlice.count())) > 0) {
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
            }
        }
        // The socket goes to the caller still non-blocking, and the caller has to close it.
        if (error == 0) return fd;
        ::close(fd);
    }
    // Reached when no address could be connected; error then holds the failure of the last one
    // tried, and that one picks the message.
    const QString where = QStringLiteral("%1 port %2").arg(server.host).arg(PortOf(server));
    switch (error) {
        case ECONNREFUSED:
            Fail(ldap::kRefused,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory server %1 refused the connection.")
                     .arg(where));
        case ETIMEDOUT:
            Fail(ldap::kNoAnswer,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory server %1 does not answer.")
                     .arg(where));
        default:
            Fail(ldap::kUnreachable,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory server %1 cannot be reached: %2.")
                     .arg(where, Text(std::strerror(error))));
    }
}

// Adds O_NONBLOCK to the flags the socket has. On a blocking socket a message that arrives only in
// part would hold ldap_result beyond its slice, and await could not look at the cancel flag or its
// timeouts.
void SetNonBlocking(LDAP* ld) {
    int fd = -1;
    if (ldap_get_option(ld, LDAP_OPT_DESC, &fd) == LDAP_OPT_SUCCESS && fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
}

// One connection to the directory, on the run's thread.
class Connection {
public:
    // Keeps references only: the request and the flag must outlive the connection. In a Run both
    // do, as the Run holds the request and a share of the Channel.
    Connection(const LdapSearch& request, const std::atomic<bool>& cancel)
        : request_(request), cancel_(cancel) {}
    ~Connection() {
        // The handle is null when open failed before libldap took the socket over; otherwise this
        // call closes the socket and frees the handle.
        if (ld_) ldap_unbind_ext(ld_, nullptr, nullptr);
    }
    // A copy would unbind the same handle a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    LDAP* handle() const { return ld_; }

    // Connects and secures the connection as the server asks; with verify
    // off only to see whether the handshake itself works.
    void open(bool verify) {
        const ServerEndpoint& server = request_.server;
        const int fd = ConnectTcp(server, request_.timeout, cancel_);
        const QByteArray url = UrlOf(server);
        // Until this call succeeds the socket belongs to this function, which closes it on
        // failure; afterwards it belongs to the handle and goes with it in the destructor.
        if (ldap_init_fd(fd, LDAP_PROTO_TCP, url.constData(), &ld_) != LDAP_SUCCESS) {
            ::close(fd);
            ld_ = nullptr;
            Fail(ldap::kUnreachable,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory connection cannot be set up."));
        }
        // StartTLS is an extended operation and paging a control, and both exist only in version 3
        // of the protocol.
        const int version = LDAP_VERSION3;
        ldap_set_option(ld_, LDAP_OPT_PROTOCOL_VERSION, &version);
        // With following turned off, a referral comes back as a result or a reference message, to
        // be reported or counted, and libldap opens no connections of its own to other servers.
        ldap_set_option(ld_, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
        // Bounds the waits libldap does by itself, such as those of the handshake, which do not
        // pass through await.
        timeval network = Timeval(request_.timeout);
        ldap_set_option(ld_, LDAP_OPT_NETWORK_TIMEOUT, &network);
        Sockbuf* sb = nullptr;
        if (ldap_get_option(ld_, LDAP_OPT_SOCKBUF, &sb) == LDAP_OPT_SUCCESS && sb) {
            ber_len_t max = kMaxMessageBytes;
            ber_sockbuf_ctrl(sb, LBER_SB_OPT_SET_MAX_INCOMING, &max);
            // libldap reads a message's tag, length and body apart, and polls
            // before each message: a buffer below it takes what the socket
            // holds at once, many entries to a read.
            ber_sockbuf_add_io(sb, &ber_sockbuf_io_readahead, LBER_SBIOD_LEVEL_PROVIDER, nullptr);
        }
        // An unsecured connection is ready here; its socket is still non-blocking from ConnectTcp.
        if (server.security == Security::None) return;
        // Comes before the StartTLS request and the handshake, because the handshake uses the
        // context that is built here.
        setTlsOptions(verify);
        // With StartTLS the server must agree in the clear first; only after its success does the
        // handshake below begin. With TLS from the start the handshake is the first thing on the
        // connection.
        if (server.security == Security::StartTls) {
            int id = 0;
            if (ldap_start_tls(ld_, nullptr, nullptr, &id) != LDAP_SUCCESS) lost();
            const Result r = ResultOf(ld_, await(id).get());
            if (r.code != LDAP_SUCCESS) {
                Fail(ldap::kNoStartTls,
                     QCoreApplication::translate(
                         "kestrom::net::Messages",
                         "The directory server does not offer StartTLS (%1).")
                         .arg(r.text.isEmpty() ? Text(ldap_err2string(r.code)) : r.text));
            }
        }
        // The failure does not say whether the certificate or something else was at fault; execute
        // finds out by a second connection with the checks off.
        if (ldap_install_tls(ld_) != LDAP_SUCCESS) {
            Fail(ldap::kTlsFailed,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The TLS handshake with the directory failed."));
        }
        SetNonBlocking(ld_);
    }

    void bind() {
        const ServerEndpoint& server = request_.server;
        // Without a name no bind is sent at all; a version 3 connection counts as anonymous until
        // it binds.
        if (server.user.isEmpty()) return;
        // A name without a password is an unauthenticated bind, which many
        // servers take as anonymous: the user would not be who they think.
        if (server.password.isEmpty()) {
            Fail(ldap::kWrongBind,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The bind name \"%1\" needs its password.")
                     .arg(server.user));
        }
        const QByteArray name = server.user.toUtf8();
        // Not const, since berval wants a writable pointer; the array has to live until the bind
        // has been sent.
        QByteArray password = server.password.toUtf8();
        berval credentials{static_cast<ber_len_t>(password.size()), password.data()};
        int id = 0;
        if (ldap_sasl_bind(ld_, name.constData(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr,
                           &id) != LDAP_SUCCESS) {
            lost();
        }
        const Result r = ResultOf(ld_, await(id).get());
        if (r.code == LDAP_SUCCESS) return;
        // Wrong credentials get the wording in FailResult, other refusals name the server's code;
        // both carry the number kWrongBind.
        if (r.code == LDAP_INVALID_CREDENTIALS) FailResult(r, request_.base);
        Fail(ldap::kWrongBind,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The directory refused the bind: %1%2.")
                 .arg(Text(ldap_err2string(r.code)),
                      r.text.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(r.text)));
    }

    // The next message of the operation; throws when the run is cancelled,
    // the connection fails, the server stays silent for longer than the
    // request's timeout, or the deadline passes.
    Message await(int id, Clock::time_point deadline = Clock::time_point::max()) {
        // Silence is counted from the start of each call and again from each message, so time the
        // run spent in flush waiting for the client is not held against the server. With a timeout
        // of 10 s, an entry every 8 s can go on until the deadline.
        auto heard = Clock::now();
        for (;;) {
            if (cancel_) {
                abandon(id);
                Fail(ldap::kCancelled, QStringLiteral("Cancelled."));
            }
            const auto now = Clock::now();
            // Looked at before each message, so a server that keeps sending entries without a
            // pause is stopped too.
            if (now >= deadline) {
                abandon(id);
                Fail(ldap::kTimeLimit,
                     QCoreApplication::translate("kestrom::net::Messages",
                                                 "The search reached its time limit; what "
                                                 "came before is kept."));
            }
            if (now - heard >= request_.timeout) {
                abandon(id);
                Fail(ldap::kNoAnswer,
                     QCoreApplication::translate("kestrom::net::Messages",
                                                 "The directory server stopped answering."));
            }
            timeval slice = Timeval(kSlice);
            LDAPMessage* message = nullptr;
            // Cleared so that an ERANGE found below comes from this call and not from an earlier
            // one.
            errno = 0;
            // Any message rather than the operation's: libldap keeps and
            // never frees a notice of disconnection it takes for itself.
            const int type = ldap_result(ld_, LDAP_RES_ANY, LDAP_MSG_ONE, &slice, &message);
            if (type > 0) {
                Message m(message);
                heard = Clock::now();
                const int from = ldap_msgid(message);
                // Message id 0 is reserved for notices the server sends unasked. closing throws,
                // and m frees the message on the way out.
                if (from == 0) closing(message);
                if (from == id) return m;
                // A message of another operation is freed and passed over, though it does count as
                // a sign of life.
                continue;
            }
            // A type of 0 means the slice passed without a message: neither test applies and the
            // loop goes round again. Below 0 the connection is of no more use, and only errno
            // tells a message over the size limit from a closed connection.
            if (type < 0 && errno == ERANGE) {
                Fail(ldap::kReplyTooLarge,
                     QCoreApplication::translate("kestrom::net::Messages",
                                                 "The directory sent a message larger than %1 MiB.")
                         .arg(kMaxMessageBytes / (1024 * 1024)));
            }
            if (type < 0) dropped();
        }
    }

    // Reads the operation's messages up to its result: each entry goes to
    // the function, continuation references are counted.
    template <typename F>
    Result readUntilDone(int id, Clock::time_point deadline, qint64& references, F onEntry) {
        // The function is given a bare pointer that is valid only during its call, since the
        // message is freed before the next one is awaited. It may throw to end the reading early.
        for (;;) {
            Message message = await(id, deadline);
            switch (ldap_msgtype(message.get())) {
                case LDAP_RES_SEARCH_ENTRY:
                    onEntry(message.get());
                    break;
                case LDAP_RES_SEARCH_REFERENCE:
                    ++references;
                    break;
                case LDAP_RES_SEARCH_RESULT:
                    return ResultOf(ld_, message.get());
                default:
                    break;
            }
        }
    }

    // Asks the server to stop working on the operation. The call's own result does not matter, as
    // each caller throws right after it.
    void abandon(int id) { ldap_abandon_ext(ld_, id, nullptr, nullptr); }

    [[noreturn]] void dropped() {
        Fail(ldap::kConnectionLost,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The directory server closed the connection."));
    }

    // An unsolicited notification: the server is about to close the
    // connection (slapd says so when it shuts down).
    [[noreturn]] void closing(LDAPMessage* notice) {
        const Result r = ResultOf(ld_, notice);
        Fail(ldap::kConnectionLost,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The directory server closed the connection (%1).")
                 .arg(r.text.isEmpty() ? Text(ldap_err2string(r.code)) : r.text));
    }

    // A request could not be sent.
    [[noreturn]] void lost() {
        // The calls that send give no detail worth showing, so the code is fetched from the
        // handle. One that is not about the connection, such as a filter libldap cannot encode,
        // goes through the same table as the server's results.
        int code = 0;
        ldap_get_option(ld_, LDAP_OPT_RESULT_CODE, &code);
        if (code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR) {
            Fail(ldap::kConnectionLost,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory server closed the connection."));
        }
        FailResult(code, request_.base);
    }

private:
    // Splits the time because the second field must stay below a million: 1500 ms become 1 s and
    // 500000 microseconds.
    static timeval Timeval(milliseconds ms) {
        return {static_cast<time_t>(ms.count() / 1000),
                static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
    }

    void setTlsOptions(bool verify) {
        // The checks are off only for the probe in handshakeWorksUnchecked; connections that bind
        // or search demand a valid certificate.
        const int check = verify ? LDAP_OPT_X_TLS_DEMAND : LDAP_OPT_X_TLS_NEVER;
        ldap_set_option(ld_, LDAP_OPT_X_TLS_REQUIRE_CERT, &check);
        const int oldest = LDAP_OPT_X_TLS_PROTOCOL_TLS1_2;
        ldap_set_option(ld_, LDAP_OPT_X_TLS_PROTOCOL_MIN, &oldest);
        const QString& trusted = request_.server.trustedCertificates;
        if (!trusted.isEmpty()) {
            // Checked here because the failure further down could not name the file.
            if (!QFileInfo(trusted).isReadable()) {
                Fail(ldap::kTlsFailed, QCoreApplication::translate(
                                           "kestrom::net::Messages",
                                           "The trusted certificates file \"%1\" cannot be read.")
                                           .arg(trusted));
            }
            // A file of our own replaces libldap's default of the system's
            // authorities; naming their folder keeps them trusted too.
            const QByteArray file = QFile::encodeName(trusted);
            ldap_set_option(ld_, LDAP_OPT_X_TLS_CACERTFILE, file.constData());
            if (QFileInfo(QString::fromLatin1(kSystemAuthorities)).isDir()) {
                ldap_set_option(ld_, LDAP_OPT_X_TLS_CACERTDIR, kSystemAuthorities);
            }
        }
        // 0 asks for a client's context. NEWCTX builds it from the options set so far and loads
        // the certificates, so it has to stay the last step: an option set after it would not take
        // part in the handshake.
        const int client = 0;
        if (ldap_set_option(ld_, LDAP_OPT_X_TLS_NEWCTX, &client) != LDAP_OPT_SUCCESS) {
            Fail(ldap::kTlsFailed,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The certificates to trust cannot be loaded."));
        }
    }

    const LdapSearch& request_;
    const std::atomic<bool>& cancel_;
    LDAP* ld_ = nullptr;
};

}  // namespace

// Each run gets its own, held by a shared_ptr in the client, the run and the queued calls. A call
// still queued from an earlier run therefore finds that run's flag and semaphore, not those of the
// next.
struct LdapClient::Channel {
    std::atomic<bool> cancel{false};
    QSemaphore credits{kBatchesInFlight};
};

// One run on its own thread. What it reads reaches the client as calls
// queued to the client's thread.
class LdapClient::Run {
public:
    // Made on the client's thread and then moved to the new one. It keeps its own copy of the
    // request, so the caller's may change or go away; entries matters only to a run that reads
    // attribute names.
    Run(LdapClient& client, std::shared_ptr<Channel> channel, Kind kind, LdapSearch request,
        int entries)
        : client_(client),
          channel_(std::move(channel)),
          kind_(kind),
          request_(std::move(request)),
          entries_(entries) {}

    void operator()() {
        // libldap writes with write(): a peer that has gone must fail the
        // write with EPIPE, not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Changes the signal mask of this thread only; the rest of the program handles SIGPIPE as
        // before.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        LdapOutcome outcome;
        try {
            execute();
        } catch (const KestromError& e) {
            outcome.error = e.number();
            outcome.description = e.description();
        }
        try {
            // Values gathered before a failure are still delivered. This runs before the outcome
            // is posted, and calls queued to one object arrive in order, so the client gets its
            // last batch before finished.
            flush();
        } catch (const KestromError&) {
            // Cancelled while values waited: the outcome says so already.
        }
        outcome.counts = counts_;
        outcome.names = names_;
        // The last call the run posts. The client outlives the thread because its destructor joins
        // it, and Qt drops calls still queued for an object that is destroyed.
        QMetaObject::invokeMethod(
            &client_,
            [client = &client_, channel = channel_, outcome = std::move(outcome)]() mutable {
                // Joins the thread, which has nothing left to do but return, and clears running_
                // before the signal goes out, so that a slot on finished can start the next search
                // right away.
                client->stop();
                // A cancel may come after the run has read its last message but before this call
                // is handled. It is then reported as cancelled whatever the run had found.
                if (channel->cancel) {
                    outcome.error = ldap::kCancelled;
                    outcome.description = QStringLiteral("Cancelled.");
                }
                Q_EMIT client->finished(outcome);
            },
            Qt::QueuedConnection);
    }

private:
    void execute() {
        const ServerEndpoint& server = request_.server;
        if (!IsHost(server.host)) {
            Fail(ldap::kBadRequest,
                 QStringLiteral("\"%1\" is not the name of a directory server.").arg(server.host));
        }
        const QByteArray base = request_.base.toUtf8();
        LDAPDN dn = nullptr;
        // Only the syntax is tested and the parsed name is thrown away. An empty base is allowed
        // and means the root; reading the naming contexts does not use the base, so it is not
        // tested there.
        if (kind_ != Kind::NamingContexts && !base.isEmpty() &&
            ldap_str2dn(base.constData(), &dn, LDAP_DN_FORMAT_LDAPV3) != 0) {
            Fail(ldap::kBadRequest,
                 QStringLiteral("\"%1\" is not the name of a directory entry.").arg(request_.base));
        }
        ldap_dnfree(dn);
        QByteArray filter;
        // Built before connecting. For the naming contexts it stays empty, as readNamingContexts
        // sends a fixed filter.
        switch (kind_) {
            case Kind::Values:
                filter = BuildLdapFilter(request_.attribute, request_.conditions);
                break;
            case Kind::AttributeNames:
                // objectClass takes the place of the wanted attribute, since every directory entry
                // has one.
                filter = BuildLdapFilter(QStringLiteral("objectClass"), request_.conditions);
                break;
            case Kind::NamingContexts:
                break;
        }

        // Lives only inside this function, so the connection is already closed when the caller
        // does its last flush and posts the outcome.
        Connection connection(request_, channel_->cancel);
        try {
            connection.open(true);
        } catch (const KestromError& e) {
            // A self-signed certificate fails the checked handshake but passes the unchecked one,
            // and becomes kUntrusted. When a server speaks no TLS, or the certificates file cannot
            // be read, both attempts fail and the first error goes on unchanged.
            if (e.number() != ldap::kTlsFailed || !handshakeWorksUnchecked()) throw;
            Fail(ldap::kUntrusted,
                 QCoreApplication::translate(
                     "kestrom::net::Messages",
                     "The directory server's certificate is not trusted, or does not "
                     "name \"%1\".")
                     .arg(server.host));
        }
        connection.bind();
        switch (kind_) {
            case Kind::Values:
                searchValues(connection, base, filter);
                break;
            case Kind::AttributeNames:
                readAttributeNames(connection, base, filter);
                break;
            case Kind::NamingContexts:
                readNamingContexts(connection);
                break;
        }
    }

    // Tells an untrusted certificate from a handshake that fails for other
    // reasons; nothing but the handshake is sent.
    bool handshakeWorksUnchecked() {
        try {
            Connection probe(request_, channel_->cancel);
            // No bind follows on this connection, so the name and password are not sent where the
            // certificate went unchecked.
            probe.open(false);
            return true;
        } catch (const KestromError&) {
            return false;
        }
    }

    void searchValues(Connection& connection, const QByteArray& base, const QByteArray& filter) {
        const QByteArray attribute = request_.attribute.toLatin1();
        // A list ended by null, as libldap expects; it points into attribute, which has to live as
        // long as the loop over the pages.
        char* attributes[] = {const_cast<char*>(attribute.constData()), nullptr};
        // One deadline for all pages together; no limit becomes a time that is never reached. The
        // server is told the full limit anew with each page, so without the deadline three pages
        // could take three times as long.
        const auto deadline = request_.timeLimit.count() > 0 ? Clock::now() + request_.timeLimit
                                                             : Clock::time_point::max();
        QByteArray cookie;
        do {
            const int id = searchPage(connection, base, filter, attributes, cookie);
            ++counts_.pages;
            const Result r =
                connection.readUntilDone(id, deadline, counts_.references, [&](LDAPMessage* e) {
                    // The server applies the limit to each request, while counts_.entries runs on
                    // over the pages. With a limit of 5, five entries are taken and the sixth ends
                    // the search.
                    if (request_.sizeLimit > 0 && counts_.entries >= request_.sizeLimit) {
                        // The server went past the limit it was given.
                        connection.abandon(id);
                        FailResult(LDAP_SIZELIMIT_EXCEEDED, request_.base);
                    }
                    takeValues(connection, e);
                });
            // Comes before the test of the result, so a page cut short by a limit still delivers
            // its values, and before the next request, so they do not wait for another page.
            flush();
            if (r.code != LDAP_SUCCESS) FailResult(r, request_.base);
            cookie = r.cookie;
        } while (!cookie.isEmpty());
    }

    int searchPage(Connection& connection, const QByteArray& base, const QByteArray& filter,
                   char** attributes, const QByteArray& cookie) {
        LDAP* ld = connection.handle();
        // The first request carries no cookie, later ones the cookie of the page before. libldap
        // only reads the bytes, though its type asks for a writable pointer.
        berval next{static_cast<ber_len_t>(cookie.size()), const_cast<char*>(cookie.constData())};
        LDAPControl* page = nullptr;
        // A page size below 1 is raised to 1, as a page of 0 entries would bring nothing. The 0
        // after the cookie marks the control as not critical: a server without paging may ignore
        // it and answer in one piece.
        if (ldap_create_page_control(ld, static_cast<ber_int_t>(std::max(1, request_.pageSize)),
                                     cookie.isEmpty() ? nullptr : &next, 0,
                                     &page) != LDAP_SUCCESS) {
            connection.lost();
        }
        LDAPControl* controls[] = {page, nullptr};
        // The protocol counts whole seconds and reads 0 as no limit, so the time is rounded up:
        // 1500 ms give 2 s and 200 ms give 1 s, where rounding down would lift the limit.
        const qint64 seconds = (request_.timeLimit.count() + 999) / 1000;
        timeval limit{static_cast<time_t>(seconds), 0};
        int id = 0;
        const int sent = ldap_search_ext(ld, base.constData(), ScopeOf(request_.scope),
                                         filter.constData(), attributes, 0, controls, nullptr,
                                         seconds > 0 ? &limit : nullptr, request_.sizeLimit, &id);
        // The request has been encoded by now, so the control can go before the result is looked
        // at, and it is freed on both paths.
        ldap_control_free(page);
        if (sent != LDAP_SUCCESS) connection.lost();
        return id;
    }

    void takeValues(Connection& connection, LDAPMessage* entry) {
        ++counts_.entries;
        // The three counters together tell whether the entry held any value, good or not; if the
        // sum has not moved after the loop, the entry came without the attribute.
        const qint64 before = counts_.values + counts_.oversized + counts_.notText;
        forEachValue(connection, entry, [this](const berval& v) {
            // The size is tested first, so that a huge value is neither scanned nor decoded.
            if (v.bv_len > static_cast<ber_len_t>(request_.maxValueBytes)) {
                ++counts_.oversized;
                return;
            }
            std::optional<QString> text = Decoded({v.bv_val, static_cast<qsizetype>(v.bv_len)});
            if (!text) {
                ++counts_.notText;
                return;
            }
            ++counts_.values;
            batch_ << *text;
            // flush can block when the client is slow. Nothing more is read from the socket
            // meanwhile, which in turn slows the server down.
            if (batch_.size() >= kBatchValues) flush();
        });
        if (counts_.values + counts_.oversized + counts_.notText == before) {
            ++counts_.withoutAttribute;
        }
    }

    static std::optional<QString> Decoded(QByteArrayView bytes) {
        // A zero byte is valid UTF-8, so the decoder would let it through; it is taken as a sign
        // of binary data.
        if (bytes.contains('\0')) return std::nullopt;
        // Pure ASCII, the empty value included, needs no decoder: Latin-1 and UTF-8 agree on bytes
        // below 0x80.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) {
            return QString::fromLatin1(bytes);
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) return std::nullopt;
        return text;
    }

    // Every value of every attribute the entry came with: the one asked for,
    // and its subtypes or tagged forms, which the server sends with it.
    template <typename F>
    static void forEachValue(Connection& connection, LDAPMessage* entry, F take) {
        LDAP* ld = connection.handle();
        BerElement* ber = nullptr;
        berval dn{0, nullptr};
        const bool readable = ldap_get_dn_ber(ld, entry, &ber, &dn) == LDAP_SUCCESS;
        // Frees the reading position also when take throws. The 0 leaves the bytes alone, for they
        // belong to the message.
        std::unique_ptr<BerElement, void (*)(BerElement*)> owned(
            ber, [](BerElement* b) { ber_free(b, 0); });
        if (!readable) {
            Fail(ldap::kDirectoryFailed,
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The directory sent an entry it garbled."));
        }
        berval attribute{0, nullptr};
        berval* values = nullptr;
        // At the end of the attributes the call still succeeds but gives no name, hence the second
        // test.
        while (ldap_get_attribute_ber(ld, entry, ber, &attribute, &values) == LDAP_SUCCESS &&
               attribute.bv_val) {
            // Only the array is allocated; the values in it point into the message. The function
            // must therefore copy what it wants to keep, as both callers do by making a QString.
            std::unique_ptr<berval, void (*)(berval*)> array(values,
                                                             [](berval* v) { ber_memfree(v); });
            // The array ends at an element without a pointer and is null for an attribute sent
            // without values. An empty value still has a pointer and is taken.
            for (berval* v = values; v && v->bv_val; ++v) take(*v);
        }
    }

    void readAttributeNames(Connection& connection, const QByteArray& base,
                            const QByteArray& filter) {
        LDAP* ld = connection.handle();
        // The star asks for all user attributes, and the 1 after the list below for their names
        // without the values, which keeps the entries small.
        char all[] = "*";
        char* attributes[] = {all, nullptr};
        int id = 0;
        // A size limit of 0 would mean none, so at least one entry is asked for.
        if (ldap_search_ext(ld, base.constData(), ScopeOf(request_.scope), filter.constData(),
                            attributes, 1, nullptr, nullptr, nullptr, std::max(1, entries_),
                            &id) != LDAP_SUCCESS) {
            connection.lost();
        }
        const Result r = connection.readUntilDone(
            id, Clock::time_point::max(), counts_.references, [&](LDAPMessage* e) {
                ++counts_.entries;
                BerElement* ber = nullptr;
                for (char* a = ldap_first_attribute(ld, e, &ber); a;
                     a = ldap_next_attribute(ld, e, ber)) {
                    addName(QString::fromUtf8(a));
                    // libldap allocates each name for the caller, unlike the values in
                    // forEachValue, which point into the message.
                    ldap_memfree(a);
                }
                ber_free(ber, 0);
            });
        // A sample ends at its size by design.
        if (r.code != LDAP_SUCCESS && r.code != LDAP_SIZELIMIT_EXCEEDED) {
            FailResult(r, request_.base);
        }
        std::sort(names_.begin(), names_.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
    }

    void addName(const QString& name) {
        // The cap also bounds the search through the list below, which is made for each name of
        // each entry.
        if (names_.size() >= kMaxNames || !IsAttributeDescription(name)) return;
        // Attribute names do not depend on case: after "cn", a "CN" from another entry is dropped
        // and the first spelling stays.
        if (!names_.contains(name, Qt::CaseInsensitive)) names_ << name;
    }

    void readNamingContexts(Connection& connection) {
        char contexts[] = "namingContexts";
        char* attributes[] = {contexts, nullptr};
        int id = 0;
        // The entry with the empty name, read alone, is where a server describes itself. The
        // attribute is asked for by name because servers leave operational attributes out of the
        // star. One entry is the most this scope can give.
        if (ldap_search_ext(connection.handle(), "", LDAP_SCOPE_BASE, "(objectClass=*)", attributes,
                            0, nullptr, nullptr, nullptr, 1, &id) != LDAP_SUCCESS) {
            connection.lost();
        }
        const Result r = connection.readUntilDone(
            id, Clock::time_point::max(), counts_.references, [&](LDAPMessage* e) {
                forEachValue(connection, e, [this](const berval& v) {
                    // Values that are too long or not text are passed over without being counted,
                    // unlike in takeValues.
                    if (names_.size() >= kMaxNames ||
                        v.bv_len > static_cast<ber_len_t>(request_.maxValueBytes)) {
                        return;
                    }
                    if (std::optional<QString> name =
                            Decoded({v.bv_val, static_cast<qsizetype>(v.bv_len)})) {
                        names_ << *name;
                    }
                });
            });
        // The base is empty here whatever the request says, so an error must not quote the
        // request's.
        if (r.code != LDAP_SUCCESS) FailResult(r, QString());
    }

    static int ScopeOf(LdapScope scope) {
        switch (scope) {
            case LdapScope::Base:
                return LDAP_SCOPE_BASE;
            case LdapScope::OneLevel:
                return LDAP_SCOPE_ONELEVEL;
            case LdapScope::Subtree:
                break;
        }
        return LDAP_SCOPE_SUBTREE;
    }

    // Hands the values gathered so far on, once fewer than the allowed
    // batches are on their way.
    void flush() {
        // Keeps an empty batch from using up a place and from sending the client a signal without
        // values.
        if (batch_.isEmpty()) return;
        // Waits in slices, because the places are given back by the client's thread: if that stops
        // handling events, only the cancel flag gets the run out of here.
        while (!channel_->credits.tryAcquire(1, static_cast<int>(kSlice.count()))) {
            if (channel_->cancel) Fail(ldap::kCancelled, QStringLiteral("Cancelled."));
        }
        QMetaObject::invokeMethod(
            &client_,
            [client = &client_, channel = channel_, values = std::move(batch_)] {
                // After a cancel the batches still queued are dropped, but each gives its place
                // back all the same. The place is freed only after the slots called directly have
                // returned, so their speed sets the run's.
                if (!channel->cancel) Q_EMIT client->valuesArrived(values);
                channel->credits.release();
            },
            Qt::QueuedConnection);
        // A moved-from list is not sure to be empty; this makes it so before the next value is
        // added.
        batch_ = {};
    }

    LdapClient& client_;
    std::shared_ptr<Channel> channel_;
    const Kind kind_;
    const LdapSearch request_;
    const int entries_;
    // These three are touched only on the run's thread; the client gets their contents as copies
    // or moved values inside the queued calls.
    LdapCounts counts_;
    QStringList names_;
    QStringList batch_;
};

// Registering the type lets the finished signal reach slots on other threads through queued
// connections.
LdapClient::LdapClient(QObject* parent) : QObject(parent) { qRegisterMetaType<LdapOutcome>(); }

LdapClient::~LdapClient() {
    // Must come before the join: this thread no longer handles events, so a run waiting in flush
    // would get no place back, and only the flag ends its wait.
    if (channel_) channel_->cancel = true;
    stop();
}

bool LdapClient::search(const LdapSearch& request) { return start(Kind::Values, request, 0); }

bool LdapClient::readNamingContexts(const LdapSearch& request) {
    return start(Kind::NamingContexts, request, 0);
}

bool LdapClient::readAttributeNames(const LdapSearch& request, int entries) {
    return start(Kind::AttributeNames, request, entries);
}

bool LdapClient::start(Kind kind, const LdapSearch& request, int entries) {
    // running_ stays true until the queued end of the run is handled, not just until its thread is
    // done, so a start in between is refused with false.
    if (running_) return false;
    // Makes sure no joinable thread is left, since assigning over one would end the program.
    stop();
    running_ = true;
    // A new channel starts with all places free and the flag down, so an earlier cancel does not
    // carry over.
    channel_ = std::make_shared<Channel>();
    thread_ = std::thread(Run(*this, channel_, kind, request, entries));
    return true;
}

void LdapClient::cancel() {
    // Only raises the flag and returns. The run sees it at its next check, and finished still
    // comes, with kCancelled. Before the first run there is no channel to mark.
    if (channel_) channel_->cancel = true;
}

void LdapClient::stop() {
    // Blocks until the thread is done and does not ask it to hurry; a caller that cannot wait has
    // to set the cancel flag first, as the destructor does.
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

}  // namespace kestrom::net
