#pragma once

// The Internet News import over the news component: the group list
// download and the stored list for the group page, and the harvest of the
// chosen groups for the results page. Group lines and senders are taken
// over as they arrive, in slices of the job helper.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "import/import_run.h"
#include "import/news_groups.h"
#include "import/news_import.h"

namespace kestrom {
class Job;
class KestromError;
class Ui;
}  // namespace kestrom

namespace kestrom::net {
class NewsTransport;
}  // namespace kestrom::net

namespace kestrom::import {

// Where the news conversation stands; 0 when nothing runs.
enum NewsStep : int {
    kNewsIdle = 0,
    kNewsListing = 1,
    kNewsSelecting = 2,
    kNewsFetching = 6,
    kNewsConnecting = 7,
    kNewsStopped = 8,
    kNewsQuitting = 9,
};

// A server's group list is taken over up to this many lines; a longer one
// ends its download with kTooManyGroups.
inline constexpr int kGroupListLimit = 4000000;
inline constexpr int kTooManyGroups = 9997;

class NewsSession final : public NewsImport {
    Q_OBJECT

public:
    // The session owns the component.
    NewsSession(database::Databases& dbs, Ui& ui, std::unique_ptr<net::NewsTransport> news,
                QObject* parent = nullptr);
    ~NewsSession() override;

    void LoadGroups(const GroupListRequest& request) override;
    void Harvest(const NewsHarvestRequest& request, database::RecordsetTarget& target) override;
    bool TimedOut() override;
    // A download, a harvest or the loading of the stored list is under way.
    // Saying goodbye to the server is not: a new connection replaces it.
    bool Busy() const override;
    bool Unload() override;

    net::NewsTransport& news() const { return *news_; }
    int step() const { return step_; }
    // Lines of a server's list taken over at the most (a test's smaller one).
    void setGroupListLimit(int lines) { groupLimit_ = lines; }

private:
    void News1_Done(int status);
    void News1_DataReady();
    void News1_ItemsReady();
    void News1_AsyncError(const KestromError& error);

    void connectTo(const ServerEndpoint& server);
    void connectFailed(int status);
    void loadStoredList(bool afterDownload);
    void startGroupList();
    void takeOverGroups();
    void groupsTakenOver(const ImportJob::Outcome& outcome);
    void finishDownload();
    void listTooLong();
    void listFailed(const ImportFailure& failure);
    void selectGroup();
    void fetchArticles();
    void takeOverItems();
    // One sender: false when every one received so far is taken over.
    bool takeOverItem();
    void itemsTakenOver(const ImportJob::Outcome& outcome);
    void nextGroup();
    void endHarvest(ImportOutcome outcome);
    // The harvest ends with the failure: NotStarted before its first group.
    void harvestFailed(const ImportFailure& failure);
    ImportFailure doneFailure(int status) const;
    ImportFailure accessDenied() const;
    // Stops everything at once, before any box is shown.
    void stopAll();
    // The same without a signal.
    void halt();

    database::Databases& dbs_;
    Ui& ui_;
    std::unique_ptr<net::NewsTransport> news_;

    int step_ = kNewsIdle;
    int groupMode_ = 0;  // 0 downloading the list, 1 harvesting
    int groupLimit_ = kGroupListLimit;
    bool listEnded_ = false;  // the server's list is in, or its download failed
    std::optional<ImportFailure> listFailure_;
    GroupTakeOver takeOver_;
    ImportJob listJob_{this};
    QPointer<Job> loadJob_;

    ImportRunner run_;
    QStringList groups_;  // to harvest, in order
    int position_ = 0;    // of the group being harvested
    bool groupStarted_ = false;
    int itemsTaken_ = 0;
    bool fetchEnded_ = false;  // the component has all the group's items it will get
    std::optional<ImportFailure> fetchFailure_;
};

}  // namespace kestrom::import
