/*
 * Reads, writes and removes passwords in the desktop's keyring through QtKeychain, giving the
 * caller a plain blocking call with a time limit. Each request becomes a KeyringCall shared by the
 * caller and the job; RunKeyringCall queues it to the job thread and waits on its future, and the
 * job's finished signal fills in the result. A job that outlasts the limit is remembered in
 * pending, and further requests are turned away until it ends.
 */
#include "config/desktop_keyring.h"

#include <qt6keychain/keychain.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <cstring>
#include <future>
#include <memory>
#include <utility>

namespace kestrom::config {

namespace {

using KeyringAnswer = Keyring::Answer;
enum class JobKind { Read, Write, Remove };

// Held by shared_ptr from both sides: a caller that runs out of time can return while the job goes
// on using the password and the promise.
struct KeyringCall {
    JobKind kind;
    QString service;
    QString entry;
    Secret password;  // what is written, or what was read
    std::promise<KeyringAnswer> answer;
};

// QtKeychain queues every job of the process in one object, which lives on
// the thread of the first job: so all jobs run on this one thread, started
// on first use and ended with the application. It is never freed, as the
// jobs may outlive any owner.
class KeyringJobThread {
public:
    static KeyringJobThread& Instance() {
        static KeyringJobThread* const thread = new KeyringJobThread;
        return *thread;
    }

    // Null once Stop has run, which RunKeyringCall turns into NoAnswer.
    QObject* context() { return stopped_ ? nullptr : &context_; }

    // The last job that ran out of time, while it runs.
    std::shared_future<KeyringAnswer> pending;

private:
    KeyringJobThread() {
        // Calls queued to this object run on the thread it belongs to, which is how jobs get onto
        // the job thread.
        context_.moveToThread(&thread_);
        thread_.start();
        qAddPostRoutine(&KeyringJobThread::Stop);
    }

    static void Stop() {
        KeyringJobThread& t = Instance();
        // Set before the event loop ends, so later requests are refused at once instead of waiting
        // for a loop that no longer runs them.
        t.stopped_ = true;
        t.thread_.quit();
        // Waits three seconds at most, so a keyring that hangs cannot hold up the program's exit
        // for good.
        t.thread_.wait(QDeadlineTimer(3000));
    }

    QThread thread_;
    QObject context_;
    bool stopped_ = false;
};

KeyringAnswer KeyringAnswerOf(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
            return KeyringAnswer::Done;
        case QKeychain::EntryNotFound:
            return KeyringAnswer::NotFound;
        // Refused access and a missing keyring service both end here; NotFound is kept for a
        // keyring that did answer.
        default:
            return KeyringAnswer::NoAnswer;
    }
}

// On the job thread.
void StartKeyringJob(const std::shared_ptr<KeyringCall>& call) {
    QKeychain::Job* job = nullptr;
    switch (call->kind) {
        case JobKind::Read:
            job = new QKeychain::ReadPasswordJob(call->service);
            break;
        case JobKind::Write: {
            auto* write = new QKeychain::WritePasswordJob(call->service);
            // Lent from the locked memory, which the call keeps alive.
            write->setBinaryData(
                QByteArray::fromRawData(reinterpret_cast<const char*>(call->password.data()),
                                        static_cast<qsizetype>(call->password.size())));
            job = write;
            break;
        }
        case JobKind::Remove:
            job = new QKeychain::DeletePasswordJob(call->service);
            break;
    }
    job->setKey(call->entry);
    // The captured call keeps the lent password bytes alive until the job has finished.
    QObject::connect(job, &QKeychain::Job::finished, job, [call](QKeychain::Job* done) {
        const KeyringAnswer answer = KeyringAnswerOf(done->error());
        if (answer == KeyringAnswer::Done && call->kind == JobKind::Read) {
            const QByteArray bytes = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
            Secret read(static_cast<std::size_t>(bytes.size()));
            if (!read.isEmpty()) std::memcpy(read.data(), bytes.constData(), read.size());
            call->password = std::move(read);
        }
        // Must come after the password is stored: this wakes the waiting caller, which then takes
        // the password from the call.
        call->answer.set_value(answer);
    });
    job->start();  // the job deletes itself once finished
}

KeyringAnswer RunKeyringCall(const std::shared_ptr<KeyringCall>& call,
                             std::chrono::milliseconds bound) {
    KeyringJobThread& thread = KeyringJobThread::Instance();
    if (thread.pending.valid()) {
        // A job from an earlier request is still running. Another one would only queue behind it
        // and use up its own time limit, so the answer comes immediately.
        if (thread.pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return KeyringAnswer::NoAnswer;
        }
        thread.pending = {};
    }
    QObject* context = thread.context();
    if (context == nullptr) return KeyringAnswer::NoAnswer;
    std::shared_future<KeyringAnswer> answer = call->answer.get_future().share();
    QMetaObject::invokeMethod(
        context, [call] { StartKeyringJob(call); }, Qt::QueuedConnection);
    if (answer.wait_for(bound) != std::future_status::ready) {
        // The job is not cancelled: a write or removal that ran out of time may still take effect
        // later, so NoAnswer does not mean that nothing changed.
        thread.pending = answer;
        return KeyringAnswer::NoAnswer;
    }
    return answer.get();
}

std::shared_ptr<KeyringCall> MakeKeyringCall(JobKind kind, const QString& service,
                                             const QString& entry) {
    auto call = std::make_shared<KeyringCall>();
    call->kind = kind;
    call->service = service;
    call->entry = entry;
    return call;
}

}  // namespace

DesktopKeyring::DesktopKeyring(QString service, std::chrono::milliseconds bound)
    : service_(std::move(service)), bound_(bound) {}

Keyring::Answer DesktopKeyring::read(const QString& entry, Secret& password) {
    const auto call = MakeKeyringCall(JobKind::Read, service_, entry);
    const KeyringAnswer answer = RunKeyringCall(call, bound_);
    // Taken only on Done. After a timeout the job thread may still be filling in the call's
    // password, so it is not touched and the caller's Secret stays as it was.
    if (answer == KeyringAnswer::Done) password = std::move(call->password);
    return answer;
}

Keyring::Answer DesktopKeyring::write(const QString& entry, const Secret& password) {
    const auto call = MakeKeyringCall(JobKind::Write, service_, entry);
    // The job gets its own copy, because after a timeout it may outlive the caller's password.
    call->password = Secret(password.size());
    if (!password.isEmpty()) std::memcpy(call->password.data(), password.data(), password.size());
    return RunKeyringCall(call, bound_);
}

Keyring::Answer DesktopKeyring::remove(const QString& entry) {
    return RunKeyringCall(MakeKeyringCall(JobKind::Remove, service_, entry), bound_);
}

}  // namespace kestrom::config
