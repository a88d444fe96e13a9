#include "net/mail_client.h"

#include <curl/curl.h>

#include <QMetaObject>
#include <mutex>

#include "net/mime_text.h"
#include "net/pop3_client.h"
#include "net/smtp_session.h"
#include "platform/error_catalogue.h"

namespace kestrom::net {

// The thread that owns the curl handle. Tasks run one after the other; a
// Reset raises the cancel flag so that the running one ends soon.
class MailClient::Worker final : public SmtpSession::Reporter {
public:
    explicit Worker(MailClient& client) : client_(client), session_(*this, cancelled_) {
        thread_ = std::thread([this] { run(); });
    }

    ~Worker() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            cancelled_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void post(unsigned generation, std::function<void(SmtpSession&)> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back({generation, std::move(task)});
        }
        wake_.notify_one();
    }

    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        tasks_.clear();
    }

    // Reporter, on the worker thread. Protocol lines go out in bunches, so a
    // broadcast to many recipients does not post one event per line.
    void debug(const QString& line) override {
        pending_ << line;
        if (pending_.size() >= 200) flush();
    }
    void progress(qint64 done, qint64 total) override {
        flush();
        client_.deliver(generation_, [this, done, total] { Q_EMIT client_.Progress(done, total); });
    }
    void accepted(QList<int> recipients) override {
        flush();
        client_.deliver(generation_, [this, recipients = std::move(recipients)] {
            Q_EMIT client_.Accepted(recipients);
        });
    }
    void refused(int recipient, int code, const QString& reply) override {
        flush();
        client_.deliver(generation_, [this, recipient, code, reply] {
            Q_EMIT client_.Refused(recipient, code, reply);
            Q_EMIT client_.AsyncError(
                KestromError(err::RecipientRefused,
                             client_.recipient(recipient) + QStringLiteral(": ") + reply));
        });
    }

    void flush() {
        if (pending_.isEmpty()) return;
        client_.deliver(generation_, [this, lines = std::move(pending_)] {
            for (const QString& line : lines) Q_EMIT client_.Debug(line);
        });
        pending_.clear();
    }

    unsigned generation() const { return generation_; }

private:
    struct Task {
        unsigned generation;
        std::function<void(SmtpSession&)> run;
    };

    void run() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (stopping_) break;
                task = std::move(tasks_.front());
                tasks_.pop_front();
                cancelled_ = false;
            }
            generation_ = task.generation;
            task.run(session_);
            flush();
        }
        session_.close();
    }

    MailClient& client_;
    std::atomic<bool> cancelled_{false};
    SmtpSession session_;
    unsigned generation_ = 0;  // of the running task; worker thread only
    QStringList pending_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

namespace {
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

MailClient::MailClient(QObject* parent) : MailTransport(parent) {
    GlobalInit();
    pop3_ = std::make_unique<Pop3Client>();
    connect(pop3_.get(), &Pop3Client::done, this, &MailClient::Done);
    connect(pop3_.get(), &Pop3Client::failed, this, &MailClient::AsyncError);
    connect(pop3_.get(), &Pop3Client::debug, this, &MailClient::Debug);
    connect(pop3_.get(), &Pop3Client::progress, this, &MailClient::Progress);
    worker_ = std::make_unique<Worker>(*this);
}

MailClient::~MailClient() {
    ++generation_;
    worker_.reset();  // joins the thread: nothing calls back after this
    pop3_.reset();
}

void MailClient::setTimeouts(const Timeouts& timeouts) {
    timeouts_ = timeouts;
    pop3_->setTimeouts(timeouts);
}

void MailClient::deliver(unsigned generation, std::function<void()> what) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, what = std::move(what)] {
            if (generation == generation_) what();
        },
        Qt::QueuedConnection);
}

void MailClient::post(std::function<void(SmtpSession&)> task) {
    worker_->post(generation_, std::move(task));
}

void MailClient::Reset() {
    ++generation_;
    worker_->cancel();
    pop3_->abort();
    host_.clear();
    headerText_.clear();
    // The handle closes on the worker thread, after whatever ran there.
    post([](SmtpSession& session) { session.close(); });
}

void MailClient::Connect(const ServerSettings& server, bool incoming) {
    host_ = server.host;
    incoming_ = incoming;
    if (incoming) {
        pop3_->connectToServer(server);
        return;
    }
    smtpConnections_ = 0;
    const Timeouts timeouts = timeouts_;
    post([this, server, timeouts](SmtpSession& session) {
        const unsigned generation = worker_->generation();
        try {
            session.connect(server, timeouts);
            smtpConnections_ = session.connections();
            deliver(generation, [this] { Q_EMIT Done(); });
        } catch (const KestromError& e) {
            worker_->flush();
            deliver(generation, [this, e] { Q_EMIT AsyncError(e); });
        } catch (const SmtpSession::Cancelled&) {
        }
    });
}

void MailClient::Send(const Envelope& envelope) {
    recipients_ = envelope.recipients;
    post([this, envelope](SmtpSession& session) {
        const unsigned generation = worker_->generation();
        try {
            session.send(envelope);
            smtpConnections_ = session.connections();
            worker_->flush();
            deliver(generation, [this] { Q_EMIT Done(); });
        } catch (const KestromError& e) {
            smtpConnections_ = session.connections();
            worker_->flush();
            deliver(generation, [this, e] { Q_EMIT AsyncError(e); });
        } catch (const SmtpSession::Cancelled&) {
        }
    });
}

void MailClient::setStreams(const StreamFactory& streams) { pop3_->setStreams(streams); }

void MailClient::Fetch(int number) {
    headerText_.clear();
    pop3_->fetch(number);
}

void MailClient::FetchHeader(int number) {
    headerText_.clear();
    pop3_->fetchHeader(number);
}

int MailClient::Decode() {
    try {
        headerText_ = DecodedHeaderText(pop3_->message());
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void MailClient::Delete() { pop3_->remove(); }

void MailClient::Close() {
    if (incoming_) {
        pop3_->quit();
        return;
    }
    // Once the data is accepted the message is sent: whatever QUIT meets
    // is no failure of the send.
    post([this](SmtpSession& session) {
        const unsigned generation = worker_->generation();
        session.close();
        deliver(generation, [this] { Q_EMIT Done(); });
    });
}

int MailClient::messageCount() const { return pop3_->count(); }

QByteArray MailClient::fetchedMessage() const { return pop3_->message(); }

}  // namespace kestrom::net
