#pragma once

// Subscriptions by e-mail as a source of the import wizard: the download of
// the chosen profile's mailbox with the subscription judge.

#include <memory>

#include "import/import_run.h"
#include "import/subscription_import.h"
#include "requests/pop_download.h"

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::config {
class ConfigStore;
}  // namespace kestrom::config

namespace kestrom::database {
struct Databases;
}  // namespace kestrom::database

namespace kestrom::requests {

class SubscriptionJudge;

class SubscriptionDownload final : public import::SubscriptionImport {
    Q_OBJECT

public:
    SubscriptionDownload(database::Databases& dbs, const config::ConfigStore& store, Ui& ui,
                         std::unique_ptr<net::MailTransport> transport, QObject* parent = nullptr);
    ~SubscriptionDownload() override;

    // Every download starts afresh: the settings are read on its first tick.
    void Start(const import::SubscriptionRequest& request,
               database::RecordsetTarget& target) override;
    void Tick() override;

    bool Busy() const override { return run_.running(); }
    // Cancel drops the connection: the server keeps every message.
    bool Cancellable() const override { return true; }
    void Cancel() override;
    bool Unload() override;

private:
    void firstTick();
    void downloadEnded(const DownloadOutcome& outcome);

    const config::ConfigStore& store_;
    Ui& ui_;
    import::ImportRunner run_;
    PopDownload download_;
    std::unique_ptr<SubscriptionJudge> judge_;
    QString profile_;
    bool started_ = false;
};

}  // namespace kestrom::requests
