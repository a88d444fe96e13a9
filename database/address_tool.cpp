/*
 * Turns a request into a vector of steps, usually one for each Mail List, and lets a Job call them
 * one at a time. start builds the steps, opens a batch if none is open, and the job goes on until
 * a step fails or the vector is used up. The run then passes through end, which lets go of the job
 * and closes a batch of its own, before finished carries the status out. Errors met while the
 * steps are being built become a step themselves, so they arrive by the same road.
 */
#include "database/address_tool.h"

#include "addresses/address_rules.h"
#include "database/address_store.h"
#include "database/mail_lists.h"
#include "database/recordset_target.h"
#include "database/remove_requests.h"
#include "platform/error_catalogue.h"
#include "platform/job.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::database {

namespace {

// The names are read in one go before the first step runs, so a list created during the run is not
// visited.
QStringList MailLists(Databases& dbs) {
    QStringList lists;
    for (const QString& table : Opened(dbs.ListDb).tableNames()) {
        if (!IsSystemTable(table)) lists << Trim(table);
    }
    return lists;
}

// The step's status and the text of its error.
int Status(const std::function<int()>& step, QString& description) {
    // A step can fail by its return value or by throwing. RaiseIfFailed turns the first into the
    // second, so one catch yields both number and text.
    try {
        RaiseIfFailed(step());
        return 0;
    } catch (const KestromError& e) {
        description = e.description();
        return e.number();
    }
}

}  // namespace

AddressToolRun::AddressToolRun(Databases& dbs, Ui& ui, const Clock& clock, QObject* parent)
    : QObject(parent), dbs_(dbs), ui_(ui), clock_(clock) {}

// Without this, a batch opened by start would stay open after the object is gone.
AddressToolRun::~AddressToolRun() { cancel(); }

void AddressToolRun::start(const Request& request) {
    if (isRunning()) return;
    steps_ = request.operation == Operation::Add ? AddAddressToLists(request)
                                                 : RemoveAddressFromLists(request);
    next_ = 0;
    status_ = 0;
    description_.clear();
    // The changes of the whole run share their commits.
    const bool batchOpen = dbs_.workspace.inBatch();
    dbs_.workspace.BeginBatch();
    // True only if this run opened the batch. When the caller had one open already, ending it
    // stays with the caller.
    ownsBatch_ = !batchOpen && dbs_.workspace.inBatch();
    job_ = new Job(
        [this] {
            // With two lists, the first two calls run steps 0 and 1, and the third finds next_ at
            // 2 and stops with status 0. A failing step stops the run at once, and the lists after
            // it stay as they are.
            if (next_ == steps_.size()) return false;
            status_ = Status(steps_[next_++], description_);
            return status_ == 0;
        },
        this);
    connect(job_, &Job::finished, this, [this] {
        // end comes first: a commit that fails there can still change status_, and the slots find
        // isRunning() false.
        end();
        Q_EMIT finished(status_, description_);
    });
    job_->start();
}

void AddressToolRun::cancel() {
    if (isRunning()) end();
}

void AddressToolRun::end() {
    // Deleted later: this may run inside the job's own signal.
    job_->disconnect(this);
    // The handler is disconnected by now, so nothing the job emits while cancelling can lead back
    // into this method.
    job_->cancel();
    job_->deleteLater();
    job_ = nullptr;
    steps_.clear();
    if (!ownsBatch_) return;
    ownsBatch_ = false;
    try {
        dbs_.workspace.EndBatch();
    } catch (const KestromError& e) {
        // The first error says why the run stopped; a failed commit is reported only when there
        // was none before it.
        if (status_ == 0) {
            status_ = e.number();
            description_ = e.description();
        }
    }
}

std::vector<AddressToolRun::Step> AddressToolRun::AddToAllLists(const QString& address) {
    const QString line = u' ' + address + u' ';
    // The refusal travels as a step, so the caller hears of it through finished and not from
    // start.
    if (!addresses::HasAddress(line)) return {[] { return err::NotValid; }};
    const QString a = Trim(line);
    std::vector<Step> steps;
    for (const QString& list : MailLists(dbs_)) {
        steps.push_back([this, a, list] {
            std::unique_ptr<Recordset> rs = Opened(dbs_.ListDb).openTable(list);
            bool found = false;
            RaiseIfFailed(FindRecord(*rs, a, kMailListRow, found));
            if (!found) RaiseIfFailed(AddRecord(dbs_.workspace, *rs, a, kMailListRow, clock_));
            // The table is closed before SetProperties turns to the same list.
            rs.reset();
            SetProperties(dbs_, ui_, clock_, list);
            return 0;
        });
    }
    return steps;
}

std::vector<AddressToolRun::Step> AddressToolRun::DeleteFromAllLists(const QString& address) {
    const QString a = Trim(address);
    std::vector<Step> steps;
    for (const QString& list : MailLists(dbs_)) {
        steps.push_back([this, a, list] {
            const int result = DeleteAddress(dbs_, a, list);
            if (result == 0) SetProperties(dbs_, ui_, clock_, list);
            return result;
        });
    }
    return steps;
}

std::vector<AddressToolRun::Step> AddressToolRun::AddAddressToLists(const Request& request) {
    try {
        if (request.all) return AddToAllLists(request.address);
    } catch (const KestromError& e) {
        // The list names could not be read. The error is thrown again inside the job, where Status
        // catches it; let through here, it would escape from start.
        return {[e]() -> int { throw e; }};
    }
    return {[this, request] {
        const QString list = Trim(request.selectedList);
        std::unique_ptr<Recordset> target;
        const int opened = OpenTable(dbs_, target, list, false);
        if (opened != 0) return opened;
        RecordsetTarget sink(dbs_.workspace, *target, clock_);
        const int r = addresses::AddAddressFromText(u' ' + request.address + u' ', sink);
        if (r == 1) SetProperties(dbs_, ui_, clock_, list);
        CloseTable(target);
        // A result of 0 has two causes: a lookup that failed, whose number is kept by the sink and
        // goes first, or an address that is there already.
        if (r == 0) return sink.lookupError() != 0 ? sink.lookupError() : err::AlreadyExists;
        if (r == -1) return err::NotValid;
        return 0;
    }};
}

std::vector<AddressToolRun::Step> AddressToolRun::RemoveAddressFromLists(const Request& request) {
    const QString line = u' ' + request.address + u' ';
    if (!addresses::HasAddress(line)) return {[] { return err::NotValid; }};
    const QString a = Trim(line);
    if (!request.all) {
        return {[this, a, list = Trim(request.selectedList)] {
            const int result = DeleteAddress(dbs_, a, list);
            if (result == 0) SetProperties(dbs_, ui_, clock_, list);
            return result;
        }};
    }
    // The remove request is the last step, so a deletion that fails ends the run before the
    // request is stored.
    std::vector<Step> steps;
    try {
        steps = DeleteFromAllLists(a);
    } catch (const KestromError& e) {
        return {[e]() -> int { throw e; }};
    }
    // Later broadcasts skip it too.
    steps.push_back(
        [this, a] { return PutRemoveRequest(dbs_, ui_, clock_, QStringLiteral("Remove"), a); });
    return steps;
}

}  // namespace kestrom::database
