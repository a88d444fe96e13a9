#pragma once

// Remove requests by e-mail: global ones stored in the Remove table, or
// unsubscribe requests for one list carried out at once.

#include <QString>

#include "requests/pop_download.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::database {
struct Databases;
}  // namespace kestrom::database

namespace kestrom::requests {

inline const QString kGlobalRemove = QStringLiteral("Remove");

class RemoveRequestJudge final : public MessageJudge {
public:
    // requestTarget: "Remove" for global requests, otherwise the list's
    // name. removeOption 1 takes only messages that ask for it; any other
    // value takes every message of the global mailbox.
    RemoveRequestJudge(database::Databases& dbs, Ui& ui, const Clock& clock, QString requestTarget,
                       int removeOption);

    NextCommand Judge(const FetchedMessage& message) override;

    // Judges one message and stores its request; sets the next command and
    // counts what was stored. 0, or the number of an unexpected failure.
    int ProcessRequest(const QString& kind, const FetchedMessage& message);

    // Requests stored.
    int found() const { return found_; }

private:
    database::Databases& dbs_;
    Ui& ui_;
    const Clock& clock_;
    QString target_;
    int removeOption_;
    NextCommand next_ = NextCommand::Fetch;
    int found_ = 0;
};

}  // namespace kestrom::requests
