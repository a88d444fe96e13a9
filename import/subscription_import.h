#pragma once

// The Subscriptions by Email import as the wizard asks for it: the senders
// of the subscription messages in the chosen profile's mailbox into the
// target list.

#include <QString>

#include "import/import_source.h"

namespace kestrom::database {
class RecordsetTarget;
}  // namespace kestrom::database

namespace kestrom::import {

struct SubscriptionRequest {
    QString profile;  // the subscription list, as the profile list names it
};

class SubscriptionImport : public ImportSource {
    Q_OBJECT

public:
    using ImportSource::ImportSource;

    // The download; it ends with finished.
    virtual void Start(const SubscriptionRequest& request, database::RecordsetTarget& target) = 0;
    // A tick of the wizard's timer, every millisecond while the download runs.
    virtual void Tick() = 0;
};

}  // namespace kestrom::import
