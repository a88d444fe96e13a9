/*
 * Drives one conversation with a news server at a time, either to store the server's group list or
 * to harvest posters from chosen groups into a target list. step_ records which request is out,
 * and News1_Done picks the next move from it, so it is set before the request goes to news_. Lines
 * and senders are counted by the component as they arrive and taken over by jobs in slices; a
 * group or list is finished only when its Done has come and nothing waits. Failures stop
 * everything first and are signalled afterwards, through listFailed or harvestFailed according to
 * groupMode_.
 */
#include "import/news_session.h"

#include <QCoreApplication>
#include <cstdlib>

#include "addresses/address_rules.h"
#include "database/recordset_target.h"
#include "net/news_transport.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"

namespace kestrom::import {

namespace {

// These titles go with a failure to say where it arose: kDataTitle while group lines are being
// stored, kDoneTitle for the other list failures and for the harvest.
const QString kDoneTitle = QStringLiteral("News1_Done()");
const QString kDataTitle = QStringLiteral("News1_DataReady()");

// Senders taken over before the component may forget them.
constexpr int kDiscardEvery = 1000;
// Lines or senders that may wait for the take-over: a server faster than
// the slices has what goes beyond taken over at once.
constexpr int kMostWaiting = 5000;

// The error behind a status, with the description its raiser gave.
KestromError ErrorOf(int status) {
    // RaiseIfFailed is called only to have its exception caught, which carries the raiser's own
    // description; a status that raises nothing falls through to the catalogue's text.
    try {
        RaiseIfFailed(status);
    } catch (const KestromError& e) {
        return e;
    }
    return KestromError(status, ErrorDescription(status));
}

}  // namespace

NewsSession::NewsSession(database::Databases& dbs, Ui& ui, std::unique_ptr<net::NewsTransport> news,
                         QObject* parent)
    : NewsImport(parent),
      dbs_(dbs),
      ui_(ui),
      news_(std::move(news)),
      takeOver_(dbs),
      run_(dbs.workspace, *this) {
    connect(news_.get(), &net::NewsTransport::Done, this, &NewsSession::News1_Done);
    connect(news_.get(), &net::NewsTransport::DataReady, this, &NewsSession::News1_DataReady);
    connect(news_.get(), &net::NewsTransport::ItemsReady, this, &NewsSession::News1_ItemsReady);
    connect(news_.get(), &net::NewsTransport::AsyncError, this, &NewsSession::News1_AsyncError);
}

// The component is disconnected before halt() aborts it, so that nothing it emits on the way down
// reaches a half-destroyed session. halt() is used instead of stopAll() because no signal should
// leave from here.
NewsSession::~NewsSession() {
    news_->disconnect(this);
    halt();
    run_.stop();
}

// kNewsQuitting counts as free, yet after a download the stored list still loads in that step;
// loadJob_ keeps the session busy until it is done.
bool NewsSession::Busy() const {
    return (step_ != kNewsIdle && step_ != kNewsQuitting) || loadJob_ || listJob_.running() ||
           run_.running();
}

// ---------------------------------------------------------------------------
// The group list

void NewsSession::LoadGroups(const GroupListRequest& request) {
    // A request made while busy is dropped without a signal, so a caller waiting for
    // groupListEnded has to ask Busy() first.
    if (Busy()) return;
    groupMode_ = 0;
    if (!request.download) {
        Q_EMIT loadStarted();
        return loadStoredList(false);
    }
    // Set before Connect(), because News1_Done reads the step to know that its status answers the
    // connection.
    step_ = kNewsConnecting;
    Q_EMIT connecting(true);
    Q_EMIT downloadStarted();
    connectTo(request.server);
}

void NewsSession::connectTo(const ServerEndpoint& server) {
    news_->setServer(server);
    news_->Connect();
}

void NewsSession::loadStoredList(bool afterDownload) {
    // loadJob_ is cleared before the signals go out, so that a slot asking Busy() no longer finds
    // this load. After a download the connection stays open until the list is loaded, and only
    // then is Quit() sent; a failure then ends the list with no failure to tell, since the signal
    // carries nullopt.
    loadJob_ = GetDefNewsList(
        dbs_, ui_, [this](int percent) { Q_EMIT loadProgress(percent); },
        [this, afterDownload](int status, const QStringList& names) {
            loadJob_ = nullptr;
            if (status == 0) {
                Q_EMIT groupsLoaded(names);
                Q_EMIT groupListEnded(true, std::nullopt);
            } else if (afterDownload) {
                Q_EMIT groupListEnded(false, std::nullopt);
            } else {
                // The page change that asked for the list reports it again.
                Q_EMIT groupListEnded(
                    false, ImportFailure{ErrorOf(status), QStringLiteral("vstImport_Switch()")});
            }
            if (afterDownload) news_->Quit();
        },
        this);
}

void NewsSession::startGroupList() {
    // The stored list is opened before the server is asked for anything, so lines can be stored as
    // soon as they arrive. A failure here gives up the connection just made.
    if (const int opened = takeOver_.Open()) {
        stopAll();
        return listFailed({ErrorOf(opened), kDoneTitle});
    }
    step_ = kNewsListing;
    listEnded_ = false;
    listFailure_.reset();
    news_->RequestGroupList();
}

void NewsSession::takeOverGroups() {
    if (listJob_.running()) return;  // the job under way takes the new lines too
    // The step ends the job when the limit is reached or Step has nothing more to take. The second
    // callback lets the component forget the lines already stored and tells the progress.
    listJob_.start(
        dbs_.workspace,
        [this] { return takeOver_.position() < groupLimit_ && takeOver_.Step(*news_); },
        [this] {
            takeOver_.Discard(*news_);
            Q_EMIT downloadProgress(takeOver_.position(), takeOver_.added());
        },
        [this](const ImportJob::Outcome& outcome) { groupsTakenOver(outcome); });
}

// Runs whenever the list job ends, which may be long before the server's list does. With the list
// still open it just returns, and the next News1_DataReady or News1_Done starts a new job.
void NewsSession::groupsTakenOver(const ImportJob::Outcome& outcome) {
    takeOver_.Discard(*news_);
    if (outcome.failure || outcome.commitError) {
        // A failed step takes precedence over a failed commit when both are set.
        const KestromError e = outcome.failure ? ErrorOf(outcome.failure) : *outcome.commitError;
        stopAll();
        return listFailed({e, kDataTitle});
    }
    // Once the list has ended, more means lines are still waiting. With the limit at 4000000, an
    // ended list of exactly 4000000 lines is finished normally, while one of 4000001 goes to
    // listTooLong().
    const bool more = !listEnded_ || news_->GroupCount() > takeOver_.position();
    if (takeOver_.position() >= groupLimit_ && more) return listTooLong();
    if (!listEnded_) return;
    if (more) return takeOverGroups();
    finishDownload();
}

// A list that never ends: what was stored is kept and shown.
void NewsSession::listTooLong() {
    // The connection is aborted here, so the stored list is loaded with afterDownload false: there
    // is no server left to send Quit() to.
    stopAll();
    Q_EMIT notice(ImportFailure{
        KestromError(kTooManyGroups, QCoreApplication::translate("kestrom::import::NewsTexts",
                                                                 "The group list is too long.")),
        QCoreApplication::translate("kestrom::import::NewsTexts", "Contacting News Server..."),
        QCoreApplication::translate(
            "kestrom::import::NewsTexts",
            "The news server's list has more than %L1 groups. The first %L1 are kept "
            "in the default list of News Groups.")
            .arg(groupLimit_)});
    Q_EMIT loadStarted();
    loadStoredList(false);
}

void NewsSession::finishDownload() {
    // A failed download is judged only here, after the waiting lines have been taken over, and not
    // at once in News1_Done. The copy keeps the failure valid even if a slot starts a new
    // download, which resets listFailure_.
    if (listFailure_) {
        // The whole lines that came before the failure are kept.
        const ImportFailure failure = *listFailure_;
        stopAll();
        return listFailed(failure);
    }
    // The take-over is closed before the same stored list is read back for display.
    takeOver_.Close();
    step_ = kNewsQuitting;
    Q_EMIT loadStarted();
    loadStoredList(true);
}

// Callers run stopAll() first, so the step is idle again when the signal arrives and a slot may
// ask for the list anew.
void NewsSession::listFailed(const ImportFailure& failure) {
    Q_EMIT groupListEnded(false, failure);
}

// ---------------------------------------------------------------------------
// The harvest

void NewsSession::Harvest(const NewsHarvestRequest& request, database::RecordsetTarget& target) {
    if (Busy()) return;
    groupMode_ = 1;
    groups_ = request.groups;
    position_ = 0;
    // Stays false until the first group's articles are asked for; harvestFailed() reads it to tell
    // NotStarted from Failed.
    groupStarted_ = false;
    if (!run_.begin(target, kDoneTitle)) return;
    Q_EMIT countersChanged(run_.counters());
    if (groups_.isEmpty()) {
        step_ = kNewsStopped;
        return endHarvest({});
    }
    step_ = kNewsConnecting;
    Q_EMIT connecting(true);
    connectTo(request.server);
}

// Empty names are skipped: with the groups "" and "a", position_ moves from 0 to 1 before anything
// is sent. Running past the last group is a normal end, not a failure.
void NewsSession::selectGroup() {
    while (position_ < groups_.size() && groups_[position_].isEmpty()) ++position_;
    if (position_ >= groups_.size()) return endHarvest({});
    news_->setGroup(groups_[position_]);
    step_ = kNewsSelecting;
    news_->SelectGroup();
}

void NewsSession::fetchArticles() {
    groupStarted_ = true;
    Q_EMIT groupStarted(groups_[position_]);
    step_ = kNewsFetching;
    // The counters and flags belong to one group and are reset before the fetch, because senders
    // are numbered anew and a failure left from the previous group would end this one.
    itemsTaken_ = 0;
    fetchEnded_ = false;
    fetchFailure_.reset();
    news_->FetchArticleData();
    // A refused fetch ends the whole harvest with a plain outcome; the remaining groups are not
    // tried.
    if (news_->FetchRefused()) {
        step_ = kNewsStopped;
        endHarvest({});
    }
}

void NewsSession::takeOverItems() {
    if (run_.stepping()) return;  // the job under way takes the new senders too
    run_.start([this] { return takeOverItem(); },
               [this](const ImportJob::Outcome& outcome) { itemsTakenOver(outcome); });
}

bool NewsSession::takeOverItem() {
    if (itemsTaken_ >= news_->ItemCount()) return false;
    // Items are numbered from 1, so the count is raised before it is used as the index. The sender
    // therefore counts as taken even if storing it throws.
    const int added = addresses::AddAddressFromText(news_->Item(++itemsTaken_), run_.target());
    // The address rules count a failed lookup as an address there already:
    // it ends the harvest instead.
    if (run_.target().failure()) throw *run_.target().failure();
    ImportCounters& c = run_.counters();
    // Each sender stored or turned down counts as found, so addressesFound is the sum of the other
    // two: 10 senders with 3 results below 1 give 10 found, 3 duplicate or illegal and 7 imported.
    ++c.addressesFound;
    if (added < 1) {
        ++c.duplicateOrIllegal;
    } else {
        ++c.totalImported;
    }
    if (itemsTaken_ % kDiscardEvery == 0) news_->DiscardItems(itemsTaken_);
    return true;
}

// The order of the checks matters. A failure to store ends the harvest at once, an unfinished
// fetch waits for more senders, and a fetch failure is told only after the senders that did come
// are taken over. The next group follows when none of these applies.
void NewsSession::itemsTakenOver(const ImportJob::Outcome& outcome) {
    news_->DiscardItems(itemsTaken_);
    if (outcome.failure || outcome.commitError) {
        const KestromError e = outcome.failure ? ErrorOf(outcome.failure) : *outcome.commitError;
        stopAll();
        return harvestFailed({e, kDoneTitle});
    }
    if (!fetchEnded_) return;
    if (itemsTaken_ < news_->ItemCount()) return takeOverItems();
    if (fetchFailure_) {
        // Cut short: the senders that came are in the list.
        const ImportFailure failure = *fetchFailure_;
        stopAll();
        return harvestFailed(failure);
    }
    nextGroup();
}

void NewsSession::nextGroup() {
    if (position_ + 1 < groups_.size()) {
        ++position_;
        return selectGroup();
    }
    endHarvest({});
}

void NewsSession::endHarvest(ImportOutcome outcome) {
    // The step changes before the run is finished, so that Busy() no longer counts it while the
    // outcome is being delivered. The goodbye to the server comes last.
    step_ = kNewsQuitting;
    run_.finish(std::move(outcome));
    news_->Quit();
}

// The counterpart of listFailed(): callers have already run stopAll(), which stops the run's job
// but leaves the run itself open, and finish() closes it here with the failure.
void NewsSession::harvestFailed(const ImportFailure& failure) {
    run_.finish({groupStarted_ ? ImportEnd::Failed : ImportEnd::NotStarted, {}, failure});
}

// ---------------------------------------------------------------------------
// The component's events and the connection time-out

void NewsSession::News1_Done(int status) {
    try {
        switch (step_) {
            case kNewsConnecting:
                Q_EMIT connecting(false);
                if (status != 0) return connectFailed(status);
                if (groupMode_ == 0) return startGroupList();
                return selectGroup();
            case kNewsListing:
                // Only noted here. Even with nothing waiting the take-over is started, since
                // groupsTakenOver() is where the list is finished; a job already running sees the
                // flag when it ends.
                listEnded_ = true;
                if (status != 0) listFailure_ = doneFailure(status);
                return takeOverGroups();
            case kNewsSelecting:
                if (status != 0) {
                    stopAll();
                    return harvestFailed(doneFailure(status));
                }
                return fetchArticles();
            case kNewsFetching:
                // As with the list, the end of the fetch is settled in itemsTakenOver(). A group
                // without senders passes through an empty job and goes on to the next group.
                fetchEnded_ = true;
                if (status != 0) fetchFailure_ = doneFailure(status);
                return takeOverItems();
            case kNewsIdle:
                return;  // nothing of ours was under way
            default:
                step_ = kNewsIdle;  // quitting ends; nothing else runs any more
                return;
        }
    } catch (const KestromError& e) {
        if (e.number() == err::CommitWithoutBegin) return;
        stopAll();
        if (groupMode_ == 0) return listFailed({e, kDoneTitle});
        harvestFailed({e, kDoneTitle});
    }
}

void NewsSession::News1_DataReady() {
    if (step_ != kNewsListing) return;
    takeOverGroups();
    try {
        // Keeps a fast server from piling up lines between slices: the surplus is stored right
        // here until at most kMostWaiting remain, or the limit stops it.
        while (news_->GroupCount() - takeOver_.position() > kMostWaiting &&
               takeOver_.position() < groupLimit_ && takeOver_.Step(*news_)) {
        }
    } catch (const KestromError& e) {
        stopAll();
        return listFailed({e, kDataTitle});
    }
    takeOver_.Discard(*news_);
    Q_EMIT downloadProgress(takeOver_.position(), takeOver_.added());
    if (takeOver_.position() >= groupLimit_ && news_->GroupCount() > takeOver_.position()) {
        listTooLong();
    }
}

void NewsSession::News1_ItemsReady() {
    if (step_ != kNewsFetching) return;
    takeOverItems();
    try {
        // With 7500 senders received and 2000 taken, 5500 wait, so the loop takes 500 and stops at
        // 2500 with 5000 left to the job.
        while (news_->ItemCount() - itemsTaken_ > kMostWaiting && takeOverItem()) {
        }
    } catch (const KestromError& e) {
        stopAll();
        return harvestFailed({e, kDoneTitle});
    }
    news_->DiscardItems(itemsTaken_);
}

void NewsSession::News1_AsyncError(const KestromError& error) {
    // Numbers are compared by magnitude, so a negative and a positive form of the same error are
    // treated alike.
    const int number = std::abs(error.number());
    if (number == err::NewsGroupUnavailable) {
        // An unavailable group is passed over quietly while it is being selected; in any other
        // step the report is ignored.
        if (step_ == kNewsSelecting) nextGroup();
        return;
    }
    if (number == err::NewsAccessDenied) {
        if (step_ == kNewsIdle || step_ == kNewsQuitting) return;
        const ImportFailure failure = accessDenied();
        stopAll();
        if (groupMode_ == 0) return listFailed(failure);
        return harvestFailed(failure);
    }
    Q_EMIT notice(ImportFailure{
        error, QCoreApplication::translate("kestrom::import::NewsTexts", "News Async Error"),
        ErrorText(error.number(), error.description()), false});
}

void NewsSession::connectFailed(int status) {
    ImportFailure failure = doneFailure(status);
    if (status == err::HostNotFound) {
        failure.title = QCoreApplication::translate("kestrom::import::NewsTexts", "Kestrom Import");
        failure.message =
            QCoreApplication::translate("kestrom::import::NewsTexts", "News Server  \"") +
            news_->host() +
            QCoreApplication::translate("kestrom::import::NewsTexts",
                                        "\"  is not known to your \nInternet Domain Name Service.");
    }
    stopAll();
    if (groupMode_ == 0) return listFailed(failure);
    harvestFailed(failure);
}

ImportFailure NewsSession::doneFailure(int status) const { return {ErrorOf(status), kDoneTitle}; }

ImportFailure NewsSession::accessDenied() const {
    return {KestromError(err::NewsAccessDenied, ErrorDescription(err::NewsAccessDenied)),
            QCoreApplication::translate("kestrom::import::NewsTexts", "Contacting News Server..."),
            QCoreApplication::translate("kestrom::import::NewsTexts",
                                        "You do not have permission to access News host  \"") +
                news_->host() + QStringLiteral("\".")};
}

// Ends only a connection attempt. Neither groupListEnded nor finished is emitted by this method,
// though stopAll() does emit connecting(false). A harvest's run must be stopped too, or Busy()
// would stay true and block the next try.
bool NewsSession::TimedOut() {
    if (step_ != kNewsConnecting) return false;
    stopAll();
    if (groupMode_ == 1) run_.stop();
    return true;
}

// ---------------------------------------------------------------------------
// Stopping

bool NewsSession::Unload() {
    // Read before the stop clears it. It tells of a harvest only: a list download alone gives
    // false.
    const bool was = run_.running();
    stopAll();
    run_.stop();
    return was;
}

void NewsSession::stopAll() {
    // Remembered first, because halt() sets the step back to idle.
    const bool wasConnecting = step_ == kNewsConnecting;
    halt();
    if (wasConnecting) Q_EMIT connecting(false);
}

// The jobs are stopped before the take-over they write through is closed. run_ loses only its job
// here; the run stays open so that harvestFailed() can still finish it, and callers wanting no
// outcome call run_.stop() themselves.
void NewsSession::halt() {
    listJob_.stop();
    if (loadJob_) {
        loadJob_->cancel();
        loadJob_->deleteLater();
        loadJob_ = nullptr;
    }
    run_.stopJob();
    takeOver_.Close();
    news_->Abort();
    step_ = kNewsIdle;
}

}  // namespace kestrom::import
