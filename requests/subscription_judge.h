#pragma once

// Subscription requests: each sender into the target list; a message whose
// sender the list holds afterwards has had its request met and goes.

#include <functional>

#include "import/import_counters.h"
#include "import/import_run.h"
#include "requests/pop_download.h"

namespace kestrom::requests {

class SubscriptionJudge final : public MessageJudge {
public:
    // changed is called after each change of the counters.
    SubscriptionJudge(import::CheckedTarget& target, import::ImportCounters& counters,
                      std::function<void()> changed);

    // A failed lookup of the target throws.
    NextCommand Judge(const FetchedMessage& message) override;

private:
    import::CheckedTarget& target_;
    import::ImportCounters& counters_;
    std::function<void()> changed_;
};

}  // namespace kestrom::requests
