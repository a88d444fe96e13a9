#pragma once

// The news component: an NNTP client (RFC 3977, with STARTTLS and AUTHINFO
// USER/PASS) over a byte stream, driven by the stream's events alone.

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>

#include "net/byte_stream.h"
#include "net/line_buffer.h"
#include "net/news_transport.h"

namespace kestrom::net {

class NntpClient final : public NewsTransport {
    Q_OBJECT

public:
    // What the client takes from a server before it ends the request with
    // kTooMuchData; the lines that came stay readable.
    struct Limits {
        qint64 blockBytes = qint64(64) << 20;  // one OVER or HDR reply
        int groupLines = 5'000'000;
        qint64 groupBytes = qint64(256) << 20;
        // Senders not yet discarded by the caller.
        qint64 keptItemBytes = qint64(128) << 20;
    };

    explicit NntpClient(QObject* parent = nullptr);
    ~NntpClient() override;

    void setStreams(StreamFactory streams) { streams_ = std::move(streams); }
    // How long a request waits for the server's next bytes (a connection for
    // its greeting) before it ends with 10060.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    // Articles asked for by one OVER or HDR command.
    void setRangeSize(int articles) { rangeSize_ = articles > 0 ? articles : 1; }
    void setLimits(const Limits& limits) { limits_ = limits; }

    void setServer(const ServerSettings& server) override { server_ = server; }
    QString host() const override { return server_.host; }

    void Connect() override;
    void RequestGroupList() override;
    int GroupCount() const override;
    QString Groups(int position) const override;
    void DiscardGroups(int position) override;
    void setGroup(const QString& name) override { group_ = name; }
    void SelectGroup() override;
    void FetchArticleData() override;
    bool FetchRefused() const override { return fetchRefused_; }
    int ItemCount() const override { return itemsDiscarded_ + static_cast<int>(items_.size()); }
    QString Item(int i) const override;
    void DiscardItems(int position) override;
    void Quit() override;
    void Abort() override;

    // What the server offers, as its CAPABILITIES listed them (upper case
    // keywords); empty when it has no CAPABILITIES command.
    const QStringList& capabilities() const { return capabilities_; }

private:
    // The configured port, or the standard one for the security chosen.
    quint16 port() const {
        if (server_.port > 0) return static_cast<quint16>(server_.port);
        return server_.security == Security::Tls ? 563 : 119;
    }
    // Called with the reply's code and the whole status line.
    using ReplyHandler = std::function<void(int code, const QByteArray& line)>;
    using LineHandler = std::function<void(const QByteArray& line)>;
    enum class Fetch { Over, Hdr, XOver, XHdr };
    // How much one multi-line block may bring, and what to say beyond it.
    struct BlockLimit {
        qint64 lines = -1;  // -1: no limit of its own
        qint64 bytes = -1;
        QString tooManyLines;
        QString tooManyBytes;
    };

    // Starts a request: false when it cannot run (its Done then follows).
    bool beginRequest();
    void send(const QByteArray& command, ReplyHandler handler, bool secret = false);
    // The reply just handled opens a multi-line block.
    void expectBlock(LineHandler onLine, std::function<void()> onEnd, BlockLimit limit);
    void processInput();
    void dispatch(const QByteArray& line);
    // DataReady and ItemsReady, for the lines that came in since the last ones.
    void announce();
    void onStreamFailed(StreamFailure failure, const QString& detail);
    void onRemoteClosed();
    // Every line the server sent before it closed has been handled.
    void endOfInput();
    void onTimeout();

    void afterGreeting();
    void requestCapabilities(std::function<void()> next);
    void startTls();
    void modeReader();
    void login(std::function<void()> next);
    bool has(const QString& capability, const QString& argument = {}) const;

    void fetchRange();
    void nextFetchMethod();
    QByteArray fetchCommand(qint64 first, qint64 last) const;

    // Ends the request with Done(status) (and the connection when status is
    // not 0); refusals of access end it with AsyncError 20014 instead.
    void finish(int status);
    void fail(int status, const QString& description);
    void refuse(const QString& description);
    void groupUnavailable(const QString& name);
    // The same from the event loop, for requests that end at once.
    void failLater(int status, const QString& description);
    void finishLater(int status);
    // Runs the action from the event loop unless the connection changed.
    void later(std::function<void()> action);
    bool isConnected() const;
    // Watches the connection for the server's silence, or stops watching.
    void watch(bool on);
    void closeSocket();

    ServerSettings server_;
    StreamFactory streams_ = SocketStreams();
    std::chrono::milliseconds timeout_{60000};
    int rangeSize_ = 5000;
    Limits limits_;

    QPointer<ByteStream> stream_;
    LineBuffer input_;
    bool processing_ = false;
    bool closed_ = false;     // the server closed the connection
    bool quitting_ = false;   // QUIT sent: a close ends the request well
    bool busy_ = false;       // a request is under way
    quint64 generation_ = 0;  // counts connections and aborts

    QByteArray command_;  // the command awaiting its reply, sent again after a login
    bool commandSecret_ = false;
    ReplyHandler reply_;
    LineHandler blockLine_;
    std::function<void()> blockEnd_;
    bool inBlock_ = false;
    BlockLimit blockLimit_;
    qint64 blockLines_ = 0, blockBytes_ = 0;

    QStringList capabilities_;
    bool authenticated_ = false;
    bool loginTried_ = false;

    std::deque<QString> groups_;
    int discarded_ = 0;
    int unannounced_ = 0;  // group lines in since the last DataReady

    QString group_;
    bool groupSelected_ = false;
    qint64 articleCount_ = 0, low_ = 0, high_ = 0;
    qint64 next_ = 0, rangeEnd_ = 0;
    std::vector<Fetch> methods_;
    size_t method_ = 0;
    bool fetchRefused_ = false;
    std::deque<QString> items_;
    int itemsDiscarded_ = 0;
    int unannouncedItems_ = 0;
    qint64 keptItemBytes_ = 0;
};

}  // namespace kestrom::net
