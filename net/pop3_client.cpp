/*
 * Runs one POP3 session as a state machine: step_ names the reply awaited, readLines() routes each
 * line by it to answer(), capabilityLine() or bodyLine(), and these send the next command.
 * connectToServer() goes through greeting, optional TLS, USER, PASS and STAT; a later fetch or
 * removal runs its own chain up to finish(). Commands are not queued, so a caller waits for done()
 * before asking for the next thing. fail() drops the stream before it signals, so after a failure
 * only a new connectToServer() helps.
 */
#include "net/pop3_client.h"

#include <QCoreApplication>
#include <algorithm>

#include "net/net_errors.h"
#include "platform/error_catalogue.h"

namespace kestrom::net {

namespace {

bool IsOk(const QByteArray& line) { return line.startsWith("+OK"); }

// "-ERR no such message" gives "no such message"; a bare "-ERR" gives an empty text, for which
// fail() puts in the catalogue's description.
QString ReplyText(const QByteArray& line) {
    const qsizetype space = line.indexOf(' ');
    return space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
}

// A refused USER or PASS: [IN-USE], [LOGIN-DELAY], [SYS/...] say that the
// login itself may well be right.
int LoginRefusal(int refused, const QString& reply) {
    // "[IN-USE] locked" gives kMailboxUnavailable, while "[AUTH] bad login" and a reply without a
    // bracket keep the caller's number.
    return reply.startsWith(u'[') && !reply.startsWith(u"[AUTH]", Qt::CaseInsensitive)
               ? kMailboxUnavailable
               : refused;
}

}  // namespace

Pop3Client::Pop3Client(QObject* parent) : QObject(parent), input_(kLongestLine) {}

Pop3Client::~Pop3Client() { abort(); }

void Pop3Client::connectToServer(const ServerSettings& server) {
    abort();
    server_ = server;
    masker_ = ProtocolMasker();
    count_ = 0;
    fetched_ = 0;
    message_.clear();
    greeted_ = false;
    capabilitiesKnown_ = offersTop_ = false;
    input_.clear();

    // The factory's pointer is released to Qt ownership: this object becomes the parent, and
    // abort() deletes the stream earlier.
    stream_ = streams_().release();
    stream_->setParent(this);
    connect(stream_, &ByteStream::readyRead, this, &Pop3Client::readLines);
    connect(stream_, &ByteStream::failed, this, &Pop3Client::streamFailed);
    connect(stream_, &ByteStream::closed, this, &Pop3Client::closedByServer);
    connect(stream_, &ByteStream::silent, this, &Pop3Client::timedOut);
    // Once connected, the greeting is an answer like any other.
    connect(stream_, &ByteStream::connected, this, [this] {
        // With TLS from the first byte the greeting follows the handshake, so the step stays
        // Connecting until the encrypted signal.
        if (server_.security == Security::Tls) return;
        step_ = Step::Greeting;
        stream_->watchSilence(timeouts_.response);
    });
    connect(stream_, &ByteStream::encrypted, this, [this] {
        // Two ways lead here: after STLS the server sends no second greeting, so the login starts
        // at once; otherwise the greeting is still to come.
        if (step_ == Step::Handshake) return login();
        step_ = Step::Greeting;
        stream_->watchSilence(timeouts_.response);
    });

    // A port of 0 or less takes the standard one: 995 for TLS from the first byte, 110 for the
    // rest, STLS included.
    const int port = server.port > 0 ? server.port : (server.security == Security::Tls ? 995 : 110);
    step_ = Step::Connecting;
    stream_->watchSilence(timeouts_.connect);
    stream_->open({server.host, static_cast<quint16>(port), server.security == Security::Tls,
                   server.trustedCertificates});
}

void Pop3Client::fetch(int number) { startFetch(number, false); }

void Pop3Client::fetchHeader(int number) { startFetch(number, true); }

void Pop3Client::startFetch(int number, bool headerOnly) {
    fetched_ = number;
    headerOnly_ = headerOnly;
    message_.clear();
    size_ = 0;
    // CAPA is asked at most once per connection, and only when a header is wanted; fetched_ keeps
    // the number for the LIST that follows.
    if (headerOnly && !capabilitiesKnown_) return send("CAPA", Step::Capa);
    send("LIST " + QByteArray::number(number), Step::List);
}

// Relies on fetched_, which connectToServer() sets back to 0, so a fetch on this connection has to
// come first.
void Pop3Client::remove() { remove(fetched_); }

void Pop3Client::remove(int number) { send("DELE " + QByteArray::number(number), Step::Dele); }

void Pop3Client::quit() {
    if (stream_ == nullptr || !stream_->isOpen()) {
        abort();
        // Queued, so that the caller gets done() after quit() has returned, as it would with a
        // live server.
        QMetaObject::invokeMethod(this, &Pop3Client::done, Qt::QueuedConnection);
        return;
    }
    send("QUIT", Step::Quit);
}

void Pop3Client::abort() {
    step_ = Step::Idle;
    if (stream_ != nullptr) {
        // stream_ is emptied and the signals are cut before close(), so closing cannot re-enter
        // closedByServer(). The deletion is deferred because abort() may be running inside one of
        // this stream's own signals.
        ByteStream* stream = stream_;
        stream_ = nullptr;
        stream->disconnect(this);
        stream->close();
        stream->deleteLater();
    }
}

void Pop3Client::send(const QByteArray& command, Step next) {
    if (stream_ == nullptr || !stream_->isOpen()) {
        fail(err::MailSessionLost);
        return;
    }
    step_ = next;
    Q_EMIT debug(masker_.sent(QString::fromUtf8(command)));
    stream_->write(command + "\r\n");
    stream_->watchSilence(timeouts_.response);
}

void Pop3Client::readLines() {
    QByteArray line;
    // stream_ is tested again for each line, since handling the previous one may have ended the
    // session.
    while (stream_ != nullptr && input_.next(*stream_, line)) {
        // Message and capability lines bypass the debug log and the masker; only command replies
        // reach them.
        if (step_ == Step::Body) {
            bodyLine(std::move(line));
        } else if (step_ == Step::CapaList) {
            capabilityLine(line);
        } else {
            Q_EMIT debug(QString::fromUtf8(line));
            masker_.received(QString::fromUtf8(line));
            answer(line);
        }
    }
    if (stream_ != nullptr && input_.overflowed()) {
        fail(kReplyTooLong,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The mail server sent a line longer than a megabyte."));
    }
}

void Pop3Client::answer(const QByteArray& line) {
    const bool ok = IsOk(line);
    switch (step_) {
        case Step::Greeting:
            // Even a refusing greeting counts as an answer: timedOut() uses this flag to choose
            // its error.
            greeted_ = true;
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            if (server_.security == Security::StartTls) return send("STLS", Step::StartTls);
            return login();
        case Step::StartTls:
            if (!ok) return fail(err::StartTlsRefused);
            // Set before startTls(), because the encrypted handler recognises the STLS case by
            // this step; a line arriving meanwhile is ignored.
            step_ = Step::Handshake;
            // Nothing that came in the clear counts once the connection is secure.
            input_.clear();
            stream_->startTls();
            return;
        case Step::User:
            if (!ok)
                return fail(LoginRefusal(err::Pop3UserRefused, ReplyText(line)), ReplyText(line));
            return send("PASS " + server_.password.toUtf8(), Step::Pass);
        case Step::Pass:
            if (!ok)
                return fail(LoginRefusal(err::Pop3PasswordRefused, ReplyText(line)),
                            ReplyText(line));
            return send("STAT", Step::Stat);
        case Step::Stat: {
            // "+OK 3 1024" gives a count of 3. A refusal, or a second word that is no number,
            // leaves the flag false and ends the session.
            const QList<QByteArray> parts = line.split(' ');
            bool number = false;
            if (ok && parts.size() >= 2) count_ = parts[1].toInt(&number);
            if (!number) return fail(err::MailProtocol, ReplyText(line));
            return finish();
        }
        case Step::Capa:
            capabilitiesKnown_ = true;
            // A server without CAPA is no failure: offersTop_ stays false, and headers are then
            // read through RETR.
            if (!ok) return send("LIST " + QByteArray::number(fetched_), Step::List);
            step_ = Step::CapaList;
            capabilityBytes_ = 0;
            return;
        case Step::List: {
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            const QList<QByteArray> parts = line.split(' ');
            // "+OK 2 5120" gives 5120. A shorter reply leaves 0, and then only the count in
            // bodyLine() enforces the limit.
            if (parts.size() >= 3) size_ = parts[2].toLongLong();
            if (!headerOnly_ && size_ > limits_.message) {
                return fail(kTooMuchData,
                            QCoreApplication::translate("kestrom::net::Messages",
                                                        "The message is larger than %1.")
                                .arg(SizeText(limits_.message)));
            }
            if (headerOnly_ && offersTop_) {
                return send("TOP " + QByteArray::number(fetched_) + " 0", Step::Top);
            }
            return send("RETR " + QByteArray::number(fetched_), Step::Retr);
        }
        case Step::Top:
            // A server may list TOP and still refuse it: the whole message then.
            if (!ok) return send("RETR " + QByteArray::number(fetched_), Step::Retr);
            return retrieve();
        case Step::Retr:
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            return retrieve();
        case Step::Dele:
            if (!ok) return fail(err::MailProtocol, ReplyText(line));
            return finish();
        case Step::Quit:
            // The reply to QUIT is not examined; refused or not, the session is over.
            abort();
            Q_EMIT done();
            return;
        case Step::Idle:
        case Step::Connecting:
        case Step::Handshake:
        case Step::CapaList:
        case Step::Body:
            return;
    }
}

void Pop3Client::capabilityLine(const QByteArray& line) {
    if (line == ".") return send("LIST " + QByteArray::number(fetched_), Step::List);
    // The 2 stands for the line end, which the line no longer holds.
    capabilityBytes_ += line.size() + 2;
    if (capabilityBytes_ > kLongestReply) {
        return fail(kReplyTooLong,
                    QCoreApplication::translate("kestrom::net::Messages",
                                                "The mail server's capability list is too long."));
    }
    if (line.trimmed().split(' ').value(0).toUpper() == "TOP") offersTop_ = true;
}

void Pop3Client::retrieve() {
    step_ = Step::Body;
    received_ = 0;
    inHeader_ = true;
    Q_EMIT progress(0, size_);
}

void Pop3Client::bodyLine(QByteArray line) {
    if (line == ".") {
        // The listed size may be 0 or too small, so the final total is never below what was
        // received.
        Q_EMIT progress(received_, std::max(size_, received_));
        return finish();
    }
    received_ += line.size() + 2;
    // A reply that runs past what the message can hold has lost its end.
    const qint64 bound =
        headerOnly_ ? std::max(limits_.message, size_ + limits_.header) : limits_.message;
    if (received_ > bound) {
        return fail(kTooMuchData,
                    QCoreApplication::translate("kestrom::net::Messages",
                                                "The mail server sent more than %1 for the "
                                                "message without ending it.")
                        .arg(SizeText(bound)));
    }
    // Undoes the sender's dot doubling. The end test had to come first: "." ends the message,
    // while ".." is a line holding one dot.
    if (line.startsWith("..")) line.remove(0, 1);
    // Body lines of a header fetch are dropped here but were already counted. The blank line that
    // ends the header is itself kept.
    if (headerOnly_ && !inHeader_) return;
    if (line.isEmpty()) inHeader_ = false;
    if (headerOnly_ && received_ > limits_.header) {
        return fail(kTooMuchData,
                    QCoreApplication::translate("kestrom::net::Messages",
                                                "The message's header is larger than %1.")
                        .arg(SizeText(limits_.header)));
    }
    message_ += line;
    message_ += "\r\n";
}

void Pop3Client::login() {
    if (server_.user.isEmpty()) return fail(err::Pop3UserRefused);
    send("USER " + server_.user.toUtf8(), Step::User);
}

void Pop3Client::finish() {
    if (stream_) stream_->watchSilence(std::chrono::milliseconds(0));
    // Idle is set before the signal, so a slot of done() can start the next command directly.
    step_ = Step::Idle;
    Q_EMIT done();
}

void Pop3Client::fail(int number, const QString& description) {
    abort();
    Q_EMIT failed(
        KestromError(number, description.isEmpty() ? ErrorDescription(number) : description));
}

void Pop3Client::streamFailed(StreamFailure failure, const QString& detail) {
    // Once QUIT is out, a broken connection is as good as the reply.
    if (step_ == Step::Quit) {
        abort();
        Q_EMIT done();
        return;
    }
    const KestromError error = MailStreamError(failure, detail, server_.host);
    fail(error.number(), error.description());
}

void Pop3Client::closedByServer() {
    // What the server sent before it closed still counts.
    readLines();
    // A line just read may have ended the session, and its outcome has then been signalled.
    if (stream_ == nullptr) return;
    if (step_ == Step::Quit) {
        abort();
        Q_EMIT done();
        return;
    }
    // A close between commands stays silent here; the next command finds no stream and reports
    // MailSessionLost.
    if (step_ == Step::Idle) return abort();
    fail(err::ConnectionReset);
}

void Pop3Client::timedOut() { fail(greeted_ ? err::MailTimedOut : err::NoAnswer); }

}  // namespace kestrom::net
