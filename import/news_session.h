#pragma once

// The Internet News import: the news conversation behind the import
// wizard's server, group and results pages. The wizard owns one session for
// as long as it is open, hands it the news component's events and its
// tmrNet ticks, and shows what the session asks for through the two
// interfaces below.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "import/import_counters.h"
#include "import/news_group_order.h"
#include "import/news_groups.h"
#include "platform/ui.h"

namespace kestrom {
class Job;
class KestromError;
}  // namespace kestrom

namespace kestrom::addresses {
class AddressTarget;
}  // namespace kestrom::addresses

namespace kestrom::config {
class ConfigStore;
}  // namespace kestrom::config

namespace kestrom::net {
class NewsTransport;
}  // namespace kestrom::net

namespace kestrom::import {

// What the news import needs of the wizard's window.
class NewsWizardPages {
public:
    virtual ~NewsWizardPages() = default;
    // SetWizardButtons on the three buttons.
    virtual void SetWizardButtons(bool enabled) = 0;
    virtual void SetWizardStage(int stage) = 0;
    // tmrNet, the connection timer.
    virtual void SetNetTimer(bool enabled) = 0;
    // A tick of tmrNet, counted by the wizard's connection time-out: true
    // when this tick timed out. `beforeMessage` runs once the timer has
    // stopped, before the time-out's message shows.
    virtual bool CountNetTick(const std::function<void()>& beforeMessage) = 0;
    // The wizard's report of a news server that is not known (11001).
    virtual void ReportUnknownHost() = 0;
    // lstImport(0): the rows of the group list, in this order (the list does
    // not sort them again: the selected-group order holds their rows).
    virtual void ShowGroupList(const QStringList& groups) = 0;
    // chkGetList unchecked.
    virtual void UncheckGetList() = 0;
    // lblResults(4) to (7).
    virtual void ShowCounters(const ImportCounters& counters) = 0;
    // lblResults(9) "Newsgroup: " shown.
    virtual void ShowNewsgroupLabel() = 0;
    // lblResults(10) shows the group and is made visible.
    virtual void ShowNewsgroup(const QString& name) = 0;
    // The end shared by every import: the status labels hidden, the target
    // list closed and its properties stored, the tree of Mail Lists rebuilt,
    // SetWizardStage -1, the normal pointer.
    virtual void EndImport() = 0;
};

// The progress windows frmGetNews and frmDefNews.
class NewsProgress {
public:
    virtual ~NewsProgress() = default;
    virtual void ShowGetNews() = 0;
    // lblGetNews(3) and lblGetNews(1).
    virtual void ShowGetNewsCounts(int serverGroups, int newGroups) = 0;
    virtual void CloseGetNews() = 0;
    virtual void ShowDefNews() = 0;
    virtual void SetDefNewsProgress(int percent) = 0;
    virtual void CloseDefNews() = 0;
};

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

class NewsSession final : public QObject {
    Q_OBJECT

public:
    // `window` is the wizard, for the pointer; the component's events are
    // connected here.
    NewsSession(database::Databases& dbs, const config::ConfigStore& store, Ui& ui, QWidget* window,
                net::NewsTransport& news, NewsWizardPages& pages, NewsProgress& progress,
                QObject* parent = nullptr);
    ~NewsSession() override;

    // Entering the group page: downloads the server's list or loads the
    // stored one, once while the wizard is open.
    void PrepareGroupPage(bool download, const QString& serverName);
    bool GroupListLoaded() const { return groupListLoaded_; }
    // The rows of the group list.
    const QStringList& groups() const { return groups_; }
    GroupOrder& order() { return order_; }
    // Leaving the group page forwards: false, after saying so, when no group
    // is chosen.
    bool CheckGroupsChosen();

    // Entering the results page: harvests the chosen groups into the target
    // list, which stays open until EndImport.
    void StartHarvest(const QString& serverName, addresses::AddressTarget& target);
    const ImportCounters& counters() const { return counters_; }

    // A tick of tmrNet while it runs for the news import.
    void tmrNet_Timer();
    int step() const { return step_; }
    // A download, a harvest or the loading of the stored list is under way.
    // Saying goodbye to the server is not: a new connection replaces it.
    bool Busy() const;
    // Closing the wizard: stops whatever runs; nothing is reported. Call it
    // while the component and the wizard's parts still exist.
    void Cancel();

    void News1_Done(int status);
    void News1_DataReady();
    void News1_AsyncError(const KestromError& error);

private:
    void connectTo(const QString& serverName);
    void connectFailed(int status);
    void loadStoredList(bool afterDownload);
    void startGroupList();
    // False when taking over failed (and was reported).
    bool takeOver();
    void finishDownload(int status);
    void selectGroup();
    void fetchArticles();
    void harvest();
    void nextGroup();
    void endHarvest();
    void harvestFailed(int status);
    // After a failure or a refusal: first everything stops (before any box
    // is shown), then the progress windows close and the buttons come back.
    void stopAll();
    void giveBack();
    void stopJob();

    database::Databases& dbs_;
    const config::ConfigStore& store_;
    Ui& ui_;
    QWidget* window_;
    net::NewsTransport& news_;
    NewsWizardPages& pages_;
    NewsProgress& progress_;

    int step_ = kNewsIdle;
    int groupMode_ = 0;  // 0 downloading the list, 1 harvesting
    bool groupListLoaded_ = false;
    QStringList groups_;
    GroupOrder order_;
    GroupTakeOver takeOver_;
    QPointer<Job> job_;
    bool batchOpen_ = false;  // the harvest of a group writes in one batch

    addresses::AddressTarget* target_ = nullptr;
    ImportCounters counters_;
    int position_ = 0;  // index in the selected-group order being harvested
    QString group_;
};

}  // namespace kestrom::import
