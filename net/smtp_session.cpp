/*
 * Logs in to a mail server and sends a message through one libcurl easy handle, blocking the
 * caller until each transfer ends. The handle is built on connecting and kept, so that sending can
 * reuse the open connection; sending without it raises an error. Each transfer has a state object
 * that curl's callbacks receive: sent and received lines pass through it, and the replies to RCPT
 * are gathered there in order. The send loop then sorts recipients into accepted, put off or
 * refused by those replies. Curl's result codes and the server's last reply become exceptions,
 * while a flag polled in the callbacks cancels a running transfer.
 */
#include "net/smtp_session.h"

#include <curl/curl.h>

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/error_catalogue.h"

namespace kestrom::net {

namespace {

using Clock = std::chrono::steady_clock;

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

// A file that cannot be opened reads as empty, so a missing system bundle does not stop the
// connection; the caller's own trusted file is checked separately.
QByteArray ReadWhole(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The system's authorities with the trusted file's after them.
QByteArray TrustedBundle(CURL* curl, const QString& trusted) {
    // Stays null when curl has no default path to give; the bundle then holds just the trusted
    // file's certificates.
    char* defaultFile = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CAINFO, &defaultFile);
    QByteArray bundle;
    if (defaultFile != nullptr) bundle = ReadWhole(QString::fromLocal8Bit(defaultFile));
    QFile f(trusted);
    if (!f.open(QIODevice::ReadOnly)) {
        throw KestromError(err::FileAccess, QStringLiteral("The trusted certificates file ") +
                                                trusted + QStringLiteral(" cannot be read."));
    }
    // The newline keeps the last line of the first file from running into the first line of the
    // second when the first lacks a line end.
    return bundle + "\n" + f.readAll();
}

// Anything not listed, including 0 when curl recorded no system error, counts as no answer.
int SocketErrorNumber(long osErrno) {
    switch (osErrno) {
        case ECONNREFUSED:
            return err::ConnectionRefused;
        case ENETUNREACH:
            return err::NetworkUnreachable;
        case EHOSTUNREACH:
            return err::HostUnreachable;
        default:
            return err::NoAnswer;
    }
}

}  // namespace

// The state of one perform call. It lives on the stack of connect or send, and curl holds plain
// pointers to it.
struct SmtpSession::Transfer {
    // The recipients of this transaction, as indexes into the envelope's list.
    std::vector<int> batch;
    const QStringList* recipients = nullptr;
    // Runs parallel to batch: entry i answers batch[i]. It is shorter than batch when the transfer
    // ended before all recipients were answered.
    std::vector<int> rcptCodes;
    QStringList rcptReplies;
    QString lastCommand;
    // Stays 0 until a reply is complete, which fail takes as no refusal by the server.
    int lastCode = 0;  // of the last complete reply
    QString lastReply;
    std::FILE* file = nullptr;
    // Progress over the whole send.
    qint64 doneBefore = 0;
    // Left at 0 by connect, which keeps Progress from reporting during login.
    qint64 total = 0;
    qint64 uploaded = 0;
    Clock::time_point lastProgress{};
    SmtpSession* session = nullptr;
};

struct SmtpCallbacks {
    static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        auto* t = static_cast<SmtpSession::Transfer*>(user);
        // Passes on the protocol lines alone; curl's own remarks, TLS records and the message's
        // bytes are dropped here.
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
        const QString text = QString::fromLatin1(data, static_cast<qsizetype>(size));
        // "250-SIZE\r\n250 HELP\r\n" would give two calls of line; skipping empty parts drops the
        // piece after the last line end.
        for (const QString& part : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            t->session->line(type == CURLINFO_HEADER_OUT, part, *t);
        }
        return 0;
    }

    static size_t Read(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<SmtpSession::Transfer*>(user);
        // Aborting makes curl_easy_perform return early, and perform then throws Cancelled.
        if (t->session->cancelled_) return CURL_READFUNC_ABORT;
        const size_t n = std::fread(buffer, size, count, t->file);
        if (n == 0 && std::ferror(t->file)) return CURL_READFUNC_ABORT;
        // A count of 0 at the end of the file tells curl that the message is complete.
        return n;
    }

    // Claims all bytes as consumed, since a smaller count would make curl fail the transfer;
    // without this function curl would write the data to standard output.
    static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

    // Curl also calls this while it waits for the server, so a cancel takes effect even when no
    // message data is being read. A nonzero return ends the transfer.
    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<SmtpSession::Transfer*>(user);
        if (t->session->cancelled_) return 1;
        t->uploaded = static_cast<qint64>(ulnow);
        const auto now = Clock::now();
        // Reports at least 50 ms apart. With 2000 bytes done before, 500 uploaded and a total of
        // 6000, the report is 2500 of 6000.
        if (t->total > 0 && now - t->lastProgress >= std::chrono::milliseconds(50)) {
            t->lastProgress = now;
            t->session->reporter_.progress(t->doneBefore + t->uploaded, t->total);
        }
        return 0;
    }
};

// The flag is an atomic, which cannot be copied, so the session refers to the caller's own: it
// must outlive the session and may be set from another thread while perform blocks.
SmtpSession::SmtpSession(Reporter& reporter, const std::atomic<bool>& cancelled)
    : reporter_(reporter), cancelled_(cancelled) {}

SmtpSession::~SmtpSession() { close(); }

// Ties replies to commands: a sent line becomes lastCommand, and the replies after it are read in
// its light. lastCommand keeps the unmasked text; the log gets the masked form.
void SmtpSession::line(bool sent, const QString& text, Transfer& t) {
    if (sent) {
        t.lastCommand = text;
        reporter_.debug(masker_.sent(text));
        return;
    }
    // Any line from the server counts; fail uses this to tell a server that stopped answering from
    // one that never spoke.
    greeted_ = true;
    masker_.received(text);
    reporter_.debug(text);
    // The reply to the QUIT curl sends after a failure is not the failure.
    if (!IsFinalReplyLine(text) || t.lastCommand == u"QUIT") return;
    // Reached only for the last line of a reply, so of a reply in several lines just that one is
    // kept.
    t.lastCode = ReplyCode(text);
    t.lastReply = text;
    // Replies come in the order of the RCPT commands, so appending keeps the codes aligned with
    // batch. The size check stops the list from growing past it.
    if (t.lastCommand.startsWith(u"RCPT TO:") && t.rcptCodes.size() < t.batch.size()) {
        t.rcptCodes.push_back(t.lastCode);
        t.rcptReplies << text;
    }
}

// Replaces any earlier handle and sets what holds for the whole session; the pointers to a single
// transfer's state are left to perform.
void SmtpSession::prepare(const ServerSettings& server, const Timeouts& timeouts) {
    close();
    curl_ = curl_easy_init();
    if (curl_ == nullptr) Raise(err::MailSetup);
    CURL* c = Handle(curl_);
    host_ = server.host;
    greeted_ = false;

    // The address is put together part by part, so a host name cannot add a
    // path, a user or another scheme to it.
    CURLU* url = curl_url();
    const QByteArray host = server.host.toUtf8();
    // A port of 0 or less picks the default: 465 for TLS from the start, 25 for plain text and
    // STARTTLS alike.
    const int port = server.port > 0 ? server.port : (server.security == Security::Tls ? 465 : 25);
    const bool ok =
        curl_url_set(url, CURLUPART_SCHEME, server.security == Security::Tls ? "smtps" : "smtp",
                     0) == CURLUE_OK &&
        !host.isEmpty() && curl_url_set(url, CURLUPART_HOST, host.constData(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_PORT, QByteArray::number(port).constData(), 0) == CURLUE_OK;
    if (!ok) {
        // The session does not hold this URL yet, so close would not free it.
        curl_url_cleanup(url);
        throw KestromError(err::HostNotFound, QStringLiteral("The host name ") + server.host +
                                                  QStringLiteral(" is not valid."));
    }
    // Curl keeps using this object by its pointer, so it has to live as long as the handle; close
    // frees it.
    url_ = url;
    // The path names the client in EHLO.
    const QByteArray helo =
        '/' + (server.clientName.isEmpty() ? QByteArray("localhost") : server.clientName.toUtf8());
    // Encoded here because curl decodes the path again before it uses it as the client's name.
    curl_url_set(url, CURLUPART_PATH, helo.constData(), CURLU_URLENCODE);
    curl_easy_setopt(c, CURLOPT_CURLU, url);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Keeps curl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Needed for more than the log: curl calls the debug function only in verbose mode, and the
    // reply codes reach line through it.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &SmtpCallbacks::Debug);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &SmtpCallbacks::Discard);
    // Curl calls the progress function only with this set to 0, and cancelling while waiting
    // depends on that.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &SmtpCallbacks::Progress);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    // Curl takes whole seconds here, so milliseconds are rounded up: 1500 gives (1500 + 999) /
    // 1000 = 2. The floor of 1 matters for a timeout of 0, which would otherwise select curl's
    // default.
    const long responseSeconds =
        std::max<long>(1, static_cast<long>((timeouts.response.count() + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds);
    // Covers a stalled upload, where no reply is due yet: less than 1 byte a second over this time
    // ends the transfer as timed out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, responseSeconds);
    // One refused recipient would otherwise end the whole transaction; send sorts the refusals out
    // afterwards.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    // STARTTLS chosen means TLS or nothing: no fall back to plain text.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     server.security == Security::StartTls ? static_cast<long>(CURLUSESSL_ALL)
                                                           : static_cast<long>(CURLUSESSL_NONE));
    if (!server.trustedCertificates.isEmpty()) {
        trustedBundle_ = TrustedBundle(c, server.trustedCertificates);
        // Curl does not copy the certificates, so trustedBundle_ must stay unchanged while the
        // handle can still connect.
        curl_blob blob{trustedBundle_.data(), static_cast<size_t>(trustedBundle_.size()),
                       CURL_BLOB_NOCOPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    // Curl copies both strings, so the temporaries may go. Without a user no login is attempted.
    if (!server.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, server.user.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    }
}

int SmtpSession::perform(Transfer& t) {
    CURL* c = Handle(curl_);
    t.session = this;
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    // Cleared so that fail cannot quote text left by an earlier transfer.
    errorBuffer_[0] = 0;
    const CURLcode result = curl_easy_perform(c);
    long opened = 0;
    // Counts connections newly opened by this transfer; 0 means that the existing one was reused.
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &opened);
    connections_ += opened;
    // A cancel takes precedence over whatever result curl returned.
    if (result == CURLE_ABORTED_BY_CALLBACK || cancelled_) throw Cancelled{};
    return static_cast<int>(result);
}

// Ends in an exception on every path. Failures curl names precisely come first, then a server
// reply of 400 or above, then broken connections. A last reply of "554 5.7.1 Rejected" gives error
// 554 with the text "5.7.1 Rejected", as mid(4) cuts the code and its separator.
void SmtpSession::fail(int result, const Transfer& t) {
    const QString detail = QString::fromLocal8Bit(errorBuffer_);
    switch (static_cast<CURLcode>(result)) {
        case CURLE_COULDNT_RESOLVE_HOST:
            throw KestromError(err::HostNotFound, QStringLiteral("The host name ") + host_ +
                                                      QStringLiteral(" cannot be resolved."));
        case CURLE_COULDNT_CONNECT: {
            long osErrno = 0;
            curl_easy_getinfo(Handle(curl_), CURLINFO_OS_ERRNO, &osErrno);
            Raise(SocketErrorNumber(osErrno));
        }
        case CURLE_OPERATION_TIMEDOUT:
            Raise(greeted_ ? err::MailTimedOut : err::NoAnswer);
        // Arises when STARTTLS was demanded and the server does not offer or refuses it.
        case CURLE_USE_SSL_FAILED:
            Raise(err::StartTlsRefused);
        case CURLE_PEER_FAILED_VERIFICATION:
            throw KestromError(err::CertificateRejected,
                               ErrorDescription(err::CertificateRejected) + u' ' + detail);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            throw KestromError(err::TlsFailed, ErrorDescription(err::TlsFailed) + u' ' + detail);
        case CURLE_READ_ERROR:
            throw KestromError(err::FileAccess,
                               QStringLiteral("The message could not be read for sending."));
        default:
            break;
    }
    // The server said no: its reply is the error.
    if (t.lastCode >= 400) throw KestromError(t.lastCode, t.lastReply.mid(4));
    // Reached when the last reply was no refusal, for example a connection lost after a 354; had
    // the server refused first, its reply would have been reported instead.
    switch (static_cast<CURLcode>(result)) {
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            Raise(err::ConnectionReset);
        default:
            break;
    }
    throw KestromError(err::MailProtocol,
                       QString::fromLatin1(curl_easy_strerror(static_cast<CURLcode>(result))) +
                           (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
}

// A NOOP makes curl connect, secure and log in without starting a mail. The connection then stays
// with the handle for send.
void SmtpSession::connect(const ServerSettings& server, const Timeouts& timeouts) {
    connections_ = 0;
    prepare(server, timeouts);
    CURL* c = Handle(curl_);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    Transfer t;
    const int result = perform(t);
    // The handle outlives this call, so the command is taken off before later transfers use it.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    if (result != CURLE_OK) fail(result, t);
}

void SmtpSession::send(const Envelope& envelope) {
    if (curl_ == nullptr) Raise(err::MailSetup);
    CURL* c = Handle(curl_);
    std::FILE* file = std::fopen(QFile::encodeName(envelope.messageFile).constData(), "rb");
    if (file == nullptr) {
        throw KestromError(err::FileAccess,
                           QStringLiteral("The message could not be read for sending."));
    }
    // Closes the file on every way out, including the exceptions from perform and fail.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{file};
    std::fseek(file, 0, SEEK_END);
    const qint64 size = std::ftell(file);

    // An empty sender gives "<>", the null return path used for delivery reports.
    const QByteArray sender = '<' + envelope.sender.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &SmtpCallbacks::Read);
    // Lets curl announce the size in MAIL to servers that offer SIZE.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));

    const int count = static_cast<int>(envelope.recipients.size());
    const int per = MailTransport::kRecipientsPerTransaction;
    // Rounds up: were the limit 100, 250 recipients would give (250 + 99) / 100 = 3.
    qint64 transactions = (count + per - 1) / per;
    qint64 doneBytes = 0;
    // Recipients a 452 put off, sent first in the next transaction.
    std::vector<int> carried;
    int next = 0;
    while (!carried.empty() || next < count) {
        Transfer t;
        t.recipients = &envelope.recipients;
        t.batch = std::move(carried);
        // A moved-from vector has no guaranteed content, so it is emptied before this round adds
        // to it.
        carried.clear();
        while (static_cast<int>(t.batch.size()) < per && next < count) t.batch.push_back(next++);
        t.file = file;
        t.doneBefore = doneBytes;
        t.total = std::max<qint64>(transactions, 1) * size;

        curl_slist* rcpt = nullptr;
        std::vector<QByteArray> texts;
        texts.reserve(t.batch.size());
        for (int index : t.batch) {
            texts.push_back(envelope.recipients[index].toUtf8());
            rcpt = curl_slist_append(rcpt, texts.back().constData());
        }
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        // Measuring the size left the position at the end, and so does each transaction; without
        // this the next one would send nothing.
        std::rewind(file);
        int result = 0;
        try {
            result = perform(t);
        } catch (...) {
            // Curl holds only a pointer to the list, and the handle survives the exception, so the
            // list is detached before it is freed.
            curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
            curl_slist_free_all(rcpt);
            throw;
        }
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
        curl_slist_free_all(rcpt);

        // Every recipient answered and none taken: curl ends such a
        // transaction before the data, and it is no failure of the send.
        const bool answered = t.rcptCodes.size() == t.batch.size();
        int taken = 0;
        for (int code : t.rcptCodes) taken += code >= 200 && code < 300 ? 1 : 0;
        if (result != CURLE_OK && !(answered && taken == 0)) fail(result, t);

        // With codes 250, 452 and 550, the first recipient is accepted, the second carried over
        // and the third refused.
        QList<int> accepted;
        for (size_t i = 0; i < t.batch.size(); ++i) {
            const int code = i < t.rcptCodes.size() ? t.rcptCodes[i] : 0;
            if (code >= 200 && code < 300) {
                accepted << t.batch[i];
            } else if (code == 452 && taken > 0) {
                // Requires that another recipient was taken, so each round settles at least one
                // and the loop ends. If all answer 452, they are reported as refused instead of
                // being tried forever.
                carried.push_back(t.batch[i]);
            } else {
                const QString reply = i < static_cast<size_t>(t.rcptReplies.size())
                                          ? t.rcptReplies[static_cast<qsizetype>(i)]
                                          : QString();
                reporter_.refused(t.batch[i], code, reply);
            }
        }
        // Reported only once the transfer succeeded, so the server has taken the message and not
        // just the addresses.
        if (!accepted.isEmpty()) reporter_.accepted(accepted);
        if (!carried.empty()) ++transactions;
        doneBytes += size;
        // Bypasses the 50 ms limit, so the end of each transaction is reported.
        reporter_.progress(doneBytes, std::max<qint64>(transactions, 1) * size);
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
}

void SmtpSession::close() {
    // Makes repeated calls harmless: prepare closes before it builds, and the destructor closes
    // again.
    if (curl_ == nullptr) return;
    // Cleaning up the handle sends QUIT on its open connection; nothing of a
    // finished transfer may be called back then.
    curl_easy_setopt(Handle(curl_), CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(Handle(curl_), CURLOPT_NOPROGRESS, 1L);
    curl_easy_cleanup(Handle(curl_));
    curl_ = nullptr;
    // Freed after the handle, which refers to it until its cleanup is over.
    curl_url_cleanup(static_cast<CURLU*>(url_));
    url_ = nullptr;
}

}  // namespace kestrom::net
