#pragma once

// Subscription requests: each sender into the target list; a message whose
// sender the list holds afterwards has had its request met and goes. The
// senders of a burst are added together, back to back.

#include <QString>
#include <functional>
#include <vector>

#include "import/import_counters.h"
#include "import/import_run.h"
#include "requests/pop_download.h"

namespace kestrom::requests {

class SubscriptionJudge final : public MessageJudge {
public:
    // changed is called after each change of the counters.
    SubscriptionJudge(import::CheckedTarget& target, import::ImportCounters& counters,
                      std::function<void()> changed);

    // Holds each request: the sender is counted as found, and added by
    // StoreHeld.
    NextCommand Judge(const FetchedMessage& message) override;
    int held() const override { return static_cast<int>(held_.size()); }
    // A failed lookup or add of the target throws.
    std::vector<int> StoreHeld() override;

private:
    struct Request {
        int number;
        QString sender;
    };

    import::CheckedTarget& target_;
    import::ImportCounters& counters_;
    std::function<void()> changed_;
    std::vector<Request> held_;
};

}  // namespace kestrom::requests
