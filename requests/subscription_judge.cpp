#include "requests/subscription_judge.h"

#include "addresses/address_rules.h"
#include "requests/request_keywords.h"

namespace kestrom::requests {

SubscriptionJudge::SubscriptionJudge(import::CheckedTarget& target,
                                     import::ImportCounters& counters,
                                     std::function<void()> changed)
    : target_(target), counters_(counters), changed_(std::move(changed)) {}

NextCommand SubscriptionJudge::Judge(const FetchedMessage& message) {
    if (!IsSubscribeMessage(message.headerText) || message.sender.isEmpty()) {
        return NextCommand::Fetch;
    }
    ++counters_.addressesFound;
    const int added = addresses::AddAddressFromText(message.sender, target_);
    if (target_.failure()) throw *target_.failure();
    NextCommand next = NextCommand::Fetch;
    if (added > 0) {
        ++counters_.totalImported;
        next = NextCommand::Delete;
    } else {
        ++counters_.duplicateOrIllegal;
        // Already on the list: the request is met as if it were added. An
        // address the list cannot take stays with its message.
        if (added == 0 && !target_.IsAbsent(message.sender)) next = NextCommand::Delete;
    }
    changed_();
    return next;
}

}  // namespace kestrom::requests
