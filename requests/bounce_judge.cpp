#include "requests/bounce_judge.h"

namespace kestrom::requests {

BounceJudge::BounceJudge(BounceRecorder& recorder, QStringList ownAddresses, QDate today)
    : recorder_(recorder), own_(std::move(ownAddresses)), today_(today) {}

NextCommand BounceJudge::Judge(const FetchedMessage& message) {
    const BounceReading reading = ReadBounce(message.raw, own_);
    if (reading.kind == MessageKind::AutomaticReply) {
        ++counters_.replies;
        return NextCommand::Delete;
    }
    // A bounce without an address that could be taken was not read well
    // enough to be thrown away.
    if (reading.kind != MessageKind::Bounce || reading.recipients.empty()) {
        ++counters_.kept;
        return NextCommand::Fetch;
    }
    int hard = 0, soft = 0, softToHard = 0;
    for (const FailedRecipient& r : reading.recipients) {
        if (r.hard) {
            recorder_.RecordHard(r, today_);
            ++hard;
        } else {
            ++soft;
            if (recorder_.RecordSoft(r, today_)) ++softToHard;
        }
    }
    ++counters_.bounces;
    counters_.hard += hard;
    counters_.soft += soft;
    counters_.softToHard += softToHard;
    return NextCommand::Delete;
}

}  // namespace kestrom::requests
