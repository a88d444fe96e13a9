/*
 * Turns the signals of a mail transport into plain lists that a test can check after the fact.
 * Done, AsyncError and Accepted go through add() into one ordered list of events, while refusals,
 * protocol lines and progress are kept in lists of their own. add() also counts the ends of
 * operations, and waitForEnd() runs the event loop until there is one to use up. A test starts an
 * operation, waits for its end, then reads last() and the lists, and calls clear() before the next
 * round.
 */
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "net/mail_transport.h"
#include "tests/support/event_loop.h"

namespace kestrom::net::test {

// Every signal of a transport, in order, and a wait for the end of an
// operation (Done, or an AsyncError other than a refused recipient).
class TransportRecorder {
public:
    // The number and description are filled for errors and the recipients for Accepted; otherwise
    // they stay 0 or empty.
    struct Event {
        enum class Kind { Done, Error, Accepted } kind;
        int number = 0;
        QString description;
        QList<int> recipients;
    };
    struct Refusal {
        int recipient;
        int code;
        QString reply;
    };

    // The handlers hold a pointer to this recorder, so it must not be copied or moved while the
    // transport can still signal.
    explicit TransportRecorder(MailTransport& transport) {
        QObject::connect(&transport, &MailTransport::Done, [this] {
            add({Event::Kind::Done, 0, {}, {}});
        });
        QObject::connect(&transport, &MailTransport::AsyncError, [this](const KestromError& e) {
            add({Event::Kind::Error, e.number(), e.description(), {}});
        });
        QObject::connect(&transport, &MailTransport::Accepted, [this](const QList<int>& r) {
            add({Event::Kind::Accepted, 0, {}, r});
        });
        QObject::connect(&transport, &MailTransport::Refused,
                         [this](int recipient, int code, const QString& reply) {
                             refusals.push_back({recipient, code, reply});
                         });
        QObject::connect(&transport, &MailTransport::Debug,
                         [this](const QString& line) { lines << line; });
        QObject::connect(&transport, &MailTransport::Progress, [this](qint64 done, qint64 total) {
            progress.push_back({done, total});
        });
    }

    // Waits for the next end of an operation; false when none came in time.
    bool waitForEnd(int timeoutMs = 20000) {
        // Ends are counted, not flagged: one that came before the call is taken at once, and two
        // operations need two calls.
        if (!kestrom::test::WaitUntil([this] { return ends_ > 0; }, timeoutMs)) return false;
        --ends_;
        return true;
    }
    // Lets queued signals arrive for a while (to see that none does).
    static void settle(int ms) { kestrom::test::RunEventsFor(ms); }

    // Needs at least one event, so call it after waitForEnd() has returned true.
    const Event& last() const { return events.back(); }
    // The latest error, a refused recipient (20002) included, or 0 when there was none.
    int errorNumber() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == Event::Kind::Error) return it->number;
        return 0;
    }
    QList<int> accepted() const {
        QList<int> all;
        for (const Event& e : events)
            if (e.kind == Event::Kind::Accepted) all += e.recipients;
        return all;
    }
    // A number of 0 matches any number of that kind.
    int count(Event::Kind kind, int number = 0) const {
        int n = 0;
        for (const Event& e : events)
            if (e.kind == kind && (number == 0 || e.number == number)) ++n;
        return n;
    }
    void clear() {
        events.clear();
        refusals.clear();
        lines.clear();
        progress.clear();
        ends_ = 0;
    }

    std::vector<Event> events;
    std::vector<Refusal> refusals;
    QStringList lines;
    std::vector<std::pair<qint64, qint64>> progress;

private:
    void add(Event e) {
        // Worked out before the event is moved from. A refused recipient does not count, since the
        // send goes on with the others.
        const bool end =
            e.kind == Event::Kind::Done || (e.kind == Event::Kind::Error && e.number != 20002);
        events.push_back(std::move(e));
        // Counted after the event is stored, so that last() already has it when a waiting test
        // wakes.
        if (end) ++ends_;
    }
    int ends_ = 0;
};

}  // namespace kestrom::net::test
