/*
 * Shows one download of remove requests or bounces and closes itself when that is over. The first
 * timer tick reads the settings, builds the judge for the kind of download and starts PopDownload;
 * each later tick passes on to its Tick(), and tickWanted starts the timer again. Settings that do
 * not allow a start end in TimerFailure(), everything after the start in Ended(). Both show their
 * box and then close through Unload(), which stops the timer and the download and restores the
 * pointer.
 */
#include "requests/pop_import_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "config/soft_bounces.h"
#include "database/list_database.h"
#include "database/mail_lists.h"
#include "pictures/pictures.h"
#include "platform/clock.h"
#include "platform/error_report.h"
#include "platform/text.h"
#include "platform/window_helpers.h"
#include "requests/bounce_judge.h"
#include "requests/bounce_store.h"
#include "requests/download_settings.h"
#include "requests/download_texts.h"
#include "requests/remove_request_judge.h"
#include "requests/requests_errors.h"

namespace kestrom::requests {

namespace {

// Free functions have no tr(), so these name the translation context themselves. It has to match
// the qualified name of the window's class, or its translations are not found.
QString ContactingCaption() {
    return QCoreApplication::translate("kestrom::requests::frmPopImport",
                                       "Contacting Mail Server...");
}
QString ImportTitle() {
    return QCoreApplication::translate("kestrom::requests::frmPopImport", "Import remove requests");
}
QString BouncesTitle() {
    return QCoreApplication::translate("kestrom::requests::frmPopImport", "Import bounces");
}

}  // namespace

frmPopImport::frmPopImport(RequestsContext context, QString target, QWidget* owner,
                           PopImportKind kind)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      context_(std::move(context)),
      RequestTarget(std::move(target)),
      kind_(kind) {
    setObjectName(QStringLiteral("frmPopImport"));
    setWindowTitle(ContactingCaption());
    setModal(true);
    vsePop = new QLabel(kind == PopImportKind::Bounces
                            ? tr("Downloading bounces from the bounce mailbox.  "
                                 "Please wait...")
                            : tr("Downloading  \"Remove\"  requests from the mail "
                                 "server.  Please wait..."),
                        this);
    vsePop->setObjectName(QStringLiteral("vsePop"));
    vsePop->setWordWrap(true);
    imgPop = new QLabel(this);
    imgPop->setObjectName(QStringLiteral("imgPop"));
    imgPop->setPixmap(pictures::Pixmap(QStringLiteral("mail-download"), QSize(32, 32)));
    pbPop = new QProgressBar(this);
    pbPop->setObjectName(QStringLiteral("pbPop"));
    pbPop->setRange(0, 100);
    pbPop->setValue(0);
    auto* grid = new QGridLayout(this);
    grid->addWidget(imgPop, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(vsePop, 0, 1);
    grid->addWidget(pbPop, 1, 1);
    grid->setColumnStretch(1, 1);
    // The larger of the two sizes counts in each direction, so a longer translated text or a
    // larger font widens the fixed window instead of being cut off.
    setFixedSize(QSize(Twips(5400), Twips(1500)).expandedTo(minimumSizeHint()));

    // The next command waits for the event loop's turn, not for a
    // millisecond: twice a message, 5,000 messages would wait 10 s.
    tmrPop = new QTimer(this);
    tmrPop->setObjectName(QStringLiteral("tmrPop"));
    tmrPop->setInterval(0);
    connect(tmrPop, &QTimer::timeout, this, &frmPopImport::tmrPop_Timer);

    // The window owns the download as a QObject child, so it is destroyed after the window's own
    // members, the judges among them. Its destructor must therefore not use the judge.
    download_ = new PopDownload(context_.dbs.workspace, context_.makeTransport(), this);
    connect(download_, &PopDownload::tickWanted, tmrPop, qOverload<>(&QTimer::start));
    connect(download_, &PopDownload::progress, this,
            [this](int percent) { SetProgressValue(*pbPop, percent); });
    connect(download_, &PopDownload::finished, this, &frmPopImport::Ended);
    Form_Load();
}

frmPopImport::~frmPopImport() = default;

void frmPopImport::Form_Load() {
    context_.ports.ui.setPointer(this, Pointer::Hourglass);
    CentreOver(*this, parentWidget());
    // The download starts from the event loop and not in the constructor: a failure at the start
    // closes the dialog with done(), which has no effect on a modal loop that has not begun.
    tmrPop->start();
}

void frmPopImport::tmrPop_Timer() {
    // The interval is 0, so a timer left running would fire on each turn of the event loop. It is
    // stopped here and runs again only when the download emits tickWanted.
    tmrPop->stop();
    if (started_) return download_->Tick();
    // Set before the start, so that a tick which comes while StartDownload() shows a box cannot
    // start a second download.
    started_ = true;
    StartDownload();
}

void frmPopImport::StartDownload() {
    if (kind_ == PopImportKind::Bounces) {
        // StartBounces() hands its failure back as a number, so both kinds of download report a
        // failed start through TimerFailure().
        if (const int status = StartBounces(); status != 0) TimerFailure(status);
        return;
    }
    DownloadSettings settings;
    const int status =
        GetRemoveDownloadSettings(context_.store, context_.ports.ui, RequestTarget, settings);
    if (status != 0) return TimerFailure(status);
    // The download keeps only a pointer to the judge, so the window holds it as a member beyond
    // this call. The "Remove" or list name is trimmed here as it is in Ended().
    judge_ =
        std::make_unique<RemoveRequestJudge>(context_.dbs, context_.ports.ui, context_.ports.clock,
                                             Trim(RequestTarget), settings.removeOption);
    download_->start(settings.server, *judge_);
}

int frmPopImport::StartBounces() {
    DownloadSettings settings;
    const int status = GetBounceDownloadSettings(context_.store, settings);
    if (status != 0) return status;
    // An error thrown while the store is built becomes a status number, the same form in which the
    // settings report theirs.
    try {
        bounceStore_ =
            RefusedAddressBounces(context_.dbs, config::GetSoftBounceRule(context_.store));
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
    // The judge is given a reference to the store. bounceStore_ is declared before bounceJudge_ in
    // the class, so the judge is destroyed first; keep that order.
    bounceJudge_ = std::make_unique<BounceJudge>(*bounceStore_, settings.ownAddresses,
                                                 context_.ports.clock.today());
    download_->start(settings.server, *bounceJudge_);
    // 0 says only that the download was started. A connection or login that fails later arrives
    // through finished and is handled in Ended().
    return 0;
}

void frmPopImport::TimerFailure(int number) {
    Ui& ui = context_.ports.ui;
    const bool bounces = kind_ == PopImportKind::Bounces;
    ui.beep();
    switch (number) {
        case kNoServer:
            ui.messageBox(bounces ? tr("You must enter a bounce mailbox on the "
                                       "Options\nScreen before you can use this "
                                       "feature.")
                                  : NoServerText(),
                          ContactingCaption(), Icon::Exclamation);
            break;
        case kNoUser:
            ui.messageBox(bounces ? tr("You must enter a bounce user name on the "
                                       "Options\nScreen before you can use this "
                                       "feature.")
                                  : tr("You must enter a valid POP3 user name on the "
                                       "Options\nScreen before you can use this "
                                       "feature."),
                          ContactingCaption(), Icon::Exclamation);
            break;
        default:
            // Other numbers have no wording of their own here. RaiseIfFailed() turns the number
            // into an exception, whose description the box can then show.
            try {
                RaiseIfFailed(number);
            } catch (const KestromError& e) {
                ui.messageBox(ErrorText(e.number(), e.description()), ContactingCaption(),
                              Icon::Critical);
            }
            break;
    }
    Unload(QDialog::Rejected);
}

void frmPopImport::BouncesEnded() {
    const BounceCounters& c = bounceJudge_->counters();
    // QT_TR_NOOP only marks the literals below for the translation tools; the lookup happens here,
    // at run time, when tr() gets the pointer.
    const auto line = [](const char* text, int n) { return tr(text) + QString::number(n); };
    context_.ports.ui.messageBox(
        QStringList{line(QT_TR_NOOP("Bounces read: "), c.bounces),
                    line(QT_TR_NOOP("Addresses refused for good: "), c.hard + c.softToHard),
                    line(QT_TR_NOOP("Soft bounces counted: "), c.soft) +
                        tr(" (%1 of them reached the limit)").arg(c.softToHard),
                    line(QT_TR_NOOP("Automatic replies deleted: "), c.replies),
                    line(QT_TR_NOOP("Other messages kept on the server: "), c.kept)}
            .join(u'\n'),
        BouncesTitle(), Icon::Information);
}

void frmPopImport::Ended(const DownloadOutcome& outcome) {
    Ui& ui = context_.ports.ui;
    const KestromError& e = outcome.error;
    const bool bounces = kind_ == PopImportKind::Bounces;
    switch (outcome.end) {
        case DownloadEnd::Cancelled:
            // The user asked for this end, so the window closes without a beep or a box.
            return Unload(QDialog::Rejected);
        case DownloadEnd::NoMessages:
            ui.beep();
            ui.messageBox(bounces ? tr("There are no new bounces.")
                                  : tr("There are no new  \"Remove\"  requests."),
                          bounces ? BouncesTitle() : ImportTitle(), Icon::Information);
            return Unload(QDialog::Accepted);
        case DownloadEnd::Completed: {
            if (bounces) {
                ui.beep();
                BouncesEnded();
                return Unload(QDialog::Accepted);
            }
            ui.beep();
            ui.messageBox(QString::number(judge_ ? judge_->found() : 0) +
                              tr(" new  \"Remove\"  requests were received."),
                          ImportTitle(), Icon::Information);
            const QString list = Trim(RequestTarget);
            // Only a subscription list has properties to bring up to date after the import; global
            // requests belong to no single list.
            if (list != kGlobalRemove) {
                database::SetProperties(context_.dbs, ui, context_.ports.clock, list);
            }
            return Unload(QDialog::Accepted);
        }
        case DownloadEnd::Failed:
            break;
    }
    ui.beep();
    // The order of these tests matters. A judge's error is shown with its own number and
    // description before any mail wording is tried. The unknown host box applies only while
    // connecting: 11001 at that stage names the host, while the same number later in the session
    // has no text in MailErrorText() and reaches the last box.
    if (outcome.at == FailedAt::Judging) {
        ui.messageBox(ErrorText(e.number(), e.description()), ContactingCaption(), Icon::Critical);
    } else if (outcome.at == FailedAt::Connecting && IsUnknownHost(e.number())) {
        ui.messageBox(tr("Mail host ") + outcome.host +
                          tr(" does not respond. If this\nHost Name Is correct, "
                             "try again later."),
                      ContactingCaption(), Icon::Exclamation);
    } else if (const QString text = MailErrorText(e); !text.isEmpty()) {
        ui.messageBox(text, bounces ? BouncesTitle() : ImportTitle(), Icon::Exclamation);
    } else {
        ui.messageBox(ErrorText(e.number(), e.description()), tr("Mail Async Error"),
                      Icon::Critical);
    }
    Unload(QDialog::Rejected);
}

void frmPopImport::reject() {
    // cancel() emits finished before it returns, and Ended() then closes the window through
    // Unload(), or first shows a box if storing the held requests failed. Closing here as well
    // would end the dialog twice. Without a running download, for example before the first tick,
    // nothing would emit the signal, so the window is closed directly.
    if (download_->isRunning()) return download_->cancel();
    Unload(QDialog::Rejected);
}

void frmPopImport::Unload(int result) {
    // A pending tick must not reach the download once the window closes. After Ended() the stop()
    // below finds nothing running; on other paths it drops the connection without a signal, so
    // Ended() is not entered again.
    tmrPop->stop();
    download_->stop();
    context_.ports.ui.setPointer(this, Pointer::Default);
    done(result);
}

void ImportBounces(RequestsContext context, QWidget* mainWindow) {
    // Taken before context is moved into the window on the next line. The window lives on the
    // stack, so showModal() has to return only after the dialog has closed.
    Ui& ui = context.ports.ui;
    frmPopImport window(std::move(context), {}, mainWindow, PopImportKind::Bounces);
    ui.showModal(window);
}

}  // namespace kestrom::requests
