#pragma once

// The Directory Server import over the directory client: listings for the
// wizard's pages, and the search whose values are taken over into the
// target list as they arrive, in slices of the job helper.

#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "import/directory_import.h"
#include "import/import_run.h"

namespace kestrom::database {
class Workspace;
}  // namespace kestrom::database

namespace kestrom::import {

class LdapImportSource final : public DirectoryImport {
    Q_OBJECT

public:
    struct Options {
        // To connect, and the longest silence of the directory after.
        std::chrono::milliseconds timeout{30000};
        int pageSize = 1000;
        int sampleEntries = 50;  // whose attributes are listed
    };

    explicit LdapImportSource(database::Workspace& workspace, QObject* parent = nullptr)
        : LdapImportSource(workspace, Options{}, parent) {}
    LdapImportSource(database::Workspace& workspace, Options options, QObject* parent = nullptr);
    ~LdapImportSource() override;

    void ListNamingContexts(const ServerEndpoint& server) override;
    void ListAttributes(const DirectoryRequest& request) override;
    void Start(const DirectoryRequest& request, database::RecordsetTarget& target) override;

    bool Busy() const override { return listing_.has_value() || run_.running(); }
    bool Cancellable() const override { return Busy(); }
    void Cancel() override;
    bool Unload() override;

private:
    net::LdapSearch searchOf(const DirectoryRequest& request) const;
    net::LdapClient& client();
    // The client goes with its run, if any, which ends by itself.
    void retireClient();
    void clientEnded(const net::LdapOutcome& outcome);
    void valuesArrived(const QStringList& values);
    void takeOverValues();
    // One value: false when every one received so far is taken over.
    bool takeOverValue();
    void valuesTakenOver(const ImportJob::Outcome& outcome);
    void endRun();
    void failRun(const KestromError& error);

    Options options_;
    database::Workspace& workspace_;
    ImportRunner run_;
    // The run keeps one batch while it waits on the directory too, so that
    // values arriving a page at a time share commits.
    OwnBatch batch_;
    std::unique_ptr<net::LdapClient> client_;
    std::optional<DirectoryList> listing_;
    QString base_;
    std::deque<QString> pending_;
    std::optional<net::LdapOutcome> searchEnded_;
    bool searching_ = false;  // from Start until the run's end is decided
};

}  // namespace kestrom::import
