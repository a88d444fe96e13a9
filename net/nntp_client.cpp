#include "net/nntp_client.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <algorithm>

#include "platform/error_catalogue.h"
#include "platform/text.h"

namespace kestrom::net {

namespace {

// Bytes Qt reads ahead of the client; beyond it the server waits (TCP flow
// control), so a huge group list never piles up in memory.
constexpr qint64 kReadAhead = 1 << 20;
constexpr qint64 kReadChunk = 64 * 1024;
constexpr qsizetype kLongestLine = 1 << 20;
// Lines handled before the event loop gets its turn again.
constexpr int kLinesPerSlice = 2000;

QString Decode(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

// The server's own words for a message: one line of printable text.
QString Quoted(const QByteArray& line) {
    QString text = Decode(line.left(200));
    for (QChar& c : text) {
        if (c.unicode() < 32 || c.unicode() == 127) c = u' ';
    }
    return u'"' + text + u'"';
}

int ReplyCode(const QByteArray& line) {
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' ')) return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return -1;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// The sender in an overview line (the third tab-separated field) or in a
// header line ("number value").
QString SenderOf(const QByteArray& line, bool overview) {
    if (!overview) {
        const qsizetype space = line.indexOf(' ');
        return space < 0 ? QString() : Decode(QByteArrayView(line).sliced(space + 1));
    }
    const qsizetype first = line.indexOf('\t');
    if (first < 0) return {};
    const qsizetype second = line.indexOf('\t', first + 1);
    if (second < 0) return {};
    const qsizetype third = line.indexOf('\t', second + 1);
    const QByteArrayView all(line);
    return Decode(third < 0 ? all.sliced(second + 1) : all.sliced(second + 1, third - second - 1));
}

// A text sent as a command's argument must not end the command early.
bool SafeArgument(const QString& text, bool spaceAllowed) {
    return std::none_of(text.begin(), text.end(), [&](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127 || (!spaceAllowed && c == u' ');
    });
}

}  // namespace

NntpClient::NntpClient(QObject* parent) : NewsTransport(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &NntpClient::onTimeout);
}

NntpClient::~NntpClient() { closeSocket(); }

// ---------------------------------------------------------------------------
// Requests

void NntpClient::Connect() {
    closeSocket();
    input_.clear();
    inputPos_ = 0;
    closed_ = quitting_ = inBlock_ = false;
    reply_ = nullptr;
    command_.clear();
    capabilities_.clear();
    authenticated_ = loginTried_ = false;
    groups_.clear();
    discarded_ = unannounced_ = 0;
    groupSelected_ = false;
    items_.clear();
    itemsDiscarded_ = 0;
    busy_ = true;

    const QString host = Trim(server_.host);
    if (host.isEmpty()) {
        failLater(err::HostNotFound, QStringLiteral("No news server name is given."));
        return;
    }
    socket_ = new QSslSocket(this);
    socket_->setReadBufferSize(kReadAhead);
    connect(socket_, &QSslSocket::readyRead, this, &NntpClient::processInput);
    connect(socket_, &QSslSocket::errorOccurred, this, &NntpClient::onSocketError);
    connect(socket_, &QSslSocket::disconnected, this, &NntpClient::onRemoteClosed);

    if (server_.security != Security::None) {
        if (!QSslSocket::supportsSsl()) {
            failLater(err::NewsSecureFailed,
                      QStringLiteral("This system has no TLS library for secure connections."));
            return;
        }
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!server_.trustedCertificates.isEmpty()) {
            const QList<QSslCertificate> extra =
                QSslCertificate::fromPath(server_.trustedCertificates, QSsl::Pem);
            if (extra.isEmpty()) {
                failLater(err::NewsSecureFailed, QStringLiteral("The trusted certificates file ") +
                                                     u'"' + server_.trustedCertificates + u'"' +
                                                     QStringLiteral(" holds no certificate."));
                return;
            }
            // Added certificates replace the system's unless they are given too;
            // reading those is slow, and they do not change while the program runs.
            static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
            conf.setCaCertificates(system + extra);
        }
        socket_->setSslConfiguration(conf);
        socket_->setPeerVerifyName(host);
    }

    reply_ = [this](int code, const QByteArray& line) {
        if (code == 200 || code == 201) return afterGreeting();
        if (code == 502) {
            return refuse(QStringLiteral("The news server refused the connection: ") +
                          Quoted(line));
        }
        if (code == 400) {
            return fail(err::NewsUnavailable,
                        QStringLiteral("The news server is not available now: ") + Quoted(line));
        }
        fail(err::NewsBadReply, QStringLiteral("The news server greeted with ") + Quoted(line));
    };
    timer_.start(timeout_);
    if (server_.security == Security::Tls) {
        socket_->connectToHostEncrypted(host, port());
    } else {
        socket_->connectToHost(host, port());
    }
}

void NntpClient::RequestGroupList() {
    if (!beginRequest()) return;
    groups_.clear();
    discarded_ = unannounced_ = 0;
    auto list = [this](int code, const QByteArray& line) {
        if (code != 215) {
            return fail(err::NewsBadReply,
                        QStringLiteral("The news server answered the group list request with ") +
                            Quoted(line));
        }
        expectBlock(
            [this](const QByteArray& group) {
                groups_.push_back(Decode(group));
                ++unannounced_;
            },
            [this] {
                announce();
                finish(0);
            });
    };
    send("LIST ACTIVE", [this, list](int code, const QByteArray& line) {
        // Servers before RFC 3977 know only the plain LIST.
        if (code == 500 || code == 501) return send("LIST", list);
        list(code, line);
    });
}

int NntpClient::GroupCount() const { return discarded_ + static_cast<int>(groups_.size()); }

QString NntpClient::Groups(int position) const {
    const qsizetype index = static_cast<qsizetype>(position) - 1 - discarded_;
    if (index < 0 || index >= static_cast<qsizetype>(groups_.size())) return {};
    return groups_[static_cast<size_t>(index)];
}

void NntpClient::DiscardGroups(int position) {
    while (discarded_ < position && !groups_.empty()) {
        groups_.pop_front();
        ++discarded_;
    }
}

void NntpClient::SelectGroup() {
    if (!beginRequest()) return;
    groupSelected_ = false;
    const QString name = group_;
    if (name.isEmpty() || !SafeArgument(name, false)) {
        later([this, name] { groupUnavailable(name); });
        return;
    }
    send("GROUP " + name.toUtf8(), [this, name](int code, const QByteArray& line) {
        if (code == 211) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            articleCount_ = fields.value(1).toLongLong();
            low_ = fields.value(2).toLongLong();
            high_ = fields.value(3).toLongLong();
            groupSelected_ = true;
            return finish(0);
        }
        if (code == 411) return groupUnavailable(name);
        fail(err::NewsBadReply, QStringLiteral("The news server answered the selection of ") +
                                    u'"' + name + QStringLiteral("\" with ") + Quoted(line));
    });
}

void NntpClient::FetchArticleData() {
    fetchRefused_ = busy_ || !isConnected() || !groupSelected_;
    if (fetchRefused_) return;
    busy_ = true;
    items_.clear();
    itemsDiscarded_ = 0;
    if (articleCount_ <= 0 || high_ < low_ || high_ <= 0) {
        finishLater(0);
        return;
    }
    methods_.clear();
    if (has(QStringLiteral("OVER"))) methods_.push_back(Fetch::Over);
    if (has(QStringLiteral("HDR"))) methods_.push_back(Fetch::Hdr);
    methods_.push_back(Fetch::XOver);
    methods_.push_back(Fetch::XHdr);
    method_ = 0;
    next_ = std::max<qint64>(low_, 0);
    fetchRange();
}

QString NntpClient::Item(int i) const {
    const qsizetype index = static_cast<qsizetype>(i) - 1 - itemsDiscarded_;
    if (index < 0 || index >= static_cast<qsizetype>(items_.size())) return {};
    return items_[static_cast<size_t>(index)];
}

void NntpClient::DiscardItems(int position) {
    while (itemsDiscarded_ < position && !items_.empty()) {
        items_.pop_front();
        ++itemsDiscarded_;
    }
}

void NntpClient::Quit() {
    if (busy_) return;
    busy_ = true;
    if (!isConnected()) {
        finishLater(0);
        return;
    }
    quitting_ = true;
    send("QUIT", [this](int, const QByteArray&) {
        closeSocket();
        finish(0);
    });
}

void NntpClient::Abort() {
    closeSocket();
    timer_.stop();
    busy_ = false;
    reply_ = nullptr;
    inBlock_ = false;
}

// ---------------------------------------------------------------------------
// The conversation after the greeting: capabilities, STARTTLS, MODE READER
// and an early login when the server offers one and a user is set.

void NntpClient::afterGreeting() {
    requestCapabilities([this] {
        if (server_.security == Security::StartTls && !socket_->isEncrypted()) return startTls();
        modeReader();
    });
}

void NntpClient::requestCapabilities(std::function<void()> next) {
    send("CAPABILITIES", [this, next](int code, const QByteArray&) {
        capabilities_.clear();
        // Servers before RFC 3977 have no list; they are readers already.
        if (code != 101) return next();
        expectBlock([this](const QByteArray& line) { capabilities_ << Decode(line).toUpper(); },
                    next);
    });
}

void NntpClient::startTls() {
    if (!capabilities_.isEmpty() && !has(QStringLiteral("STARTTLS"))) {
        return fail(err::NewsSecureFailed,
                    QStringLiteral("The news server offers no secure connection (STARTTLS)."));
    }
    send("STARTTLS", [this](int code, const QByteArray& line) {
        if (code != 382) {
            return fail(
                err::NewsSecureFailed,
                QStringLiteral("The news server refused a secure connection: ") + Quoted(line));
        }
        // Nothing that came in the clear counts once the connection is secure.
        input_.clear();
        inputPos_ = 0;
        const quint64 generation = generation_;
        connect(
            socket_, &QSslSocket::encrypted, this,
            [this, generation] {
                if (generation != generation_) return;
                requestCapabilities([this] { modeReader(); });
            },
            Qt::SingleShotConnection);
        timer_.start(timeout_);
        socket_->startClientEncryption();
    });
}

void NntpClient::modeReader() {
    auto ready = [this] {
        if (!server_.user.isEmpty() && !authenticated_ &&
            has(QStringLiteral("AUTHINFO"), QStringLiteral("USER"))) {
            return login([this] { requestCapabilities([this] { finish(0); }); });
        }
        finish(0);
    };
    const bool listed = !capabilities_.isEmpty();
    if (listed && !has(QStringLiteral("MODE-READER"))) return ready();
    send("MODE READER", [this, listed, ready](int code, const QByteArray& line) {
        if (code == 200 || code == 201) {
            // The reader's capabilities may differ from the transit server's.
            return listed ? requestCapabilities(ready) : ready();
        }
        if (!listed) return ready();  // an older server that reads anyway
        fail(err::NewsBadReply,
             QStringLiteral("The news server answered MODE READER with ") + Quoted(line));
    });
}

void NntpClient::login(std::function<void()> next) {
    loginTried_ = true;
    if (!SafeArgument(server_.user, true) || !SafeArgument(server_.password, true)) {
        return refuse(QStringLiteral(
            "The news server's user name or password holds a line break or a control "
            "character."));
    }
    auto refused = [this](int code, const QByteArray& line) {
        if (code == 481 || code == 482 || code == 483 || code == 502) {
            return refuse(QStringLiteral("The news server refused the login: ") + Quoted(line));
        }
        fail(err::NewsBadReply,
             QStringLiteral("The news server answered the login with ") + Quoted(line));
    };
    send("AUTHINFO USER " + server_.user.toUtf8(),
         [this, next, refused](int code, const QByteArray& line) {
             if (code == 281) {
                 authenticated_ = true;
                 return next();
             }
             if (code != 381) return refused(code, line);
             send(
                 "AUTHINFO PASS " + server_.password.toUtf8(),
                 [this, next, refused](int passCode, const QByteArray& passLine) {
                     if (passCode != 281) return refused(passCode, passLine);
                     authenticated_ = true;
                     next();
                 },
                 true);
         });
}

bool NntpClient::has(const QString& capability, const QString& argument) const {
    for (const QString& line : capabilities_) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.first() != capability) continue;
        if (argument.isEmpty() || words.indexOf(argument, 1) > 0) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Article senders, range by range

void NntpClient::fetchRange() {
    if (next_ > high_) return finish(0);
    rangeEnd_ = std::min<qint64>(high_, next_ + rangeSize_ - 1);
    send(fetchCommand(next_, rangeEnd_), [this](int code, const QByteArray& line) {
        if (code == 221 || code == 224 || code == 225) {
            const Fetch method = methods_[method_];
            const bool overview = method == Fetch::Over || method == Fetch::XOver;
            return expectBlock(
                [this, overview](const QByteArray& l) { items_.push_back(SenderOf(l, overview)); },
                [this] {
                    next_ = rangeEnd_ + 1;
                    fetchRange();
                });
        }
        if (code == 423 || code == 420) {  // no articles in this range
            next_ = rangeEnd_ + 1;
            return fetchRange();
        }
        if (code == 500 || code == 501 || code == 503) {  // not offered: the next way
            if (++method_ < methods_.size()) return fetchRange();
            return fail(err::NewsBadReply,
                        QStringLiteral("The news server offers no list of article senders "
                                       "(OVER, HDR, XOVER or XHDR)."));
        }
        fail(err::NewsBadReply,
             QStringLiteral("The news server answered the article request with ") + Quoted(line));
    });
}

QByteArray NntpClient::fetchCommand(qint64 first, qint64 last) const {
    const QByteArray range = QByteArray::number(first) + '-' + QByteArray::number(last);
    switch (methods_[method_]) {
        case Fetch::Over:
            return "OVER " + range;
        case Fetch::Hdr:
            return "HDR From " + range;
        case Fetch::XOver:
            return "XOVER " + range;
        case Fetch::XHdr:
            break;
    }
    return "XHDR From " + range;
}

// ---------------------------------------------------------------------------
// Lines in and out

bool NntpClient::beginRequest() {
    if (busy_) {
        qWarning("NntpClient: a request was made while another one runs");
        return false;
    }
    busy_ = true;
    if (!isConnected()) {
        failLater(err::NotConnected, ErrorDescription(err::NotConnected));
        return false;
    }
    return true;
}

void NntpClient::send(const QByteArray& command, ReplyHandler handler, bool secret) {
    if (!socket_) return;
    command_ = command;
    commandSecret_ = secret;
    reply_ = std::move(handler);
    socket_->write(command + "\r\n");
    timer_.start(timeout_);
}

void NntpClient::expectBlock(LineHandler onLine, std::function<void()> onEnd) {
    inBlock_ = true;
    blockLine_ = std::move(onLine);
    blockEnd_ = std::move(onEnd);
}

void NntpClient::processInput() {
    if (processing_) return;
    processing_ = true;
    const QPointer<NntpClient> self(this);
    const quint64 generation = generation_;
    auto stillHere = [&] {
        if (!self) return false;
        if (generation == generation_) return true;
        processing_ = false;
        // A new connection may have data waiting already.
        later([this] { processInput(); });
        return false;
    };
    int lines = 0;
    bool sliced = false;
    for (;;) {
        const qsizetype lf = input_.indexOf('\n', inputPos_);
        if (lf < 0) {
            if (inputPos_ > 0) {
                input_.remove(0, inputPos_);
                inputPos_ = 0;
            }
            if (socket_ == nullptr || socket_->bytesAvailable() == 0) break;
            if (input_.size() > kLongestLine) {
                fail(err::NewsBadReply, QStringLiteral("The news server sent a line longer than "
                                                       "a megabyte."));
                if (!stillHere()) return;
                break;
            }
            input_ += socket_->read(kReadChunk);
            if (busy_) timer_.start(timeout_);
            continue;
        }
        if (lines == kLinesPerSlice) {
            sliced = true;
            later([this] { processInput(); });
            break;
        }
        ++lines;
        qsizetype end = lf;
        if (end > inputPos_ && input_[end - 1] == '\r') --end;
        const QByteArray line = input_.mid(inputPos_, end - inputPos_);
        inputPos_ = lf + 1;
        dispatch(line);
        if (!stillHere()) return;
    }
    announce();
    if (!stillHere()) return;
    processing_ = false;
    if (closed_ && !sliced) endOfInput();
}

void NntpClient::dispatch(const QByteArray& line) {
    if (inBlock_) {
        if (line == ".") {
            inBlock_ = false;
            blockLine_ = nullptr;
            auto end = std::move(blockEnd_);
            blockEnd_ = nullptr;
            if (end) end();
            return;
        }
        // Dot-stuffing: a line that begins with "." came with one more.
        if (line.startsWith('.')) {
            blockLine_(line.mid(1));
        } else {
            blockLine_(line);
        }
        return;
    }
    if (!reply_) return;  // nothing was asked: not ours to judge
    const int code = ReplyCode(line);
    if (code < 0) {
        return fail(err::NewsBadReply, QStringLiteral("The news server sent ") + Quoted(line) +
                                           QStringLiteral(" where a reply was expected."));
    }
    ReplyHandler handler = std::move(reply_);
    reply_ = nullptr;
    const bool loggingIn = command_.startsWith("AUTHINFO");
    if (code == 480 && !loggingIn && !command_.isEmpty()) {
        if (!server_.user.isEmpty() && !loginTried_) {
            const QByteArray again = command_;
            const bool secret = commandSecret_;
            return login([this, again, handler, secret] { send(again, handler, secret); });
        }
        return refuse(server_.user.isEmpty()
                          ? QStringLiteral("The news server asks for a login, and no user name "
                                           "is set for it.")
                          : QStringLiteral("The news server did not accept the login."));
    }
    if ((code == 502 || code == 483) && !loggingIn && !command_.isEmpty() && !quitting_) {
        return refuse(QStringLiteral("The news server refused access: ") + Quoted(line));
    }
    handler(code, line);
}

void NntpClient::announce() {
    if (unannounced_ == 0) return;
    unannounced_ = 0;
    Q_EMIT DataReady();
}

void NntpClient::onSocketError() {
    if (!socket_) return;
    const QAbstractSocket::SocketError error = socket_->error();
    if (error == QAbstractSocket::RemoteHostClosedError) return onRemoteClosed();
    if (!busy_ || quitting_) {
        closeSocket();
        if (busy_) finish(0);
        return;
    }
    const QString host = u'"' + Trim(server_.host) + u'"';
    switch (error) {
        case QAbstractSocket::HostNotFoundError:
            return fail(err::HostNotFound, QStringLiteral("The news server ") + host +
                                               QStringLiteral(" is not known."));
        case QAbstractSocket::ConnectionRefusedError:
            return fail(err::ConnectionRefused, QStringLiteral("The news server ") + host +
                                                    QStringLiteral(" refused the connection."));
        case QAbstractSocket::SocketTimeoutError:
            return fail(err::NoAnswer, ErrorDescription(err::NoAnswer));
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError: {
            QStringList reasons;
            for (const QSslError& e : socket_->sslHandshakeErrors()) reasons << e.errorString();
            if (reasons.isEmpty()) reasons << socket_->errorString();
            reasons.removeDuplicates();
            return fail(err::NewsSecureFailed,
                        QStringLiteral("No secure connection could be made with the news server ") +
                            host + QStringLiteral(": ") + reasons.join(QStringLiteral("; ")));
        }
        default:
            return fail(err::NetworkUnreachable, socket_->errorString());
    }
}

void NntpClient::onRemoteClosed() {
    if (!socket_ || closed_) return;
    closed_ = true;
    // What the server sent before it closed still counts.
    input_ += socket_->readAll();
    if (!processing_) processInput();
}

void NntpClient::endOfInput() {
    if (!closed_ || !socket_) return;
    closeSocket();
    if (!busy_) return;
    if (quitting_) return finish(0);
    fail(err::ConnectionReset, QStringLiteral("The news server closed the connection."));
}

void NntpClient::onTimeout() {
    if (!busy_) return;
    if (quitting_) {
        closeSocket();
        return finish(0);
    }
    fail(err::NoAnswer, QStringLiteral("The news server did not answer within %1 seconds.")
                            .arg(static_cast<double>(timeout_.count()) / 1000.0));
}

// ---------------------------------------------------------------------------
// Ends of requests

void NntpClient::finish(int status) {
    busy_ = false;
    quitting_ = false;
    timer_.stop();
    reply_ = nullptr;
    if (status != 0) {
        inBlock_ = false;
        closeSocket();
    }
    Q_EMIT Done(status);
}

void NntpClient::fail(int status, const QString& description) {
    StatusOf(KestromError(status, description));
    finish(status);
}

void NntpClient::refuse(const QString& description) {
    busy_ = false;
    timer_.stop();
    reply_ = nullptr;
    inBlock_ = false;
    closeSocket();
    Q_EMIT AsyncError(KestromError(err::NewsAccessDenied, description));
}

void NntpClient::groupUnavailable(const QString& name) {
    busy_ = false;
    timer_.stop();
    Q_EMIT AsyncError(KestromError(err::NewsGroupUnavailable,
                                   QStringLiteral("The newsgroup \"") + name +
                                       QStringLiteral("\" is not available on the news server.")));
}

void NntpClient::failLater(int status, const QString& description) {
    later([this, status, description] { fail(status, description); });
}

void NntpClient::finishLater(int status) {
    later([this, status] { finish(status); });
}

void NntpClient::later(std::function<void()> action) {
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, action = std::move(action)] {
            if (generation == generation_) action();
        },
        Qt::QueuedConnection);
}

bool NntpClient::isConnected() const {
    return socket_ && !closed_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void NntpClient::closeSocket() {
    ++generation_;
    if (!socket_) return;
    QSslSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

}  // namespace kestrom::net
