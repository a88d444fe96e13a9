#include "import/news_session.h"

#include <QTimer>
#include <cstdlib>
#include <memory>

#include "addresses/address_rules.h"
#include "config/server_settings.h"
#include "net/news_transport.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::import {

namespace {

const QString kDoneTitle = QStringLiteral("News1_Done()");

// The error behind a status, with the description its raiser gave.
KestromError ErrorOf(int status) {
    try {
        RaiseIfFailed(status);
    } catch (const KestromError& e) {
        return e;
    }
    return KestromError(status, ErrorDescription(status));
}

}  // namespace

NewsSession::NewsSession(database::Databases& dbs, const config::ConfigStore& store, Ui& ui,
                         QWidget* window, net::NewsTransport& news, NewsWizardPages& pages,
                         NewsProgress& progress, QObject* parent)
    : QObject(parent),
      dbs_(dbs),
      store_(store),
      ui_(ui),
      window_(window),
      news_(news),
      pages_(pages),
      progress_(progress),
      takeOver_(dbs) {
    connect(&news, &net::NewsTransport::Done, this, &NewsSession::News1_Done);
    connect(&news, &net::NewsTransport::DataReady, this, &NewsSession::News1_DataReady);
    connect(&news, &net::NewsTransport::AsyncError, this, &NewsSession::News1_AsyncError);
}

// The wizard's parts may be gone already: only what the session owns stops.
NewsSession::~NewsSession() { stopJob(); }

// ---------------------------------------------------------------------------
// The group page

bool NewsSession::Busy() const { return (step_ != kNewsIdle && step_ != kNewsQuitting) || job_; }

void NewsSession::PrepareGroupPage(bool download, const QString& serverName) {
    if (groupListLoaded_ || Busy()) return;
    pages_.SetWizardButtons(false);
    ui_.setPointer(window_, Pointer::Hourglass);
    if (download) {
        groupMode_ = 0;
        step_ = kNewsConnecting;
        pages_.SetNetTimer(true);
        progress_.ShowGetNews();
        connectTo(serverName);
    } else {
        progress_.ShowDefNews();
        loadStoredList(false);
    }
}

bool NewsSession::CheckGroupsChosen() {
    if (!order_.isEmpty()) return true;
    ui_.beep();
    ui_.messageBox(QStringLiteral("You must select one or more News groups before proceeding."),
                   QStringLiteral("Mail List Import Wizard"), Icon::Exclamation);
    return false;
}

void NewsSession::connectTo(const QString& serverName) {
    config::NewsServer server = config::GetNewsServer(store_);
    server.host = Trim(serverName);
    news_.setServer(server);
    news_.Connect();
}

void NewsSession::loadStoredList(bool afterDownload) {
    job_ = GetDefNewsList(
        dbs_, ui_, [this](int percent) { progress_.SetDefNewsProgress(percent); },
        [this, afterDownload](int status, const QStringList& names) {
            job_ = nullptr;
            progress_.CloseDefNews();
            groupListLoaded_ = status == 0;
            if (status == 0) {
                groups_ = names;
                order_.Clear();  // a list just filled has nothing selected
                pages_.ShowGroupList(groups_);
                pages_.UncheckGetList();
            } else if (!afterDownload) {
                // The page change that asked for the list reports it again.
                ReportError(ui_, ErrorOf(status), QStringLiteral("vstImport_Switch()"));
            }
            pages_.SetWizardButtons(true);
            ui_.setPointer(window_, Pointer::Default);
            if (afterDownload) news_.Quit();
        },
        this);
}

void NewsSession::startGroupList() {
    const int opened = takeOver_.Open();
    if (opened != 0) {
        const KestromError failure = ErrorOf(opened);
        stopAll();
        ReportError(ui_, failure, kDoneTitle);
        return giveBack();
    }
    step_ = kNewsListing;
    groups_.clear();
    order_.Clear();
    pages_.ShowGroupList(groups_);
    news_.RequestGroupList();
}

bool NewsSession::takeOver() {
    try {
        takeOver_.TakeOver(news_);
    } catch (const KestromError& e) {
        stopAll();
        ReportError(ui_, e, QStringLiteral("News1_DataReady()"));
        giveBack();
        return false;
    }
    progress_.ShowGetNewsCounts(takeOver_.position(), takeOver_.added());
    return true;
}

void NewsSession::finishDownload(int status) {
    const KestromError failure = ErrorOf(status);
    // The whole lines that came before a failure are kept too.
    if (!takeOver()) return;
    if (status != 0) {
        stopAll();
        ReportError(ui_, failure, kDoneTitle);
        return giveBack();
    }
    takeOver_.Close();
    step_ = kNewsQuitting;
    progress_.CloseGetNews();
    progress_.ShowDefNews();
    loadStoredList(true);
}

// ---------------------------------------------------------------------------
// The harvest

void NewsSession::StartHarvest(const QString& serverName, addresses::AddressTarget& target) {
    if (Busy()) return;
    target_ = &target;
    counters_ = {};
    pages_.ShowCounters(counters_);
    position_ = 0;
    groupMode_ = 1;
    ui_.setPointer(window_, Pointer::Hourglass);
    pages_.ShowNewsgroupLabel();
    pages_.SetWizardStage(1);
    pages_.SetWizardStage(0);
    if (order_.isEmpty()) {
        // Ended from the event loop, after the wizard has set its stage.
        step_ = kNewsStopped;
        QTimer::singleShot(0, this, [this] {
            if (step_ == kNewsStopped) endHarvest();
        });
        return;
    }
    step_ = kNewsConnecting;
    pages_.SetNetTimer(true);
    connectTo(serverName);
}

void NewsSession::selectGroup() {
    // A row the list no longer has is passed over.
    while (position_ < order_.count() &&
           (order_.at(position_) < 0 || order_.at(position_) >= groups_.size())) {
        ++position_;
    }
    if (position_ >= order_.count()) return endHarvest();
    group_ = groups_[order_.at(position_)];
    news_.setGroup(group_);
    step_ = kNewsSelecting;
    news_.SelectGroup();
}

void NewsSession::fetchArticles() {
    pages_.ShowNewsgroup(group_);
    step_ = kNewsFetching;
    news_.FetchArticleData();
    if (news_.FetchRefused()) {
        step_ = kNewsStopped;
        endHarvest();
    }
}

void NewsSession::harvest() {
    const int items = news_.ItemCount();
    counters_.addressesFound += items;
    pages_.ShowCounters(counters_);
    if (items == 0) return nextGroup();
    dbs_.workspace.BeginBatch();
    batchOpen_ = true;
    auto done = std::make_shared<int>(0);
    job_ = new Job(
        [this, done, items] {
            const int added = addresses::AddAddressFromText(news_.Item(++*done), *target_);
            if (added < 1) {
                ++counters_.duplicateOrIllegal;
            } else {
                ++counters_.totalImported;
            }
            return *done < items;
        },
        this);
    job_->setProgress([this] { pages_.ShowCounters(counters_); });
    connect(job_, &Job::finished, this, [this] {
        Job* job = job_;
        job_ = nullptr;
        job->deleteLater();
        try {
            batchOpen_ = false;
            dbs_.workspace.EndBatch();
            if (job->error()) std::rethrow_exception(job->error());
        } catch (const KestromError& e) {
            stopAll();
            ReportError(ui_, e, kDoneTitle);
            target_ = nullptr;
            return pages_.EndImport();
        }
        nextGroup();
    });
    job_->start();
}

void NewsSession::nextGroup() {
    if (position_ + 1 < order_.count()) {
        ++position_;
        groupMode_ = 1;
        step_ = kNewsConnecting;
        return selectGroup();
    }
    endHarvest();
}

void NewsSession::endHarvest() {
    step_ = kNewsQuitting;
    target_ = nullptr;
    pages_.EndImport();
    news_.Quit();
}

void NewsSession::harvestFailed(int status) {
    const KestromError failure = ErrorOf(status);
    stopAll();
    ReportError(ui_, failure, kDoneTitle);
    target_ = nullptr;
    pages_.EndImport();
}

// ---------------------------------------------------------------------------
// The component's events and the connection timer

void NewsSession::News1_Done(int status) {
    try {
        switch (step_) {
            case kNewsConnecting:
                pages_.SetNetTimer(false);
                if (status != 0) return connectFailed(status);
                if (groupMode_ == 0) return startGroupList();
                return selectGroup();
            case kNewsListing:
                return finishDownload(status);
            case kNewsSelecting:
                if (status != 0) return harvestFailed(status);
                return fetchArticles();
            case kNewsFetching:
                if (status != 0) return harvestFailed(status);
                return harvest();
            case kNewsIdle:
                return;  // nothing of ours was under way
            default:
                step_ = kNewsIdle;  // quitting ends; nothing else runs any more
                return;
        }
    } catch (const KestromError& e) {
        if (e.number() == err::CommitWithoutBegin) return;
        stopAll();
        ReportError(ui_, e, kDoneTitle);
        giveBack();
    }
}

void NewsSession::News1_DataReady() {
    if (step_ == kNewsListing) takeOver();
}

void NewsSession::News1_AsyncError(const KestromError& error) {
    const int number = std::abs(error.number());
    if (number == err::NewsGroupUnavailable) {
        if (step_ == kNewsSelecting) nextGroup();
        return;
    }
    if (number == err::NewsAccessDenied) {
        stopAll();
        ui_.beep();
        ui_.messageBox(QStringLiteral("You do not have permission to access News ") +
                           QStringLiteral("host  ") + u'"' + news_.host() + QStringLiteral("\"."),
                       QStringLiteral("Contacting News Server..."), Icon::Exclamation);
        return giveBack();
    }
    ui_.messageBox(ErrorText(error.number(), error.description()),
                   QStringLiteral("News Async Error"), Icon::Exclamation);
}

void NewsSession::connectFailed(int status) {
    const KestromError failure = ErrorOf(status);
    stopAll();
    if (status == err::HostNotFound) {
        pages_.ReportUnknownHost();
    } else {
        ReportError(ui_, failure, kDoneTitle);
    }
    giveBack();
}

void NewsSession::tmrNet_Timer() {
    const bool connecting = step_ == kNewsConnecting;
    // The connection closes before the message, so that nothing it reports
    // late shows a second box.
    const bool timedOut = pages_.CountNetTick([&] {
        if (connecting) stopAll();
    });
    if (timedOut && connecting) giveBack();
}

// ---------------------------------------------------------------------------
// Stopping

void NewsSession::Cancel() {
    stopAll();
    target_ = nullptr;
}

void NewsSession::stopAll() {
    stopJob();
    takeOver_.Close();
    pages_.SetNetTimer(false);
    news_.Abort();
    step_ = kNewsIdle;
}

void NewsSession::giveBack() {
    progress_.CloseGetNews();
    progress_.CloseDefNews();
    if (groupMode_ == 0) groupListLoaded_ = false;
    pages_.SetWizardButtons(true);
    ui_.setPointer(window_, Pointer::Default);
}

void NewsSession::stopJob() {
    if (job_) {
        job_->disconnect(this);
        job_->cancel();
        job_->deleteLater();
        job_ = nullptr;
    }
    if (batchOpen_) {
        batchOpen_ = false;
        try {
            dbs_.workspace.EndBatch();
        } catch (const KestromError&) {
            // What the batch held stays out; the harvest has stopped anyway.
        }
    }
}

}  // namespace kestrom::import
