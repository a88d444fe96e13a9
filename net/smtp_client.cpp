/*
 * Carries an SMTP session over one stream without blocking: command() queues a handler and writes
 * a line, readInput() gathers reply lines, and handle() gives each whole reply to the oldest
 * handler, so handlers must be queued in the order of the writes. Connecting chains greeting,
 * EHLO, optional STARTTLS and login up to Phase::Ready, where send() is accepted; it splits the
 * recipients into transactions, and pumpMessage() feeds the message as the stream drains. abort()
 * raises epoch_, and code that goes on after emitting a signal compares it, because a slot may
 * have ended the session.
 */
#include "net/smtp_client.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

#include "net/net_errors.h"
#include "platform/error_catalogue.h"

namespace kestrom::net {

namespace {

// Message bytes handed to the stream ahead of the network.
constexpr qint64 kWriteAhead = 256 * 1024;
// A chunk is added while fewer than 262144 bytes wait, so at most 327679 bytes are queued, plus
// any doubled dots.
constexpr qint64 kChunk = 64 * 1024;

// The intermediate codes 334 and 354 do not count as positive; the handlers that expect them test
// for them by value.
bool IsPositive(int code) { return code >= 200 && code < 300; }

// A host name or address as a connection takes it: nothing that could end
// or change the name.
bool ValidHost(const QString& host) {
    // The empty text needs its own test, since all_of is true for it. Colons and brackets let
    // addresses such as "[::1]" through.
    return !host.isEmpty() && std::all_of(host.begin(), host.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':' ||
               c == u'[' || c == u']';
    });
}

// A text that can go into a command as it is: no line end, no control
// character, nothing that closes the angle brackets around an address.
bool Sendable(const QString& text) {
    // An empty text passes, so an empty sender goes out as "MAIL FROM:<>". Letters beyond ASCII
    // pass too; SMTPUTF8 is for them.
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127 || c == u'<' || c == u'>';
    });
}

bool IsAscii(const QByteArray& bytes) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the comparison without
    // the cast.
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The reply code of a reply line; -1 when it has none.
int CodeOf(const QByteArray& line) {
    // "250", "250 OK" and "250-SIZE" all give 250; "2500" and "25" give -1.
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return -1;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// Appends the bytes with a dot doubled at the start of each line, so that
// no line of the message reads as its end.
void AppendStuffed(QByteArray& out, const QByteArray& in, bool& atLineStart) {
    // atLineStart outlives the call because a chunk may end anywhere: after a chunk ending in a
    // line feed, a next chunk ".b" becomes "..b", while after "a" it stays ".b". Only a line feed
    // counts as a line end.
    qsizetype from = 0;
    while (from < in.size()) {
        if (atLineStart && in[from] == '.') out += '.';
        const qsizetype lf = in.indexOf('\n', from);
        const qsizetype end = lf < 0 ? in.size() : lf + 1;
        out.append(in.constData() + from, end - from);
        atLineStart = lf >= 0;
        from = end;
    }
}

}  // namespace

// The state of one envelope, shared by the handlers of its commands and alive as long as one of
// them holds it. batch, codes and replies run in parallel: entry i of each belongs to the same
// recipient.
struct SmtpClient::Transaction {
    std::vector<int> batch;  // indexes into the recipients
    std::vector<int> codes;  // the reply to each RCPT
    QStringList replies;
    int answered = 0;
    // Several handlers may ask for the evaluation; this makes it happen once, so nobody is refused
    // or carried over twice.
    bool evaluated = false;
    QList<int> taken;  // the recipients the server accepted
};

// The lines "250-one" and "250 two" give "one two".
QString SmtpClient::Reply::text() const {
    QStringList lines;
    for (const QByteArray& t : texts) lines << QString::fromUtf8(t).trimmed();
    return lines.join(u' ').trimmed();
}

QString SmtpClient::Reply::display() const {
    const QString t = text();
    return t.isEmpty() ? QString::number(code) : QString::number(code) + u' ' + t;
}

SmtpClient::SmtpClient(QObject* parent) : QObject(parent), input_(kLongestReply) {}

SmtpClient::~SmtpClient() { abort(); }

// Matches a whole word or the form with an equals sign: "AUTH" finds "AUTH PLAIN" and
// "AUTH=LOGIN". The name must be given in capitals, as afterEhlo() stores the lines that way.
bool SmtpClient::offers(const QByteArray& extension) const {
    for (const QByteArray& line : extensions_) {
        const QByteArray word = line.split(' ').value(0);
        if (word == extension || word.startsWith(extension + '=')) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Connect: greeting, EHLO, STARTTLS, AUTH

void SmtpClient::connectToServer(const ServerSettings& server) {
    abort();
    server_ = server;
    masker_ = ProtocolMasker();
    connections_ = 0;
    greeted_ = secured_ = closed_ = false;
    extensions_.clear();
    input_.clear();
    replyLines_.clear();
    replyBytes_ = 0;
    const QString host = server.host.trimmed();
    if (!ValidHost(host)) {
        return failLater(
            err::HostNotFound,
            QCoreApplication::translate("kestrom::net::Messages", "The host name ") + server.host +
                QCoreApplication::translate("kestrom::net::Messages", " is not valid."));
    }
    ++connections_;
    stream_ = streams_().release();
    stream_->setParent(this);
    connect(stream_, &ByteStream::readyRead, this, &SmtpClient::readInput);
    connect(stream_, &ByteStream::bytesWritten, this, &SmtpClient::pumpMessage);
    connect(stream_, &ByteStream::failed, this, &SmtpClient::streamFailed);
    connect(stream_, &ByteStream::closed, this, &SmtpClient::closedByServer);
    connect(stream_, &ByteStream::silent, this, &SmtpClient::timedOut);
    connect(stream_, &ByteStream::connected, this, [this] {
        if (server_.security == Security::Tls) return;
        phase_ = Phase::Greeting;
        watch();
    });
    connect(stream_, &ByteStream::encrypted, this, &SmtpClient::onSecured);

    // Without a port, TLS from the first byte takes 465 and the other modes take 25, STARTTLS
    // included.
    const int port = server.port > 0 ? server.port : (server.security == Security::Tls ? 465 : 25);
    phase_ = Phase::Connecting;
    // No command asks for the greeting, so its handler is queued by hand before the stream opens;
    // otherwise handle() would find nobody waiting and drop the 220.
    pending_.push_back([this](const Reply& reply) {
        if (reply.code != 220) return failWith(reply);
        ehlo();
    });
    stream_->watchSilence(timeouts_.connect);
    stream_->open({host, static_cast<quint16>(port), server.security == Security::Tls,
                   server.trustedCertificates});
}

void SmtpClient::onSecured() {
    secured_ = true;
    // After STARTTLS there is no second greeting. The extensions learned in the clear are dropped,
    // and EHLO is asked again over TLS.
    if (phase_ == Phase::Handshake) {
        phase_ = Phase::Greeting;
        extensions_.clear();
        return ehlo();
    }
    // TLS from the first byte: the greeting comes now.
    phase_ = Phase::Greeting;
    watch();
}

void SmtpClient::ehlo() {
    QByteArray name = server_.clientName.trimmed().toUtf8();
    // An empty name, or one with a space, a control character or an angle bracket, would spoil the
    // command, so "localhost" replaces it.
    if (name.isEmpty() || !Sendable(server_.clientName) || name.contains(' ')) name = "localhost";
    command("EHLO " + name, [this, name](const Reply& reply) {
        if (IsPositive(reply.code)) return afterEhlo(reply);
        // A server before ESMTP.
        if (reply.code < 500) return failWith(reply);
        // Only a code of 500 or more leads to HELO. With the extensions emptied, a required
        // STARTTLS or a login then fails in afterHello() or authenticate().
        command("HELO " + name, [this](const Reply& hello) {
            if (!IsPositive(hello.code)) return failWith(hello);
            extensions_.clear();
            afterHello();
        });
    });
}

void SmtpClient::afterEhlo(const Reply& reply) {
    extensions_.clear();
    // The first line carries the server's own greeting, so extensions start at index 1. "size
    // 1000" is stored as "SIZE 1000", ready for plain comparison.
    for (qsizetype i = 1; i < reply.texts.size(); ++i) {
        extensions_ << reply.texts[i].simplified().toUpper();
    }
    afterHello();
}

void SmtpClient::afterHello() {
    // This runs once before and once after the handshake; secured_ keeps the second pass from
    // asking for STARTTLS again.
    if (server_.security == Security::StartTls && !secured_) {
        // STARTTLS chosen means TLS or nothing: no login in the clear.
        if (!offers("STARTTLS")) {
            return fail(err::StartTlsRefused, ErrorDescription(err::StartTlsRefused));
        }
        return command("STARTTLS", [this](const Reply& reply) {
            if (reply.code != 220) {
                return fail(err::StartTlsRefused,
                            ErrorDescription(err::StartTlsRefused) + u' ' + reply.display());
            }
            // onSecured() tells the two kinds of TLS apart by this phase, and watch() needs it as
            // well, since no handler is queued during the handshake.
            phase_ = Phase::Handshake;
            // Nothing that came in the clear counts once the connection is secure.
            input_.clear();
            stream_->startTls();
            watch();
        });
    }
    if (!server_.user.isEmpty()) return authenticate();
    connected();
}

void SmtpClient::authenticate() {
    QByteArrayList mechanisms;
    for (const QByteArray& line : extensions_) {
        QByteArrayList words = line.split(' ');
        const QByteArray first = words.takeFirst();
        // Both spellings are gathered: "AUTH PLAIN LOGIN" and "AUTH=PLAIN LOGIN" each add PLAIN
        // and LOGIN. The order of the tests below, not the server's, decides which one is used.
        if (first == "AUTH") mechanisms += words;
        if (first.startsWith("AUTH=")) mechanisms << first.mid(5) << words;
    }
    if (mechanisms.isEmpty()) {
        // Never a password to a server that takes no login.
        return fail(kNoLoginOffered,
                    QCoreApplication::translate(
                        "kestrom::net::Messages",
                        "A user name is set for the mail server, and the server offers "
                        "no login (AUTH). Nothing was sent."));
    }
    const QByteArray user = server_.user.toUtf8();
    const QByteArray password = server_.password.toUtf8();
    auto done = [this](const Reply& reply) { authenticated(reply); };
    if (mechanisms.contains("PLAIN")) {
        // The PLAIN answer is an empty authorisation identity, the user and the password, parted
        // by zero bytes and sent as Base64 along with the command.
        return command("AUTH PLAIN " + ('\0' + user + '\0' + password).toBase64(), done);
    }
    if (mechanisms.contains("LOGIN")) {
        // The name and the password each wait for a 334. That reply also makes the masker hide the
        // line sent next, so neither shows in the debug log. Another code goes to authenticated(),
        // which decides on it.
        return command("AUTH LOGIN", [this, user, password, done](const Reply& reply) {
            if (reply.code != 334) return done(reply);
            command(user.toBase64(), [this, password, done](const Reply& name) {
                if (name.code != 334) return done(name);
                command(password.toBase64(), done);
            });
        });
    }
    if (mechanisms.contains("CRAM-MD5")) {
        return command("AUTH CRAM-MD5", [this, user, password, done](const Reply& reply) {
            if (reply.code != 334) return done(reply);
            // The decoded challenge is hashed with the password as the HMAC key, so the password
            // itself does not travel; the answer is the user name, a space and the digest in hex.
            const QByteArray challenge = QByteArray::fromBase64(reply.texts.value(0).trimmed());
            const QByteArray digest =
                QMessageAuthenticationCode::hash(challenge, password, QCryptographicHash::Md5)
                    .toHex();
            command((user + ' ' + digest).toBase64(), done);
        });
    }
    fail(kNoLoginOffered,
         QCoreApplication::translate(
             "kestrom::net::Messages",
             "The mail server offers no login this program can use (it offers ") +
             QString::fromLatin1(mechanisms.join(' ')) +
             QCoreApplication::translate("kestrom::net::Messages", "). Nothing was sent."));
}

void SmtpClient::authenticated(const Reply& reply) {
    if (!IsPositive(reply.code)) return failWith(reply);
    connected();
}

void SmtpClient::connected() {
    // Ready is set before done(), so a slot may call send() straight from the signal.
    phase_ = Phase::Ready;
    watch();
    Q_EMIT done();
}

// ---------------------------------------------------------------------------
// Send: transactions of at most a hundred recipients

void SmtpClient::send(const Envelope& envelope) {
    if (phase_ != Phase::Ready || !stream_) {
        // Idle means there is no session; another phase means that connecting, sending or quitting
        // is under way.
        const bool busy = phase_ != Phase::Idle;
        return failLater(busy ? err::MailBusy : err::MailSessionLost,
                         ErrorDescription(busy ? err::MailBusy : err::MailSessionLost));
    }
    // closedByServer() keeps quiet about a close in the Ready phase; it comes to light here.
    if (closed_ || !stream_->isOpen()) {
        return failLater(err::ConnectionReset, ErrorDescription(err::ConnectionReset));
    }
    if (!Sendable(envelope.sender)) {
        return failLater(err::NotValid, QCoreApplication::translate(
                                            "kestrom::net::Messages",
                                            "The sender address holds a line break or a control "
                                            "character."));
    }
    QFile file(envelope.messageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return failLater(err::FileAccess,
                         QCoreApplication::translate("kestrom::net::Messages",
                                                     "The message could not be read for sending."));
    }
    size_ = file.size();
    // The file is scanned in pieces of 1 MiB until one holds a byte above 127, which decides
    // whether BODY=8BITMIME is asked for.
    eightBit_ = false;
    while (!eightBit_ && !file.atEnd()) eightBit_ = !IsAscii(file.read(1 << 20));
    for (const QByteArray& line : extensions_) {
        const QByteArrayList words = line.split(' ');
        // A SIZE without a number, or with 0, sets no limit. With "SIZE 1000", a message of 1200
        // bytes ends here with 552 before its envelope is sent.
        const qint64 limit = words.value(1).toLongLong();
        if (words.value(0) == "SIZE" && limit > 0 && size_ > limit) {
            return failLater(
                552, QCoreApplication::translate("kestrom::net::Messages",
                                                 "The message (%1 bytes) is larger than the mail "
                                                 "server takes (%2 bytes).")
                         .arg(size_)
                         .arg(limit));
        }
    }
    messagePath_ = envelope.messageFile;
    recipients_ = envelope.recipients;
    sender_ = envelope.sender.toUtf8();
    pipelining_ = offers("PIPELINING");
    chunking_ = offers("CHUNKING");
    next_ = 0;
    carried_.clear();
    needReset_ = false;
    inFlight_ = 0;
    finished_ = 0;
    holdEnd_ = envelope.holdEnd;
    heldEnd_ = nullptr;
    // Set at once, although the first command is sent later, so that a second send() meanwhile is
    // told the client is busy.
    phase_ = Phase::Sending;
    later([this] { startTransaction(); });
}

bool SmtpClient::moreToSend() const {
    return !carried_.empty() || next_ < static_cast<int>(recipients_.size());
}

void SmtpClient::startTransaction() {
    const quint64 epoch = epoch_;
    auto t = std::make_shared<Transaction>();
    while (t->batch.empty() && moreToSend()) {
        // Recipients carried over from an earlier transaction go first, then new ones fill the
        // batch. Addresses refused on the way take no place in it, so 250 good ones with a limit
        // of 100 make batches of 100, 100 and 50.
        t->batch = std::move(carried_);
        carried_.clear();
        while (static_cast<int>(t->batch.size()) < MailTransport::kRecipientsPerTransaction &&
               next_ < static_cast<int>(recipients_.size())) {
            const int index = next_++;
            if (Sendable(recipients_[index])) {
                t->batch.push_back(index);
                continue;
            }
            Q_EMIT refused(index, 0,
                           QCoreApplication::translate(
                               "kestrom::net::Messages",
                               "The address holds a line break or a control character; "
                               "it was not sent."),
                           true);
            if (epoch != epoch_) return;
        }
    }
    // Nothing is left to send, but with pipelining an earlier message may still await its reply;
    // transactionEnded() finishes in that case.
    if (t->batch.empty()) {
        if (inFlight_ == 0) finish();
        return;
    }
    t->codes.assign(t->batch.size(), 0);
    for (size_t i = 0; i < t->batch.size(); ++i) t->replies << QString();
    ++inFlight_;

    // SMTPUTF8 depends on the addresses alone; bytes above 127 in the message are covered by
    // eightBit_.
    bool utf8 = !IsAscii(sender_);
    for (int index : t->batch) utf8 = utf8 || !IsAscii(recipients_[index].toUtf8());
    QByteArray mail = "MAIL FROM:<" + sender_ + '>';
    if (offers("SIZE")) mail += " SIZE=" + QByteArray::number(size_);
    if (eightBit_ && offers("8BITMIME")) mail += " BODY=8BITMIME";
    if (utf8 && offers("SMTPUTF8")) mail += " SMTPUTF8";
    Handler onMail = [this, t](const Reply& reply) {
        if (!IsPositive(reply.code)) return failWith(reply);
        // With pipelining the RCPT commands are queued along with MAIL, so only the step-by-step
        // way asks for the first one here.
        if (!pipelining_) nextRecipient(t);
    };
    // An envelope that ended without a message is still open at the server, and RSET clears it
    // before the next MAIL. The reply to RSET is not examined.
    const bool reset = needReset_;
    needReset_ = false;
    if (!pipelining_) {
        if (!reset) return command(mail, onMail);
        return command("RSET", [this, mail, onMail](const Reply&) { command(mail, onMail); });
    }
    // One group: the envelope and DATA (or the whole message by BDAT).
    if (reset) command("RSET", [](const Reply&) {});
    command(mail, onMail);
    for (size_t i = 0; i < t->batch.size() && epoch == epoch_; ++i) {
        // These handlers only note the replies. They come before the one to DATA or BDAT, so
        // evaluate() finds all codes filled in by then.
        command("RCPT TO:<" + recipients_[t->batch[i]].toUtf8() + '>', [t, i](const Reply& reply) {
            t->codes[i] = reply.code;
            t->replies[static_cast<qsizetype>(i)] = reply.display();
            ++t->answered;
        });
    }
    if (epoch != epoch_) return;
    if (chunking_) return sendMessage(t, true);
    command("DATA", [this, t](const Reply& reply) { dataAnswered(t, reply); });
}

void SmtpClient::nextRecipient(const TransactionPtr& t) {
    // The number of answers is also the index of the next recipient; when it reaches the batch
    // size, everyone has been asked.
    const size_t i = static_cast<size_t>(t->answered);
    if (i == t->batch.size()) return recipientsAnswered(t);
    command("RCPT TO:<" + recipients_[t->batch[i]].toUtf8() + '>',
            [this, t, i](const Reply& reply) {
                t->codes[i] = reply.code;
                t->replies[static_cast<qsizetype>(i)] = reply.display();
                ++t->answered;
                nextRecipient(t);
            });
}

// The replies to the RCPTs: who is taken, who comes again in the next
// transaction (452, when some were taken), who is refused.
bool SmtpClient::evaluate(const TransactionPtr& t) {
    if (t->evaluated) return true;
    t->evaluated = true;
    const quint64 epoch = epoch_;
    // Counted first because a 452 is carried over only if somebody was taken; otherwise the same
    // batch could come back without end. For the replies 250, 452 and 550, the first recipient is
    // taken, the second carried over and the third refused.
    int taken = 0;
    for (int code : t->codes) taken += IsPositive(code) ? 1 : 0;
    for (size_t i = 0; i < t->batch.size(); ++i) {
        const int code = t->codes[i];
        if (IsPositive(code)) {
            t->taken << t->batch[i];
        } else if (code == 452 && taken > 0) {
            carried_.push_back(t->batch[i]);
        } else {
            Q_EMIT refused(t->batch[i], code, t->replies[static_cast<qsizetype>(i)], true);
            if (epoch != epoch_) return false;
        }
    }
    return true;
}

void SmtpClient::recipientsAnswered(const TransactionPtr& t) {
    if (!evaluate(t)) return;
    // With nobody taken no DATA is sent, and the open envelope is marked for a reset.
    if (t->taken.isEmpty()) {
        needReset_ = true;
        return transactionEnded(true);
    }
    if (chunking_) return sendMessage(t, true);
    command("DATA", [this, t](const Reply& reply) { dataAnswered(t, reply); });
}

void SmtpClient::dataAnswered(const TransactionPtr& t, const Reply& reply) {
    if (!evaluate(t)) return;
    if (t->taken.isEmpty()) {
        // Only a pipelined DATA comes here: the server should have refused it.
        if (reply.code == 354) {
            // The server now waits for data, so a lone dot ends an empty message. Its reply needs
            // a handler that ignores it, or it would go to the next command's handler.
            pending_.push_back([](const Reply&) {});
            write(".\r\n");
        }
        needReset_ = true;
        return transactionEnded(true);
    }
    if (reply.code != 354) return messageRefused(t, reply);
    sendMessage(t, false);
}

void SmtpClient::releaseEnd() {
    // Cleared first, because the held action may be sendMessage(), which would hold itself again.
    // If the end has not been reached yet, there is no action to run and pumpMessage() later
    // passes it without stopping.
    holdEnd_ = false;
    if (auto held = std::move(heldEnd_)) {
        heldEnd_ = nullptr;
        held();
    }
}

void SmtpClient::sendMessage(const TransactionPtr& t, bool chunked) {
    if (chunked && holdEnd_) {
        // BDAT LAST ends the data as it starts: it waits whole.
        heldEnd_ = [this, t] { sendMessage(t, true); };
        return watch();
    }
    file_ = std::make_unique<QFile>(messagePath_);
    if (!file_->open(QIODevice::ReadOnly)) {
        return fail(err::FileAccess,
                    QCoreApplication::translate("kestrom::net::Messages",
                                                "The message could not be read for sending."));
    }
    // The size measured in send() governs, since MAIL and BDAT announce it: a file that has grown
    // is cut there, and one that has shrunk fails in pumpMessage().
    left_ = size_;
    stuffing_ = !chunked;
    atLineStart_ = true;
    // Starts as if a line had just ended, so an empty message is closed by a dot line alone.
    lastBytes_ = "\r\n";
    if (chunked) {
        // Written without command() because the data follows at once and one reply answers both;
        // the handler for it is queued below, as for DATA.
        const QByteArray bdat = "BDAT " + QByteArray::number(size_) + " LAST";
        const quint64 epoch = epoch_;
        Q_EMIT debug(QString::fromLatin1(bdat));
        if (epoch != epoch_) return;
        write(bdat + "\r\n");
    }
    // Queued before any bytes are pumped, since the end of the message may start the next group,
    // whose handlers must stand behind this one.
    pending_.push_back([this, t](const Reply& reply) { messageAnswered(t, reply); });
    // With PIPELINING the next group follows the message at once; BDAT
    // waits for its replies, which say who comes again.
    afterMessage_ = nullptr;
    if (pipelining_ && !chunked) afterMessage_ = [this] { startTransaction(); };
    watch();
    pumpMessage();
}

void SmtpClient::pumpMessage() {
    // Runs from sendMessage() and again at each bytesWritten signal. It stops when enough bytes
    // are waiting, and does nothing while no file is open.
    while (file_ && stream_ && stream_->bytesToWrite() < kWriteAhead) {
        if (left_ == 0) {
            // The file goes before the end is written or held, so a further bytesWritten signal
            // cannot write the end twice.
            file_.reset();
            if (holdEnd_) {
                heldEnd_ = [this] { endMessage(); };
                return watch();
            }
            return endMessage();
        }
        const QByteArray chunk = file_->read(std::min(kChunk, left_));
        // Bytes are still owed but the file gives none. The server cannot be told to forget a
        // half-sent message, so the connection is dropped.
        if (chunk.isEmpty()) {
            return fail(err::FileAccess,
                        QCoreApplication::translate("kestrom::net::Messages",
                                                    "The message could not be read for sending."));
        }
        left_ -= chunk.size();
        // Carried across chunks, so a carriage return ending one and a line feed starting the next
        // still count as a line end.
        lastBytes_ = (lastBytes_ + chunk).right(2);
        // BDAT has announced the exact number of bytes, so they go out unchanged; a doubled dot
        // would break that count.
        if (!stuffing_) {
            write(chunk);
            continue;
        }
        QByteArray stuffed;
        stuffed.reserve(chunk.size() + 64);
        AppendStuffed(stuffed, chunk, atLineStart_);
        write(stuffed);
    }
}

void SmtpClient::endMessage() {
    // The dot must stand on a line of its own: a message ending in "\r\n" gets ".\r\n", one ending
    // in "abc" gets "\r\n.\r\n". BDAT needs no end mark.
    if (stuffing_) write(lastBytes_.endsWith("\r\n") ? ".\r\n" : "\r\n.\r\n");
    watch();
    if (auto after = std::move(afterMessage_)) after();
}

void SmtpClient::messageAnswered(const TransactionPtr& t, const Reply& reply) {
    // With pipelined BDAT this is the first evaluation, as the message went out before the RCPT
    // replies were read.
    if (!evaluate(t)) return;
    if (t->taken.isEmpty()) {
        // A BDAT to nobody: the envelope is left to reset.
        needReset_ = true;
        return transactionEnded(true);
    }
    if (!IsPositive(reply.code)) return messageRefused(t, reply);
    const quint64 epoch = epoch_;
    Q_EMIT accepted(t->taken);
    if (epoch != epoch_) return;
    // A pipelined DATA message has already started the next transaction from endMessage();
    // otherwise the next one starts here.
    transactionEnded(!pipelining_ || chunking_);
}

// The server refused the message itself: every recipient it had taken is
// refused with that reply, and the send ends.
void SmtpClient::messageRefused(const TransactionPtr& t, const Reply& reply) {
    const quint64 epoch = epoch_;
    for (int index : t->taken) {
        // The last argument is false here and true where a single address is refused.
        Q_EMIT refused(index, reply.code, reply.display(), false);
        if (epoch != epoch_) return;
    }
    failWith(reply);
}

void SmtpClient::transactionEnded(bool startNext) {
    --inFlight_;
    ++finished_;
    const qint64 per = MailTransport::kRecipientsPerTransaction;
    // Rounds up to whole transactions. With 250 recipients and 100 per transaction, after the
    // first one (150 + 99) / 100 gives 2 left, so the progress is one message size out of three.
    const qint64 rest = (recipients_.size() - next_ + qint64(carried_.size()) + per - 1) / per;
    const quint64 epoch = epoch_;
    Q_EMIT progress(finished_ * size_, (finished_ + inFlight_ + rest) * size_);
    if (epoch != epoch_) return;
    if (startNext && moreToSend()) return startTransaction();
    if (inFlight_ == 0 && !moreToSend()) finish();
}

void SmtpClient::finish() {
    phase_ = Phase::Ready;
    watch();
    Q_EMIT done();
}

// ---------------------------------------------------------------------------
// Quit and abort

void SmtpClient::quit() {
    // Outside the Ready phase, a running send included, the connection is dropped without QUIT,
    // and done() still follows.
    if (!stream_ || closed_ || !stream_->isOpen() || phase_ != Phase::Ready) {
        abort();
        return later([this] { Q_EMIT done(); });
    }
    // From here on a close, a stream failure or a timeout counts as a finished quit.
    phase_ = Phase::Quitting;
    later([this] {
        command("QUIT", [this](const Reply&) {
            abort();
            Q_EMIT done();
        });
    });
}

void SmtpClient::abort() {
    // Callers further up the stack hold the old number and see by it that their session is gone.
    // Clearing the handlers also releases the transactions they share.
    ++epoch_;
    phase_ = Phase::Idle;
    pending_.clear();
    file_.reset();
    afterMessage_ = nullptr;
    heldEnd_ = nullptr;
    if (!stream_) return;
    ByteStream* stream = stream_;
    stream_ = nullptr;
    stream->disconnect(this);
    stream->close();
    stream->deleteLater();
}

// ---------------------------------------------------------------------------
// Lines in and out

void SmtpClient::command(const QByteArray& line, Handler handler) {
    const quint64 epoch = epoch_;
    Q_EMIT debug(masker_.sent(QString::fromUtf8(line)));
    if (epoch != epoch_ || !stream_) return;
    // The handler is queued before the bytes are written, so pending_ keeps the order in which the
    // server will answer.
    pending_.push_back(std::move(handler));
    write(line + "\r\n");
    watch();
}

void SmtpClient::write(const QByteArray& bytes) {
    if (stream_) stream_->write(bytes);
}

// Sets the silence timer by what is still owed: a reply, the rest of the message or a handshake.
// It is called again whenever that changes, and with nothing owed the limit is zero.
void SmtpClient::watch() {
    if (!stream_) return;
    // A held end waits for this side, not for the server.
    const bool waiting = !heldEnd_ && (!pending_.empty() || file_ || phase_ == Phase::Handshake);
    stream_->watchSilence(waiting ? timeouts_.response : std::chrono::milliseconds(0));
}

void SmtpClient::readInput() {
    const quint64 epoch = epoch_;
    QByteArray line;
    while (epoch == epoch_ && stream_ && input_.next(*stream_, line)) {
        greeted_ = true;
        const QString shown = QString::fromUtf8(line);
        // The masker sees the line before its handler runs, because that handler may send the
        // answer to a challenge.
        masker_.received(shown);
        Q_EMIT debug(shown);
        if (epoch != epoch_) return;
        const int code = CodeOf(line);
        if (code < 0) {
            return fail(
                err::MailProtocol,
                QCoreApplication::translate("kestrom::net::Messages", "The mail server sent ") +
                    QuotedLine(line) +
                    QCoreApplication::translate("kestrom::net::Messages",
                                                " where a reply was expected."));
        }
        // The limit holds for a reply as a whole, so many short continuation lines cannot add up
        // past it.
        replyBytes_ += line.size() + 2;
        if (replyBytes_ > kLongestReply) {
            return fail(kReplyTooLong,
                        QCoreApplication::translate("kestrom::net::Messages",
                                                    "The mail server's reply was longer than ") +
                            SizeText(kLongestReply) + u'.');
        }
        replyLines_ << line;
        if (line.size() > 3 && line[3] == '-') continue;
        Reply reply;
        reply.code = code;
        // Drops the code and its separator: "250-SIZE 1000" leaves "SIZE 1000", a bare "250"
        // leaves an empty text.
        for (const QByteArray& l : replyLines_) reply.texts << l.mid(4);
        // Emptied before the handler runs, so the next reply starts afresh.
        replyLines_.clear();
        replyBytes_ = 0;
        handle(reply);
    }
    if (epoch == epoch_ && stream_ && input_.overflowed()) {
        fail(kReplyTooLong,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The mail server's reply was longer than ") +
                 SizeText(kLongestReply) + u'.');
    }
}

void SmtpClient::handle(const Reply& reply) {
    if (pending_.empty()) {
        // Nothing was asked: a server that says it is closing ends the session.
        if (reply.code == 421) failWith(reply);
        return;
    }
    // Taken out of the queue before the call, since the handler may queue more commands or have
    // abort() clear the queue.
    Handler handler = std::move(pending_.front());
    pending_.pop_front();
    const quint64 epoch = epoch_;
    handler(reply);
    if (epoch == epoch_) watch();
}

// ---------------------------------------------------------------------------
// Ends

void SmtpClient::fail(int number, const QString& description) {
    // The session is taken down before the signal, so a slot of failed() may connect again at
    // once.
    abort();
    Q_EMIT failed(KestromError(number, description));
}

void SmtpClient::failWith(const Reply& reply) {
    // The server said no: its reply is the error.
    fail(reply.code, reply.text().isEmpty() ? reply.display() : reply.text());
}

void SmtpClient::failLater(int number, const QString& description) {
    later([this, number, description] { fail(number, description); });
}

void SmtpClient::later(std::function<void()> action) { RunLater(this, epoch_, std::move(action)); }

void SmtpClient::streamFailed(StreamFailure failure, const QString& detail) {
    if (phase_ == Phase::Quitting) {
        abort();
        Q_EMIT done();
        return;
    }
    const KestromError error = MailStreamError(failure, detail, server_.host);
    fail(error.number(), error.description());
}

void SmtpClient::closedByServer() {
    // Set before the last lines are read: a reply among them may emit done(), and a send() from
    // that slot must already see the close.
    closed_ = true;
    const quint64 epoch = epoch_;
    // A last reply before the close says more than the close.
    readInput();
    if (epoch != epoch_ || !stream_) return;
    if (phase_ == Phase::Quitting) {
        abort();
        Q_EMIT done();
        return;
    }
    // An idle connection that went is reported by the next send.
    if (phase_ == Phase::Ready) return;
    fail(err::ConnectionReset, ErrorDescription(err::ConnectionReset));
}

void SmtpClient::timedOut() {
    if (phase_ == Phase::Quitting) {
        abort();
        Q_EMIT done();
        return;
    }
    // greeted_ is set by the first line received, so silence before it reads as a server that does
    // not answer.
    const int number = greeted_ ? err::MailTimedOut : err::NoAnswer;
    fail(number, ErrorDescription(number));
}

}  // namespace kestrom::net
