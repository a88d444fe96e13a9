/*
 * Decides whether a fetched message is a remove request and records it with PutRemoveRequest.
 * Judge runs ProcessRequest and raises its status if that is a failure; the command itself travels
 * through next_, which is reset to Fetch for each message and becomes Delete only after the
 * request has been put.
 */
#include "requests/remove_request_judge.h"

#include "database/remove_requests.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "requests/request_keywords.h"

namespace kestrom::requests {

RemoveRequestJudge::RemoveRequestJudge(database::Databases& dbs, Ui& ui, const Clock& clock,
                                       QString requestTarget, int removeOption)
    : dbs_(dbs),
      ui_(ui),
      clock_(clock),
      target_(std::move(requestTarget)),
      removeOption_(removeOption) {}

NextCommand RemoveRequestJudge::Judge(const FetchedMessage& message) {
    RaiseIfFailed(ProcessRequest(target_, message));
    return next_;
}

int RemoveRequestJudge::ProcessRequest(const QString& kind, const FetchedMessage& message) {
    next_ = NextCommand::Fetch;
    try {
        const QString list = Trim(kind);
        const bool global = list == kGlobalRemove;
        const QString text = Trim(message.headerText);
        // A list target needs the keywords in every case, a global one only when removeOption_ is
        // 1.
        if ((!global || removeOption_ == 1) && !IsRemoveMessage(text)) return 0;
        if (message.sender.isEmpty()) return 0;
        // A positive result leaves the message at Fetch and uncounted.
        if (database::PutRemoveRequest(dbs_, ui_, clock_, global ? kGlobalRemove : list,
                                       message.sender) > 0) {
            return 0;
        }
        next_ = NextCommand::Delete;
        ++found_;
        return 0;
    } catch (const KestromError& e) {
        next_ = NextCommand::Fetch;
        return StatusOf(e);
    }
}

}  // namespace kestrom::requests
