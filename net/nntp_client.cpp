/*
 * Runs an NNTP reader session over one ByteStream as a chain of callbacks. send() writes a command
 * and stores the handler for its reply; processInput() takes whole lines from the input, and
 * dispatch() passes each to that handler or, within a multi-line block, to the block's line
 * handler. busy_ marks the one request that may run and is cleared when it ends. generation_ goes
 * up whenever the socket is closed, which stops queued actions and read loops of the earlier
 * connection. Connect comes first, and a group must be selected before its senders are fetched.
 */
#include "net/nntp_client.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <algorithm>

#include "net/net_errors.h"
#include "platform/error_catalogue.h"
#include "platform/text.h"

namespace kestrom::net {

namespace {

// Lines handled before the event loop gets its turn again.
constexpr int kLinesPerSlice = 2000;
// The sender kept of one article; a longer one is no sender a list can use.
constexpr qsizetype kLongestSender = 4096;

// One invalid or incomplete UTF-8 sequence makes the whole text Latin-1, where each byte is a
// character, so decoding gives a text for every input. A lone byte E9, for example, becomes "é".
QString Decode(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

// Takes three digits that stand alone or have a space after them: "211 5 1 9" gives 2, 21, then
// 211. Anything else, such as "2110" or "21", gives -1, which dispatch() treats as a broken
// conversation.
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
    const QByteArrayView all(line);
    QByteArrayView field;
    if (!overview) {
        // For "7 ann" the value starts after the first space; later spaces belong to the sender.
        const qsizetype space = line.indexOf(' ');
        if (space < 0) return {};
        field = all.sliced(space + 1);
    } else {
        // With 7, Hello, ann and a date between tabs, the tabs stand at 1, 7 and 11, so the field
        // is 3 bytes from index 8. Without a third tab the rest of the line is the sender; with
        // fewer than two there is none.
        const qsizetype first = line.indexOf('\t');
        if (first < 0) return {};
        const qsizetype second = line.indexOf('\t', first + 1);
        if (second < 0) return {};
        const qsizetype third = line.indexOf('\t', second + 1);
        field = third < 0 ? all.sliced(second + 1) : all.sliced(second + 1, third - second - 1);
    }
    // The cut is made on the bytes, before decoding, so the limit counts bytes and not characters.
    return Decode(field.first(std::min(field.size(), kLongestSender)));
}

// A text sent as a command's argument must not end the command early.
bool SafeArgument(const QString& text, bool spaceAllowed) {
    // CR and LF are among the control characters refused. A space is refused where it would begin
    // a second argument, as in a group name, but may be part of a user name or password.
    return std::none_of(text.begin(), text.end(), [&](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127 || (!spaceAllowed && c == u' ');
    });
}

}  // namespace

NntpClient::NntpClient(QObject* parent) : NewsTransport(parent), input_(kLongestLine) {}

// closeSocket() disconnects the stream before it closes it, so no late signal reaches an object
// that is being destroyed.
NntpClient::~NntpClient() { closeSocket(); }

// ---------------------------------------------------------------------------
// Requests

void NntpClient::Connect() {
    // A request still running is given up without a Done: the raised generation drops its queued
    // actions, and the lines below clear what it left behind.
    closeSocket();
    input_.clear();
    closed_ = quitting_ = inBlock_ = false;
    reply_ = nullptr;
    // An empty command_ tells dispatch() that the awaited line is the greeting, so a 480 or 502
    // goes to the greeting's handler and starts no login.
    command_.clear();
    capabilities_.clear();
    authenticated_ = loginTried_ = false;
    groups_.clear();
    discarded_ = unannounced_ = 0;
    groupSelected_ = false;
    items_.clear();
    itemsDiscarded_ = unannouncedItems_ = 0;
    keptItemBytes_ = 0;
    busy_ = true;

    const QString host = Trim(server_.host);
    if (host.isEmpty()) {
        // Reported from the event loop, so Done comes after Connect has returned.
        failLater(err::HostNotFound, QCoreApplication::translate("kestrom::net::Messages",
                                                                 "No news server name is given."));
        return;
    }
    // The factory's owner lets go of the stream here, and the parent set next takes it over.
    // closeSocket() normally deletes it earlier.
    stream_ = streams_().release();
    stream_->setParent(this);
    connect(stream_, &ByteStream::readyRead, this, &NntpClient::processInput);
    connect(stream_, &ByteStream::failed, this, &NntpClient::onStreamFailed);
    connect(stream_, &ByteStream::closed, this, &NntpClient::onRemoteClosed);
    connect(stream_, &ByteStream::silent, this, &NntpClient::onTimeout);

    // The greeting answers no command, so its handler is stored directly and not through send().
    reply_ = [this](int code, const QByteArray& line) {
        // 200 and 201 differ only in whether posting is allowed, which does not matter for
        // reading.
        if (code == 200 || code == 201) return afterGreeting();
        if (code == 502) {
            return refuse(QCoreApplication::translate("kestrom::net::Messages",
                                                      "The news server refused the connection: ") +
                          QuotedLine(line));
        }
        if (code == 400) {
            return fail(err::NewsUnavailable,
                        QCoreApplication::translate("kestrom::net::Messages",
                                                    "The news server is not available now: ") +
                            QuotedLine(line));
        }
        fail(err::NewsBadReply, QCoreApplication::translate("kestrom::net::Messages",
                                                            "The news server greeted with ") +
                                    QuotedLine(line));
    };
    watch(true);
    // With StartTls the connection opens in the clear; startTls() secures it after the first
    // capability list.
    stream_->open({host, port(), server_.security == Security::Tls, server_.trustedCertificates});
}

void NntpClient::RequestGroupList() {
    if (!beginRequest()) return;
    groups_.clear();
    discarded_ = unannounced_ = 0;
    // Kept as a named handler because the plain LIST is answered in the same form as LIST ACTIVE
    // and needs the same treatment.
    auto list = [this](int code, const QByteArray& line) {
        if (code != 215) {
            return fail(err::NewsBadReply,
                        QCoreApplication::translate(
                            "kestrom::net::Messages",
                            "The news server answered the group list request with ") +
                            QuotedLine(line));
        }
        // The groups are only stored and counted here. processInput() calls announce() once for a
        // whole pass, so a long list does not raise a signal for each line.
        expectBlock(
            [this](const QByteArray& group) {
                groups_.push_back(Decode(group));
                ++unannounced_;
            },
            [this] {
                announce();
                finish(0);
            },
            {limits_.groupLines, limits_.groupBytes,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server's group list is longer than %1 groups.")
                 .arg(limits_.groupLines),
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server's group list is larger than %1.")
                 .arg(SizeText(limits_.groupBytes))});
    };
    send("LIST ACTIVE", [this, list](int code, const QByteArray& line) {
        // Servers before RFC 3977 know only the plain LIST.
        if (code == 500 || code == 501) return send("LIST", list);
        list(code, line);
    });
}

// Discarded lines still count, so positions do not shift when the front is dropped: 500 discarded
// and 20 kept give 520.
int NntpClient::GroupCount() const { return discarded_ + static_cast<int>(groups_.size()); }

QString NntpClient::Groups(int position) const {
    // Positions start at 1 and cover the discarded lines. With 500 discarded, position 501 is
    // index 0, while position 500 gives -1 and so an empty text.
    const qsizetype index = static_cast<qsizetype>(position) - 1 - discarded_;
    if (index < 0 || index >= static_cast<qsizetype>(groups_.size())) return {};
    return groups_[static_cast<size_t>(index)];
}

void NntpClient::DiscardGroups(int position) {
    // A position already discarded changes nothing, and one beyond the count stops when the list
    // is empty, so discarded_ counts only lines that really came.
    while (discarded_ < position && !groups_.empty()) {
        groups_.pop_front();
        ++discarded_;
    }
}

void NntpClient::SelectGroup() {
    if (!beginRequest()) return;
    // Cleared before the command goes out, so after a failed selection FetchArticleData refuses to
    // start instead of using the previous group's numbers.
    groupSelected_ = false;
    // The copy keeps the messages on the name that was asked for, even if group_ changes before
    // the reply comes.
    const QString name = group_;
    if (name.isEmpty() || !SafeArgument(name, false)) {
        // The request stays busy until the queued error is sent, and the caller gets it only after
        // this call has returned.
        later([this, name] { groupUnavailable(name); });
        return;
    }
    send("GROUP " + name.toUtf8(), [this, name](int code, const QByteArray& line) {
        if (code == 211) {
            // "211 120 5 130 misc.test" gives 120 articles, numbered 5 to 130. A missing or
            // unreadable number becomes 0, which FetchArticleData takes as an empty group when it
            // is the count or the high mark.
            const QList<QByteArray> fields = line.simplified().split(' ');
            articleCount_ = fields.value(1).toLongLong();
            low_ = fields.value(2).toLongLong();
            high_ = fields.value(3).toLongLong();
            groupSelected_ = true;
            return finish(0);
        }
        // Only this code leaves the connection open for another selection; the fail() below closes
        // it.
        if (code == 411) return groupUnavailable(name);
        fail(err::NewsBadReply,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server answered the selection of ") +
                 u'"' + name + QCoreApplication::translate("kestrom::net::Messages", "\" with ") +
                 QuotedLine(line));
    });
}

void NntpClient::FetchArticleData() {
    // Decided before anything changes, so a refused call leaves the running request and the items
    // already received as they were.
    fetchRefused_ = busy_ || !isConnected() || !groupSelected_;
    if (fetchRefused_) return;
    busy_ = true;
    items_.clear();
    itemsDiscarded_ = unannouncedItems_ = 0;
    keptItemBytes_ = 0;
    // An empty group ends with a normal Done. It is queued, so the caller can read FetchRefused
    // first.
    if (articleCount_ <= 0 || high_ < low_ || high_ <= 0) {
        finishLater(0);
        return;
    }
    // The ways are tried in this order. OVER and HDR go in only when the server lists them; the
    // older XOVER and XHDR go in regardless, so there is at least one way to begin with.
    methods_.clear();
    if (has(QStringLiteral("OVER"))) methods_.push_back(Fetch::Over);
    if (has(QStringLiteral("HDR"))) methods_.push_back(Fetch::Hdr);
    methods_.push_back(Fetch::XOver);
    methods_.push_back(Fetch::XHdr);
    method_ = 0;
    // A negative low mark would put a second minus sign into the range, as in "-5-100".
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
        // Must take off exactly what fetchRange() added for the item: a sender of 20 characters
        // counts 40 bytes. Discarding is what keeps a long fetch below the limit on kept items.
        keptItemBytes_ -= items_.front().size() * qint64(sizeof(QChar));
        items_.pop_front();
        ++itemsDiscarded_;
    }
}

void NntpClient::Quit() {
    // While another request runs, the call does nothing and brings no Done of its own.
    if (busy_) return;
    busy_ = true;
    if (!isConnected()) {
        finishLater(0);
        return;
    }
    // From here on a failure, a closed connection or a timeout also counts as a successful end of
    // the request.
    quitting_ = true;
    send("QUIT", [this](int, const QByteArray&) {
        closeSocket();
        finish(0);
    });
}

// Sends no signal. Closing the socket drops the actions already queued, and with busy_ and reply_
// cleared, nothing of the old request can go on.
void NntpClient::Abort() {
    closeSocket();
    watch(false);
    busy_ = false;
    reply_ = nullptr;
    inBlock_ = false;
}

// ---------------------------------------------------------------------------
// The conversation after the greeting: capabilities, STARTTLS, MODE READER
// and an early login when the server offers one and a user is set.

void NntpClient::afterGreeting() {
    // The start runs in a fixed order: capabilities, then TLS if it is set, then MODE READER, then
    // the login. Each step is the callback of the one before, and the last ends the Connect with
    // finish(0).
    requestCapabilities([this] {
        if (server_.security == Security::StartTls) return startTls();
        modeReader();
    });
}

void NntpClient::requestCapabilities(std::function<void()> next) {
    send("CAPABILITIES", [this, next](int code, const QByteArray&) {
        // An empty list afterwards means that the server gave none. startTls() and modeReader()
        // rely on this to tell an older server from one that does not offer a feature.
        capabilities_.clear();
        // Servers before RFC 3977 have no list; they are readers already.
        if (code != 101) return next();
        // The lines are stored in upper case because has() compares them exactly. The -1 sets no
        // limit on their number; only the bytes are limited.
        expectBlock(
            [this](const QByteArray& line) { capabilities_ << Decode(line).toUpper(); }, next,
            {-1, kLongestReply,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server's capability list is too long."),
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server's capability list is too long.")});
    });
}

void NntpClient::startTls() {
    // A server without a capability list is still asked, since it may know the command. Whether it
    // is not listed or refused, the connect ends here and does not go on in the clear.
    if (!capabilities_.isEmpty() && !has(QStringLiteral("STARTTLS"))) {
        return fail(
            err::NewsSecureFailed,
            QCoreApplication::translate("kestrom::net::Messages",
                                        "The news server offers no secure connection (STARTTLS)."));
    }
    send("STARTTLS", [this](int code, const QByteArray& line) {
        if (code != 382) {
            return fail(
                err::NewsSecureFailed,
                QCoreApplication::translate("kestrom::net::Messages",
                                            "The news server refused a secure connection: ") +
                    QuotedLine(line));
        }
        // Nothing that came in the clear counts once the connection is secure.
        input_.clear();
        // Remembered so that the handler below acts only for the connection on which STARTTLS was
        // sent.
        const quint64 generation = generation_;
        connect(
            stream_, &ByteStream::encrypted, this,
            [this, generation] {
                if (generation != generation_) return;
                // The first list came in the clear and may change under TLS, so it is fetched anew
                // before anything is decided by it.
                requestCapabilities([this] { modeReader(); });
            },
            Qt::SingleShotConnection);
        // The handshake brings no reply line, so the silence limit is set again for it.
        watch(true);
        stream_->startTls();
    });
}

void NntpClient::modeReader() {
    // Logs in early only when the server lists AUTHINFO USER. Otherwise the login waits until a
    // command is answered with 480. After a login the capabilities are read again, as they may
    // differ for a known user.
    auto ready = [this] {
        if (!server_.user.isEmpty() && !authenticated_ &&
            has(QStringLiteral("AUTHINFO"), QStringLiteral("USER"))) {
            return login([this] { requestCapabilities([this] { finish(0); }); });
        }
        finish(0);
    };
    const bool listed = !capabilities_.isEmpty();
    // A list without MODE-READER means there is no mode to switch to. Without any list the command
    // is sent anyway, and any reply code that reaches the handler is accepted.
    if (listed && !has(QStringLiteral("MODE-READER"))) return ready();
    send("MODE READER", [this, listed, ready](int code, const QByteArray& line) {
        if (code == 200 || code == 201) {
            // The reader's capabilities may differ from the transit server's.
            return listed ? requestCapabilities(ready) : ready();
        }
        if (!listed) return ready();  // an older server that reads anyway
        fail(err::NewsBadReply,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server answered MODE READER with ") +
                 QuotedLine(line));
    });
}

void NntpClient::login(std::function<void()> next) {
    // Set before the first command, so a later 480 on this connection ends in refuse() and not in
    // another round of logins.
    loginTried_ = true;
    if (!SafeArgument(server_.user, true) || !SafeArgument(server_.password, true)) {
        return refuse(QCoreApplication::translate(
            "kestrom::net::Messages",
            "The news server's user name or password holds a line break or a control "
            "character."));
    }
    // The listed codes mean the login was turned down and end in an AsyncError; any other
    // unexpected code ends in Done with an error number.
    auto refused = [this](int code, const QByteArray& line) {
        if (code == 481 || code == 482 || code == 483 || code == 502) {
            return refuse(QCoreApplication::translate("kestrom::net::Messages",
                                                      "The news server refused the login: ") +
                          QuotedLine(line));
        }
        fail(err::NewsBadReply,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server answered the login with ") +
                 QuotedLine(line));
    };
    send("AUTHINFO USER " + server_.user.toUtf8(),
         [this, next, refused](int code, const QByteArray& line) {
             // Some servers accept the user name alone; the password is then not sent.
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

// For the line "AUTHINFO USER SASL", the first word must be the capability and the argument may be
// any later word. The search starts at index 1, so a capability's own name does not count as its
// argument.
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
    // Every range ends by calling this again, until next_ has passed the high mark. With a
    // rangeSize_ of 100, articles 1 to 250 are asked for as 1-100, 101-200 and 201-250.
    if (next_ > high_) return finish(0);
    rangeEnd_ = std::min<qint64>(high_, next_ + rangeSize_ - 1);
    send(fetchCommand(next_, rangeEnd_), [this](int code, const QByteArray& line) {
        if (code == 221 || code == 224 || code == 225) {
            const Fetch method = methods_[method_];
            const bool overview = method == Fetch::Over || method == Fetch::XOver;
            // The most lines the block can bring, as there is at most one for each article number;
            // 101-200 allows 100. Fewer are normal, since numbers may be missing.
            const qint64 articles = rangeEnd_ - next_ + 1;
            return expectBlock(
                [this, overview](const QByteArray& l) {
                    // A line without a usable sender still becomes an empty item, so the count
                    // follows the lines received.
                    items_.push_back(SenderOf(l, overview));
                    ++unannouncedItems_;
                    keptItemBytes_ += items_.back().size() * qint64(sizeof(QChar));
                    // Items stay in memory until DiscardItems takes them off. This limit ends the
                    // fetch when the receiver falls too far behind; the items already kept remain
                    // readable.
                    if (keptItemBytes_ > limits_.keptItemBytes) {
                        fail(kTooMuchData,
                             QCoreApplication::translate(
                                 "kestrom::net::Messages",
                                 "The senders of the group came faster than they were "
                                 "taken over (more than %1).")
                                 .arg(SizeText(limits_.keptItemBytes)));
                    }
                },
                [this] {
                    // Moves on only after the whole block is in, whatever numbers it really held.
                    next_ = rangeEnd_ + 1;
                    fetchRange();
                },
                {articles, limits_.blockBytes,
                 QCoreApplication::translate(
                     "kestrom::net::Messages",
                     "The news server sent more lines than the %1 articles asked for.")
                     .arg(articles),
                 QCoreApplication::translate("kestrom::net::Messages",
                                             "The news server sent more than %1 for %2 articles.")
                     .arg(SizeText(limits_.blockBytes))
                     .arg(articles)});
        }
        if (code == 423 || code == 420) {  // no articles in this range
            next_ = rangeEnd_ + 1;
            return fetchRange();
        }
        if (code == 500 || code == 501 || code == 503) {  // not offered: the next way
            // next_ has not moved, so the same range is asked for again in the next way. method_
            // keeps its place for the later ranges, so a way that was turned down is not tried for
            // each of them.
            if (++method_ < methods_.size()) return fetchRange();
            return fail(err::NewsBadReply, QCoreApplication::translate(
                                               "kestrom::net::Messages",
                                               "The news server offers no list of article senders "
                                               "(OVER, HDR, XOVER or XHDR)."));
        }
        fail(err::NewsBadReply,
             QCoreApplication::translate("kestrom::net::Messages",
                                         "The news server answered the article request with ") +
                 QuotedLine(line));
    });
}

// Builds for example "HDR From 101-200". The overview commands name no header, because their lines
// hold the sender among other fields; SenderOf() reads the two forms differently.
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
    // The running request keeps its state, and the refused one gets only the warning, no Done.
    if (busy_) {
        qWarning("NntpClient: a request was made while another one runs");
        return false;
    }
    busy_ = true;
    // busy_ stays set until the queued failure ends the request, so no second request can slip in
    // between.
    if (!isConnected()) {
        failLater(err::NotConnected, ErrorDescription(err::NotConnected));
        return false;
    }
    return true;
}

void NntpClient::send(const QByteArray& command, ReplyHandler handler, bool secret) {
    if (!stream_) return;
    // Kept so that dispatch() can send the same command again after a login the server asked for.
    command_ = command;
    commandSecret_ = secret;
    // There is room for one handler only, so a command goes out only after the reply to the
    // previous one has come.
    reply_ = std::move(handler);
    stream_->write(command + "\r\n");
    watch(true);
}

// Called from a reply's handler, so the next line dispatched is the block's first. A negative
// limit means none.
void NntpClient::expectBlock(LineHandler onLine, std::function<void()> onEnd, BlockLimit limit) {
    inBlock_ = true;
    blockLine_ = std::move(onLine);
    blockEnd_ = std::move(onEnd);
    blockLimit_ = std::move(limit);
    blockLines_ = blockBytes_ = 0;
}

void NntpClient::processInput() {
    // A signal sent from a handler may lead back here, for instance through a nested event loop.
    // The inner call returns and the outer loop reads on, which keeps the lines in order.
    if (processing_ || !stream_) return;
    processing_ = true;
    // A receiver of a signal may delete this client, and then no member may be touched again.
    const QPointer<NntpClient> self(this);
    const quint64 generation = generation_;
    // Asked after each step that can send signals. When the generation has moved on, the rest of
    // this pass belongs to a closed connection, so the loop stops and a new pass is queued under
    // the new generation.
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
    QByteArray line;
    for (;;) {
        // The rest is read in a queued pass. sliced keeps a closed connection from being ended
        // below while lines may still wait.
        if (lines == kLinesPerSlice) {
            sliced = true;
            later([this] { processInput(); });
            break;
        }
        // False means that no whole line is waiting: either more must arrive, or the line has
        // grown beyond the limit.
        if (!input_.next(*stream_, line)) {
            if (input_.overflowed()) {
                fail(kReplyTooLong, QCoreApplication::translate(
                                        "kestrom::net::Messages",
                                        "The news server sent a line longer than a megabyte."));
                if (!stillHere()) return;
            }
            break;
        }
        ++lines;
        dispatch(line);
        if (!stillHere()) return;
    }
    // One signal covers all lines of this pass.
    announce();
    if (!stillHere()) return;
    processing_ = false;
    // The close is handled only now that every whole line has been read, so a reply sent just
    // before it still ends its request normally.
    if (closed_ && !sliced) endOfInput();
}

void NntpClient::dispatch(const QByteArray& line) {
    if (inBlock_) {
        // Only a lone dot ends the block; a text line that is just a dot arrives as two.
        if (line == ".") {
            inBlock_ = false;
            blockLine_ = nullptr;
            // Moved out before the call because the handler may send the next command, which needs
            // inBlock_ and blockEnd_ already cleared for its own reply.
            auto end = std::move(blockEnd_);
            blockEnd_ = nullptr;
            if (end) end();
            return;
        }
        ++blockLines_;
        // Adds back the CR LF that the input has taken off: a line of 98 bytes counts as 100.
        blockBytes_ += line.size() + 2;
        // The check comes before the line is handed on, so with a limit of 100 the 101st line
        // fails and is not stored.
        if (blockLimit_.lines >= 0 && blockLines_ > blockLimit_.lines) {
            return fail(kTooMuchData, blockLimit_.tooManyLines);
        }
        if (blockLimit_.bytes >= 0 && blockBytes_ > blockLimit_.bytes) {
            return fail(kTooMuchData, blockLimit_.tooManyBytes);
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
        return fail(err::NewsBadReply,
                    QCoreApplication::translate("kestrom::net::Messages", "The news server sent ") +
                        QuotedLine(line) +
                        QCoreApplication::translate("kestrom::net::Messages",
                                                    " where a reply was expected."));
    }
    // The slot is emptied first because the handler often calls send(), which stores the next
    // handler in it.
    ReplyHandler handler = std::move(reply_);
    reply_ = nullptr;
    // During a login, refusals go to the login's own handler. Without this a 480 to AUTHINFO would
    // be taken as a request to log in.
    const bool loggingIn = command_.startsWith("AUTHINFO");
    if (code == 480 && !loggingIn && !command_.isEmpty()) {
        if (!server_.user.isEmpty() && !loginTried_) {
            // The login overwrites command_, so the command is copied first. A GROUP answered with
            // 480 runs as AUTHINFO USER, AUTHINFO PASS, then GROUP again with its first handler,
            // and the caller sees one request.
            const QByteArray again = command_;
            const bool secret = commandSecret_;
            return login([this, again, handler, secret] { send(again, handler, secret); });
        }
        return refuse(
            server_.user.isEmpty()
                ? QCoreApplication::translate("kestrom::net::Messages",
                                              "The news server asks for a login, and no user name "
                                              "is set for it.")
                : QCoreApplication::translate("kestrom::net::Messages",
                                              "The news server did not accept the login."));
    }
    // Covers every ordinary command in one place, so the handlers need no case for lost access.
    // The greeting, the login and QUIT are left out because they judge these codes themselves.
    if ((code == 502 || code == 483) && !loggingIn && !command_.isEmpty() && !quitting_) {
        return refuse(QCoreApplication::translate("kestrom::net::Messages",
                                                  "The news server refused access: ") +
                      QuotedLine(line));
    }
    handler(code, line);
}

void NntpClient::announce() {
    const QPointer<NntpClient> self(this);
    if (unannounced_ > 0) {
        // Reset before the signal, so a nested announce() does not report the same lines twice.
        unannounced_ = 0;
        Q_EMIT DataReady();
        if (!self) return;
    }
    if (unannouncedItems_ > 0) {
        unannouncedItems_ = 0;
        Q_EMIT ItemsReady();
    }
}

void NntpClient::onStreamFailed(StreamFailure failure, const QString& detail) {
    if (!stream_) return;
    // A connection lost while idle is closed without a signal; the next request then finds no
    // connection and reports that. During QUIT the loss is a normal end.
    if (!busy_ || quitting_) {
        closeSocket();
        if (busy_) finish(0);
        return;
    }
    const QString host = u'"' + Trim(server_.host) + u'"';
    switch (failure) {
        case StreamFailure::HostNotFound:
            return fail(
                err::HostNotFound,
                QCoreApplication::translate("kestrom::net::Messages", "The news server ") + host +
                    QCoreApplication::translate("kestrom::net::Messages", " is not known."));
        case StreamFailure::ConnectionRefused:
            return fail(err::ConnectionRefused,
                        QCoreApplication::translate("kestrom::net::Messages", "The news server ") +
                            host +
                            QCoreApplication::translate("kestrom::net::Messages",
                                                        " refused the connection."));
        case StreamFailure::NoTlsLibrary:
        case StreamFailure::TrustFileUnusable:
            return fail(err::NewsSecureFailed, detail);
        case StreamFailure::TlsFailed:
        case StreamFailure::CertificateRejected:
            return fail(err::NewsSecureFailed,
                        QCoreApplication::translate(
                            "kestrom::net::Messages",
                            "No secure connection could be made with the news server ") +
                            host + QStringLiteral(": ") + detail);
        // Leaves the switch for the general network error below.
        case StreamFailure::NetworkFailed:
            break;
    }
    fail(err::NetworkUnreachable, detail);
}

void NntpClient::onRemoteClosed() {
    if (!stream_ || closed_) return;
    // The end is left to processInput(), which calls endOfInput() after the last line. If a pass
    // is already running, it sees this flag itself.
    closed_ = true;
    // What the server sent before it closed still counts.
    if (!processing_) processInput();
}

void NntpClient::endOfInput() {
    if (!closed_ || !stream_) return;
    closeSocket();
    // With no request running nobody waits for an answer, so the close is not reported.
    if (!busy_) return;
    if (quitting_) return finish(0);
    fail(err::ConnectionReset,
         QCoreApplication::translate("kestrom::net::Messages",
                                     "The news server closed the connection."));
}

void NntpClient::onTimeout() {
    // Silence between requests is normal and ends nothing.
    if (!busy_) return;
    if (quitting_) {
        closeSocket();
        return finish(0);
    }
    // Divided as a floating-point number, so 1500 ms reads as 1.5 seconds and not 1.
    fail(err::NoAnswer,
         QCoreApplication::translate("kestrom::net::Messages",
                                     "The news server did not answer within %1 seconds.")
             .arg(static_cast<double>(timeout_.count()) / 1000.0));
}

// ---------------------------------------------------------------------------
// Ends of requests

void NntpClient::finish(int status) {
    // Cleared before the signals, so a receiver of Done can start the next request at once.
    busy_ = false;
    quitting_ = false;
    watch(false);
    reply_ = nullptr;
    // After an error the place in the conversation is unknown, and late lines could be taken for
    // the next reply, so the connection is given up. Status 0 keeps it open.
    if (status != 0) {
        inBlock_ = false;
        closeSocket();
    }
    // What came is handed on before the end.
    const QPointer<NntpClient> self(this);
    announce();
    if (self) Q_EMIT Done(status);
}

void NntpClient::fail(int status, const QString& description) {
    StatusOf(KestromError(status, description));
    // Because finish() closes the socket for a status other than 0, a request that fails here
    // needs a new Connect.
    finish(status);
}

// Ends the request with an AsyncError in place of Done. All state is cleared before the signal, so
// the receiver may connect again from its handler.
void NntpClient::refuse(const QString& description) {
    busy_ = false;
    watch(false);
    reply_ = nullptr;
    inBlock_ = false;
    closeSocket();
    Q_EMIT AsyncError(KestromError(err::NewsAccessDenied, description));
}

// Unlike refuse(), this keeps the socket. groupSelected_ is already false from SelectGroup, so no
// fetch can start until another group is selected.
void NntpClient::groupUnavailable(const QString& name) {
    busy_ = false;
    watch(false);
    Q_EMIT AsyncError(KestromError(
        err::NewsGroupUnavailable,
        QCoreApplication::translate("kestrom::net::Messages", "The newsgroup \"") + name +
            QCoreApplication::translate("kestrom::net::Messages",
                                        "\" is not available on the news server.")));
}

void NntpClient::failLater(int status, const QString& description) {
    // A Connect or Abort before the queued call runs drops it, and its Done with it.
    later([this, status, description] { fail(status, description); });
}

void NntpClient::finishLater(int status) {
    later([this, status] { finish(status); });
}

void NntpClient::later(std::function<void()> action) {
    // The counter is passed by reference and its present value is stored beside it. An action
    // queued at 4 does not run once closeSocket() has made it 5.
    RunLater(this, generation_, std::move(action));
}

void NntpClient::watch(bool on) {
    // An interval of zero switches the watch off.
    if (stream_) stream_->watchSilence(on ? timeout_ : std::chrono::milliseconds(0));
}

// Once the remote end has closed, this is false even while its last lines are still being read.
bool NntpClient::isConnected() const { return stream_ && !closed_ && stream_->isOpen(); }

void NntpClient::closeSocket() {
    // Raised even without a stream, so a failure queued before any connection was opened is
    // dropped as well.
    ++generation_;
    if (!stream_) return;
    ByteStream* stream = stream_;
    // Cleared before the stream is touched, so code that runs during the close finds no stream and
    // returns.
    stream_ = nullptr;
    stream->disconnect(this);
    stream->close();
    // This may run inside one of the stream's own signals, so the stream is deleted later, from
    // the event loop.
    stream->deleteLater();
}

}  // namespace kestrom::net
