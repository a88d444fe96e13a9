/*
 * Handles subscription requests in two stages. Judge counts and queues the sender of each matching
 * message and answers Fetch; StoreHeld later adds the queued senders to the target and returns the
 * numbers of the messages whose request is met.
 */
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
    held_.push_back({message.number, message.sender});
    changed_();
    return NextCommand::Fetch;
}

std::vector<int> SubscriptionJudge::StoreHeld() {
    // The queue is emptied before the first add, so a throw below leaves no sender behind to be
    // added twice.
    const std::vector<Request> burst = std::move(held_);
    held_.clear();
    std::vector<int> met;
    for (const Request& request : burst) {
        const int added = addresses::AddAddressFromText(request.sender, target_);
        // The counts reached so far are announced before the throw.
        if (target_.failure()) {
            changed_();
            throw *target_.failure();
        }
        if (added > 0) {
            ++counters_.totalImported;
            met.push_back(request.number);
        } else {
            // For one new, one already listed and one refused sender, totalImported grows by 1,
            // this count by 2, and met holds the first two.
            ++counters_.duplicateOrIllegal;
            // Already on the list: the request is met as if it were added. An
            // address the list cannot take stays with its message.
            if (added == 0 && !target_.IsAbsent(request.sender)) met.push_back(request.number);
        }
    }
    if (!burst.empty()) changed_();
    return met;
}

}  // namespace kestrom::requests
