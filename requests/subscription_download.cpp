/*
 * Runs the download of one profile's mailbox as an import driven by ticks. Start resets the state
 * and opens the run; the first Tick reads the settings, creates the judge and starts the download,
 * and later ones are passed on to PopDownload. The judge works on the run's target and counters.
 * When the download ends, downloadEnded turns its outcome into an ImportOutcome, drops the judge
 * and finishes the run.
 */
#include "requests/subscription_download.h"

#include <QCoreApplication>

#include "database/list_database.h"
#include "database/recordset_target.h"
#include "platform/error_report.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "requests/download_settings.h"
#include "requests/download_texts.h"
#include "requests/requests_errors.h"
#include "requests/subscription_judge.h"

namespace kestrom::requests {

namespace {

QString SubscriptionsTitle() {
    return QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                       "Subscriptions by Email");
}
QString ContactingTitle() {
    return QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                       "Contacting Mail Server...");
}

import::ImportFailure Told(const KestromError& error, const QString& title, const QString& text,
                           Icon icon = Icon::Exclamation){
    import::ImportFailure failure{error, title, text};
failure.icon = icon;
return failure;
}  // namespace

}  // namespace kestrom::requests

SubscriptionDownload::SubscriptionDownload(database::Databases& dbs,
                                           const config::ConfigStore& store, Ui& ui,
                                           std::unique_ptr<net::MailTransport> transport,
                                           QObject* parent)
    : import::SubscriptionImport(parent),
      store_(store),
      ui_(ui),
      run_(dbs.workspace, *this),
      download_(dbs.workspace, std::move(transport)) {
    connect(&download_, &PopDownload::finished, this, &SubscriptionDownload::downloadEnded);
}

// Members are destroyed in reverse order, so judge_ would go before download_, which was started
// with it. Unload stops the download first.
SubscriptionDownload::~SubscriptionDownload() { Unload(); }

void SubscriptionDownload::Start(const import::SubscriptionRequest& request,
                                 database::RecordsetTarget& target) {
    // The download is stopped before its judge is destroyed; a cleared started_ then makes the
    // next Tick set everything up again.
    download_.stop();
    judge_.reset();
    started_ = false;
    profile_ = Trim(request.profile);
    run_.begin(target, QStringLiteral("Mail1_Done()"));
}

void SubscriptionDownload::Tick() {
    if (!run_.running()) return;
    // The first tick only sets up; the download's own ticks begin with the second.
    if (!started_) return firstTick();
    download_.Tick();
}

void SubscriptionDownload::firstTick() {
    started_ = true;
    DownloadSettings settings;
    const int status = GetSubscriptionSettings(store_, ui_, profile_, settings);
    // Without settings the run ends here, before any judge or download exists. A missing server
    // has its own text; any other status is reported as a failure to get the account name.
    if (status != 0) {
        const KestromError error(status, {});
        const QString text = status == kNoServer
                                 ? NoServerText()
                                 : QStringLiteral(
                                       "An error occurred while retrieving the POP3 account name\n"
                                       "for the Subscription list  \"") +
                                       profile_ + u'"';
        return run_.finish({import::ImportEnd::Failed, {}, Told(error, ContactingTitle(), text)});
    }
    // The judge refers to the target and counters held by the run, and each change it reports is
    // passed on as countersChanged.
    judge_ = std::make_unique<SubscriptionJudge>(
        run_.target(), run_.counters(), [this] { Q_EMIT countersChanged(run_.counters()); });
    download_.start(settings.server, *judge_);
}

void SubscriptionDownload::downloadEnded(const DownloadOutcome& outcome) {
    import::ImportOutcome ended;
    // Completed and NoMessages both leave ended.end at its default; NoMessages adds an information
    // text for the user.
    switch (outcome.end) {
        case DownloadEnd::Completed:
            break;
        case DownloadEnd::NoMessages:
            ended.failure =
                Told(KestromError(0, {}), SubscriptionsTitle(),
                     QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                                 "There are no new  \"Subscription\"  requests "
                                                 "for this List."),
                     Icon::Information);
            break;
        case DownloadEnd::Cancelled:
            ended.end = import::ImportEnd::Cancelled;
            break;
        case DownloadEnd::Failed: {
            ended.end = import::ImportEnd::Failed;
            const KestromError& e = outcome.error;
            // Tested first, because a failure while judging can come from the target list and then
            // has nothing to do with the mail host.
            if (outcome.at == FailedAt::Judging) {
                ended.failure = import::ImportFailure{e, QStringLiteral("Mail1_Done()")};
            } else if (outcome.at == FailedAt::Connecting && IsUnknownHost(e.number())) {
                ended.failure = Told(
                    e, ContactingTitle(),
                    QCoreApplication::translate("kestrom::requests::DownloadTexts", "Mail host ") +
                        outcome.host +
                        QCoreApplication::translate("kestrom::requests::DownloadTexts",
                                                    " does not respond.\nIf this Host Name "
                                                    "Is correct, try again later."));
            } else {
                // The mail errors end the wizard, once the list is stored.
                const QString text = MailErrorText(e);
                // An error without a mail text of its own falls back to the general error text,
                // shown with the critical icon.
                ended.failure = text.isEmpty()
                                    ? Told(e, QStringLiteral("Mail1_AsyncError()"),
                                           ErrorText(e.number(), e.description()), Icon::Critical)
                                    : Told(e, SubscriptionsTitle(), text);
                ended.closeWizard = true;
            }
            break;
        }
    }
    // Dropped before finish, since the judge still refers to the run's target and counters.
    judge_.reset();
    run_.finish(std::move(ended));
}

void SubscriptionDownload::Cancel() {
    if (!run_.running()) return;
    // With a download under way the run stays open until downloadEnded closes it. Before the first
    // tick there is no download, so the run is finished directly below.
    if (download_.isRunning()) return download_.cancel();
    run_.finish({import::ImportEnd::Cancelled, {}, {}});
}

// Ends the run with stop instead of finish, so no ImportOutcome is built here.
bool SubscriptionDownload::Unload() {
    download_.stop();
    judge_.reset();
    return run_.stop();
}

}  // namespace kestrom::requests
