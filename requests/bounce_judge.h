#pragma once

// Bounces: each message of the bounce mailbox is read whole; a hard bounce
// refuses its address for good, a soft bounce is counted against it. Only
// a bounce whose addresses were recorded and an automatic reply go from the
// server; whatever else the mailbox holds stays for a person to read.

#include <QDate>
#include <QStringList>

#include "requests/bounce_reader.h"
#include "requests/pop_download.h"

namespace kestrom::requests {

// Where the judge records what it read. Each throws on failure.
class BounceRecorder {
public:
    virtual ~BounceRecorder() = default;
    // True when the address was not refused before.
    virtual bool RecordHard(const FailedRecipient& recipient, const QDate& day) = 0;
    // True when this soft bounce made the address refused for good.
    virtual bool RecordSoft(const FailedRecipient& recipient, const QDate& day) = 0;
};

struct BounceCounters {
    int bounces = 0;     // messages read as bounces and deleted
    int hard = 0;        // addresses refused for good by a hard bounce
    int soft = 0;        // soft bounces counted
    int softToHard = 0;  // of those, the ones that reached the threshold
    int replies = 0;     // automatic replies deleted
    int kept = 0;        // messages left on the server
};

class BounceJudge final : public MessageJudge {
public:
    // ownAddresses are never taken from a bounce's text as failed
    // recipients. A bounce is recorded on the day of its Date line, or today
    // when it has none.
    BounceJudge(BounceRecorder& recorder, QStringList ownAddresses, QDate today);

    bool readsWholeMessages() const override { return true; }
    NextCommand Judge(const FetchedMessage& message) override;

    const BounceCounters& counters() const { return counters_; }

private:
    BounceRecorder& recorder_;
    QStringList own_;
    QDate today_;
    BounceCounters counters_;
};

}  // namespace kestrom::requests
