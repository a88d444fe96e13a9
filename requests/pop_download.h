#pragma once

// One download of a POP3 mailbox: log in, fetch the messages one by one,
// let the judge of the download's kind decide for each whether it is
// deleted, close. The window that shows the download owns its timer: a
// command goes to the server only on a tick, and Done asks for the next.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "net/mail_transport.h"
#include "platform/kestrom_error.h"

namespace kestrom::database {
class Workspace;
}  // namespace kestrom::database

namespace kestrom::requests {

// What the next Done means.
enum class DownloadState { LoggedIn = 7, Fetched = 1, Deleted = 10, Closed = 9 };
// What the next tick does.
enum class NextCommand { Fetch = 13, Delete = 10, Close = 8 };

// A fetched message as a judge reads it.
struct FetchedMessage {
    int number = 0;
    // The header block, unfolded, encoded words decoded, trimmed; empty when
    // the message could not be read.
    QString headerText;
    // The address of its From header (see SenderAddress); empty when none.
    QString sender;
    // As it came from the server: its header part alone unless the judge
    // reads whole messages.
    QByteArray raw;
};

// Decides what happens to each message of one kind of download.
class MessageJudge {
public:
    virtual ~MessageJudge() = default;
    // False: only the header part of each message is fetched, so that a
    // large message never sits whole in memory.
    virtual bool readsWholeMessages() const { return false; }
    // Delete once the message's request is stored, Fetch to keep it. A
    // judge may instead hold the request back (Fetch, and held() counts
    // it) to store it with the others of its burst. A failure throws and
    // ends the download; nothing is deleted then.
    virtual NextCommand Judge(const FetchedMessage& message) = 0;
    // Requests judged and not stored yet.
    virtual int held() const { return 0; }
    // Stores the held requests in the order judged; the numbers of the
    // messages whose requests are met, to be deleted. A failure throws.
    virtual std::vector<int> StoreHeld() { return {}; }
};

struct DownloadCounters {
    int messages = 0;  // waiting at login
    int handled = 0;   // judged
    int deleted = 0;   // deleted from the server
};

enum class DownloadEnd {
    Completed,   // every message was judged and the connection closed
    NoMessages,  // the mailbox was empty
    Failed,      // error says why; the server keeps every message
    Cancelled,   // cancel(); the server keeps every message
};

// Where a failure met the download: its message depends on it.
enum class FailedAt {
    Connecting,  // before the login answered
    Session,     // the connection, after the login
    Judging,     // a judge's failure, or what it stored could not be committed
};

struct DownloadOutcome {
    DownloadEnd end = DownloadEnd::Completed;
    DownloadCounters counters;
    FailedAt at = FailedAt::Session;
    KestromError error{0, {}};
    QString host;
};

class PopDownload : public QObject {
    Q_OBJECT

public:
    // A burst ends when the judge holds this many requests, or at the last
    // message: they are stored and committed together, then their messages
    // deleted.
    static constexpr int kBurst = 200;

    // What the judges store goes into one batch of the workspace, committed
    // after each burst and before the connection is closed.
    PopDownload(database::Workspace& workspace, std::unique_ptr<net::MailTransport> transport,
                QObject* parent = nullptr);
    ~PopDownload() override;

    // Connects and logs in; the judge must live until finished.
    void start(const net::ServerSettings& server, MessageJudge& judge);
    // The timer's tick: the next command, when Done has asked for one.
    void Tick();
    // Drops the connection without a QUIT, so that the server keeps every
    // message; finished(Cancelled) follows at once.
    void cancel();
    // As cancel, without a signal; false when nothing ran.
    bool stop();

    bool isRunning() const { return running_; }
    // Done has asked for a tick that has not come yet.
    bool tickPending() const { return armed_; }
    DownloadState state() const { return state_; }
    const DownloadCounters& counters() const { return counters_; }

Q_SIGNALS:
    // The timer is to be enabled: the next tick gives the next command.
    void tickWanted();
    // Messages judged, of those waiting, in percent.
    void progress(int percent);
    void finished(kestrom::requests::DownloadOutcome outcome);

private:
    void onDone();
    void onAsyncError(const KestromError& error);
    void judgeFetched();
    // Stores and commits the held requests and queues their deletes.
    void storeBurst();
    // What a cancel or a lost connection leaves held is stored as it would
    // have been at once; the messages stay on the server.
    std::optional<KestromError> storeHeldAtEnd();
    void arm();
    void close();
    void fail(FailedAt at, const KestromError& error);
    void end(DownloadOutcome outcome);
    // Ends the batch when it is this download's own; its commit's failure.
    std::optional<KestromError> endBatch();

    database::Workspace& workspace_;
    std::unique_ptr<net::MailTransport> transport_;
    MessageJudge* judge_ = nullptr;
    QString host_;
    bool running_ = false;
    bool armed_ = false;
    bool ownsBatch_ = false;
    DownloadState state_ = DownloadState::Closed;
    NextCommand next_ = NextCommand::Fetch;
    int index_ = 0;
    std::vector<int> toDelete_;  // in the order given
    bool noMessages_ = false;
    DownloadCounters counters_;
};

}  // namespace kestrom::requests

Q_DECLARE_METATYPE(kestrom::requests::DownloadOutcome)
