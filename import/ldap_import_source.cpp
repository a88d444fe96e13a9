/*
 * Runs one directory listing or one import at a time over an asynchronous LDAP client. Start opens
 * the run and its batch, then searches; arriving values queue in pending_, and a sliced job takes
 * them one by one into the target list. The search and the job end independently, so clientEnded
 * and valuesTakenOver each check for the other, and endRun follows once the search is over and the
 * queue empty. listing_ and searching_ tell the handlers what a client signal belongs to, and
 * every way of ending clears them before the result is announced.
 */
#include "import/ldap_import_source.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>

#include "addresses/address_rules.h"
#include "database/recordset_target.h"
#include "net/ldap_errors.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::import {

namespace {

QString DirectoryTitle() {
    return QCoreApplication::translate("kestrom::import::ImportTexts", "Directory Server Import");
}
QString ImportTitle() {
    return QCoreApplication::translate("kestrom::import::ImportTexts", "Kestrom Import");
}

// Values that may wait for the take-over: a directory faster than the
// slices has what goes beyond taken over at once, which holds its reader.
constexpr size_t kMostWaiting = 5000;

// Brings a 64-bit sum back to the int counters: INT_MAX + 3 stays INT_MAX instead of wrapping.
// Only the upper side is bounded.
int Clamped(qint64 n) { return static_cast<int>(std::min<qint64>(n, INT_MAX)); }

ImportFailure FailureOf(const net::LdapOutcome& outcome) {
    return {KestromError(outcome.error, outcome.description), DirectoryTitle()};
}

}  // namespace

LdapImportSource::LdapImportSource(database::Workspace& workspace, Options options, QObject* parent)
    : DirectoryImport(parent), options_(options), workspace_(workspace), run_(workspace, *this) {}

// Unload runs while the members still exist, so the client's signals are cut off before the state
// they touch is gone.
LdapImportSource::~LdapImportSource() { Unload(); }

net::LdapSearch LdapImportSource::searchOf(const DirectoryRequest& request) const {
    net::LdapSearch search;
    search.server = request.server;
    search.base = request.base;
    search.scope = request.scope;
    search.conditions = request.conditions;
    search.attribute = request.attribute;
    search.pageSize = options_.pageSize;
    search.timeout = options_.timeout;
    return search;
}

net::LdapClient& LdapImportSource::client() {
    // A client takes one run at a time; one still ending goes its own way.
    if (client_ && client_->isRunning()) retireClient();
    if (!client_) {
        client_ = std::make_unique<net::LdapClient>();
        // Connected once, when the client is made: an idle client used again must not deliver its
        // values twice.
        connect(client_.get(), &net::LdapClient::valuesArrived, this,
                &LdapImportSource::valuesArrived);
        connect(client_.get(), &net::LdapClient::finished, this, &LdapImportSource::clientEnded);
    }
    return *client_;
}

void LdapImportSource::retireClient() {
    if (!client_) return;
    // With client_ empty, the next call of client() makes a new one, even while this one is still
    // ending.
    net::LdapClient* client = client_.release();
    // Comes before cancel(), so that nothing the abandoned run still signals is taken for part of
    // the next one.
    client->disconnect(this);
    if (!client->isRunning()) {
        delete client;
        return;
    }
    // Name lookup and a TLS handshake do not stop at once: the client ends
    // its run on its own time, and goes with this source at the latest.
    client->cancel();
    client->setParent(this);
    // The receiver is the client itself, so this connection does not depend on the source, which
    // no longer listens.
    connect(client, &net::LdapClient::finished, client, &QObject::deleteLater);
}

void LdapImportSource::ListNamingContexts(const ServerEndpoint& server) {
    if (Busy()) return;
    DirectoryRequest request;
    request.server = server;
    // Set before the client is called: clientEnded tells a listing from a search by it, and Busy()
    // holds off a second request.
    listing_ = DirectoryList::NamingContexts;
    client().readNamingContexts(searchOf(request));
}

void LdapImportSource::ListAttributes(const DirectoryRequest& request) {
    if (Busy()) return;
    listing_ = DirectoryList::Attributes;
    client().readAttributeNames(searchOf(request), options_.sampleEntries);
}

void LdapImportSource::Start(const DirectoryRequest& request, database::RecordsetTarget& target) {
    if (Busy()) return;
    pending_.clear();
    searchEnded_.reset();
    // Kept for the message endRun gives when no address was found.
    base_ = request.base;
    // When the run cannot begin, no batch is opened and no search sent.
    if (!run_.begin(target, DirectoryTitle())) return;
    batch_.begin(workspace_);
    // Must be set before the search: valuesArrived and clientEnded ignore what comes while it is
    // false.
    searching_ = true;
    Q_EMIT countersChanged(run_.counters());
    client().search(searchOf(request));
}

void LdapImportSource::clientEnded(const net::LdapOutcome& outcome) {
    if (listing_) {
        const DirectoryList list = *listing_;
        // Cleared before the signal, so that its receiver finds the source free for another
        // request.
        listing_.reset();
        if (outcome.error != 0) return Q_EMIT listed(list, {}, FailureOf(outcome));
        return Q_EMIT listed(list, outcome.names, std::nullopt);
    }
    if (!searching_) return;
    // Kept until the queue is empty, as values received earlier may still wait for the take-over.
    searchEnded_ = outcome;
    if (run_.stepping()) return;  // the job's end finishes the run
    // No job is under way but values wait: a new job takes them, and valuesTakenOver then ends the
    // run.
    if (!pending_.empty()) return takeOverValues();
    endRun();
}

void LdapImportSource::valuesArrived(const QStringList& values) {
    if (!searching_) return;
    pending_.insert(pending_.end(), values.begin(), values.end());
    takeOverValues();
    try {
        // With 5600 values waiting here, 600 are taken over at once and 5000 are left to the job.
        // An exception in this loop does not pass through the job, so it is caught here and ends
        // the run the same way.
        while (pending_.size() > kMostWaiting && takeOverValue()) {
        }
    } catch (const KestromError& e) {
        failRun(e);
    }
}

void LdapImportSource::takeOverValues() {
    if (run_.stepping()) return;  // the job under way takes the new values too
    run_.start([this] { return takeOverValue(); },
               [this](const ImportJob::Outcome& outcome) { valuesTakenOver(outcome); });
}

// Called by the job's steps and directly by valuesArrived; the value leaves the queue before it is
// examined, so neither caller can take it twice.
bool LdapImportSource::takeOverValue() {
    if (pending_.empty()) return false;
    const QString value = std::move(pending_.front());
    pending_.pop_front();
    // A blank value is used up without being counted; true only means that the job should go on.
    if (Trim(value).isEmpty()) return true;
    const int added = addresses::AddAddressFromText(value, run_.target());
    // The address rules count a failed lookup as an address there already:
    // it ends the import instead.
    if (run_.target().failure()) throw *run_.target().failure();
    // A negative result means no address, 0 a duplicate or illegal one, and any positive result
    // adds one import. Each counted value thus adds one to addressesFound and one to exactly one
    // of the other two counters.
    ImportCounters& c = run_.counters();
    if (added < 0) return true;  // no address in the value: not counted, as a field's
    ++c.addressesFound;
    if (added == 0) {
        ++c.duplicateOrIllegal;
    } else {
        ++c.totalImported;
    }
    return true;
}

void LdapImportSource::valuesTakenOver(const ImportJob::Outcome& outcome) {
    if (outcome.failure) return failRun(ErrorOf(outcome.failure));
    if (outcome.commitError) return failRun(*outcome.commitError);
    // Values may have arrived after the job's last step found the queue empty; they need another
    // job before the run may end.
    if (!pending_.empty()) return takeOverValues();
    // With the search still going, nothing is done here: the next values to arrive start a new
    // job.
    if (searchEnded_) endRun();
}

void LdapImportSource::endRun() {
    // Needs searchEnded_ to be set. The outcome is copied, as the next line clears the original.
    const net::LdapOutcome outcome = *searchEnded_;
    searchEnded_.reset();
    searching_ = false;
    // Values the client would not hand on (too long, a NUL, no UTF-8) are
    // illegal addresses the directory held.
    ImportCounters& c = run_.counters();
    // With 10 addresses found, 2 oversized values and 1 that is not text make it 13 found and add
    // 3 to duplicateOrIllegal.
    const int dropped = Clamped(outcome.counts.oversized + outcome.counts.notText);
    c.addressesFound = Clamped(qint64(c.addressesFound) + dropped);
    c.duplicateOrIllegal = Clamped(qint64(c.duplicateOrIllegal) + dropped);

    ImportOutcome result;
    const KestromError error(outcome.error, outcome.description);
    // Nothing came: the same import may be tried again once the cause is mended.
    const ImportEnd cut = outcome.counts.entries == 0 ? ImportEnd::NotStarted : ImportEnd::Failed;
    switch (outcome.error) {
        case 0:
            // Checked after the dropped values are added, so a directory that held nothing but
            // unusable values does not count as one without addresses.
            if (c.addressesFound == 0) {
                result.failure = ImportFailure{
                    KestromError(err::NoCurrentRow, ErrorDescription(err::NoCurrentRow)),
                    ImportTitle(),
                    QCoreApplication::translate("kestrom::import::ImportTexts",
                                                "No Email addresses were found below ") +
                        base_ +
                        QCoreApplication::translate(
                            "kestrom::import::ImportTexts",
                            ". You\n\rmay want to try different import filters, "
                            "another search base or another attribute.")};
            }
            break;
        case net::ldap::kSizeLimit:
        case net::ldap::kTimeLimit:
            // What came before the limit stays in the list.
            result.failure = ImportFailure{error, ImportTitle(), outcome.description};
            break;
        case net::ldap::kFilterRefused:
            result.end = cut;
            result.failure =
                ImportFailure{error, ImportTitle(),
                              QCoreApplication::translate(
                                  "kestrom::import::ImportTexts",
                                  "This Import attempt has failed. Please check the values\n\r"
                                  "that you supplied for Import Filtering, then try again.\n\r") +
                                  outcome.description};
            break;
        default:
            result.end = cut;
            result.failure = FailureOf(outcome);
            break;
    }
    // A batch that fails to end outranks whatever the search reported, since the values taken over
    // depend on it.
    if (const std::optional<KestromError> failed = batch_.end()) {
        result.end = ImportEnd::Failed;
        result.failure = ImportFailure{*failed, DirectoryTitle()};
    }
    run_.finish(std::move(result));
}

// The client goes first, so that no further values or end of search reach a run that is being
// closed.
void LdapImportSource::failRun(const KestromError& error) {
    retireClient();
    pending_.clear();
    searchEnded_.reset();
    searching_ = false;
    // What came before the failure stays; the failure itself is the news.
    batch_.end();
    run_.finish({ImportEnd::Failed, {}, ImportFailure{error, DirectoryTitle()}});
}

void LdapImportSource::Cancel() {
    if (listing_) {
        const DirectoryList list = *listing_;
        listing_.reset();
        retireClient();
        // A cancelled listing is still answered, with no names and no failure, so that a page
        // waiting for it can go on.
        return Q_EMIT listed(list, {}, std::nullopt);
    }
    if (!searching_) return;
    retireClient();
    pending_.clear();
    searchEnded_.reset();
    searching_ = false;
    // The batch is ended, not dropped, so a cancelled import keeps what it took over; if that
    // fails, the run ends as failed instead of cancelled.
    if (const std::optional<KestromError> failed = batch_.end()) {
        return run_.finish({ImportEnd::Failed, {}, ImportFailure{*failed, DirectoryTitle()}});
    }
    // A job in the middle of its slices has to be stopped by the runner; without one the run can
    // be finished directly.
    if (run_.stepping()) return run_.cancel(DirectoryTitle());
    run_.finish({ImportEnd::Cancelled, {}, {}});
}

// Unlike Cancel, a listing dropped here gets no listed signal, and a failure to end the batch is
// not reported.
bool LdapImportSource::Unload() {
    retireClient();
    listing_.reset();
    pending_.clear();
    searchEnded_.reset();
    searching_ = false;
    batch_.end();
    return run_.stop();
}

}  // namespace kestrom::import
