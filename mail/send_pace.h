#pragma once

// The pace a relay's limits allow. Every recipient handed to the server is
// counted with its time; a send may hand over as many as every sliding
// window (a minute, an hour, a day) still has room for, and otherwise waits
// until the oldest ones leave the window. The counts of each outgoing
// server are kept in the main database, so broadcasts, test sends and
// program restarts all count together.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

#include "config/send_limits.h"
#include "platform/server_endpoint.h"

namespace kestrom {
class Clock;
}

namespace kestrom::database {
struct Databases;
}

namespace kestrom::mail {

// The clock port's time as milliseconds since the epoch.
qint64 EpochMs(const Clock& clock);

struct PaceEntry {
    qint64 at = 0;  // milliseconds since the epoch
    int recipients = 0;
};

class SendPace {
public:
    explicit SendPace(config::SendLimits limits, std::vector<PaceEntry> history = {});

    const config::SendLimits& limits() const { return limits_; }
    // How many may be handed over now: at most a transaction's worth.
    int allowance(qint64 now) const;
    // The first moment from now on at which one more may be handed over.
    qint64 freeAt(qint64 now) const;
    // When the last of that many will have been handed over, each as soon as
    // the limits let it go (the time the server takes not counted).
    qint64 expectedEnd(qint64 now, qint64 remaining) const;

    // Counts recipients handed over now, and passes them to the sink.
    void record(qint64 now, int recipients);
    void setSink(std::function<void(const PaceEntry&)> sink) { sink_ = std::move(sink); }

private:
    struct Book;
    config::SendLimits limits_;
    std::vector<PaceEntry> entries_;  // in time order
    std::vector<qint64> sums_;        // sums_[i]: recipients of entries_[0..i)
    std::function<void(const PaceEntry&)> sink_;
};

// The name the counts of a server are kept under.
QString PaceKey(const ServerEndpoint& server);

// The pace of the server with the counts of the last day read from the
// main database; what is handed over from now on is written there too (a
// count that cannot be written is kept for this send only). Counts older
// than a day are dropped. Throws when the counts cannot be read.
std::shared_ptr<SendPace> OpenSendPace(database::Databases& dbs, const Clock& clock,
                                       const ServerEndpoint& server,
                                       const config::SendLimits& limits);

}  // namespace kestrom::mail
