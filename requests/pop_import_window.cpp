#include "requests/pop_import_window.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "database/list_database.h"
#include "database/mail_lists.h"
#include "pictures/pictures.h"
#include "platform/error_report.h"
#include "platform/text.h"
#include "platform/window_helpers.h"
#include "requests/download_settings.h"
#include "requests/download_texts.h"
#include "requests/remove_request_judge.h"
#include "requests/requests_errors.h"

namespace kestrom::requests {

namespace {

QString ContactingCaption() {
    return QCoreApplication::translate("kestrom::requests::frmPopImport",
                                       "Contacting Mail Server...");
}
QString ImportTitle() {
    return QCoreApplication::translate("kestrom::requests::frmPopImport", "Import remove requests");
}

}  // namespace

frmPopImport::frmPopImport(RequestsContext context, QString target, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      context_(std::move(context)),
      RequestTarget(std::move(target)) {
    setObjectName(QStringLiteral("frmPopImport"));
    setWindowTitle(ContactingCaption());
    setModal(true);
    vsePop = new QLabel(tr("Downloading  \"Remove\"  requests from the mail server.  "
                           "Please wait..."),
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
    setFixedSize(QSize(Twips(5400), Twips(1500)).expandedTo(minimumSizeHint()));

    // The next command waits for the event loop's turn, not for a
    // millisecond: twice a message, 5,000 messages would wait 10 s.
    tmrPop = new QTimer(this);
    tmrPop->setObjectName(QStringLiteral("tmrPop"));
    tmrPop->setInterval(0);
    connect(tmrPop, &QTimer::timeout, this, &frmPopImport::tmrPop_Timer);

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
    tmrPop->start();
}

void frmPopImport::tmrPop_Timer() {
    tmrPop->stop();
    if (started_) return download_->Tick();
    started_ = true;
    StartDownload();
}

void frmPopImport::StartDownload() {
    DownloadSettings settings;
    const int status =
        GetRemoveDownloadSettings(context_.store, context_.ports.ui, RequestTarget, settings);
    if (status != 0) return TimerFailure(status);
    judge_ =
        std::make_unique<RemoveRequestJudge>(context_.dbs, context_.ports.ui, context_.ports.clock,
                                             Trim(RequestTarget), settings.removeOption);
    download_->start(settings.server, *judge_);
}

void frmPopImport::TimerFailure(int number) {
    Ui& ui = context_.ports.ui;
    ui.beep();
    switch (number) {
        case kNoServer:
            ui.messageBox(NoServerText(), ContactingCaption(), Icon::Exclamation);
            break;
        case kNoUser:
            ui.messageBox(tr("You must enter a valid POP3 user name on the Options\n"
                             "Screen before you can use this feature."),
                          ContactingCaption(), Icon::Exclamation);
            break;
        default:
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

void frmPopImport::Ended(const DownloadOutcome& outcome) {
    Ui& ui = context_.ports.ui;
    const KestromError& e = outcome.error;
    switch (outcome.end) {
        case DownloadEnd::Cancelled:
            return Unload(QDialog::Rejected);
        case DownloadEnd::NoMessages:
            ui.beep();
            ui.messageBox(tr("There are no new  \"Remove\"  requests."), ImportTitle(),
                          Icon::Information);
            return Unload(QDialog::Accepted);
        case DownloadEnd::Completed: {
            ui.beep();
            ui.messageBox(QString::number(judge_ ? judge_->found() : 0) +
                              tr(" new  \"Remove\"  requests were received."),
                          ImportTitle(), Icon::Information);
            const QString list = Trim(RequestTarget);
            if (list != kGlobalRemove) {
                database::SetProperties(context_.dbs, ui, context_.ports.clock, list);
            }
            return Unload(QDialog::Accepted);
        }
        case DownloadEnd::Failed:
            break;
    }
    ui.beep();
    if (outcome.at == FailedAt::Judging) {
        ui.messageBox(ErrorText(e.number(), e.description()), ContactingCaption(), Icon::Critical);
    } else if (outcome.at == FailedAt::Connecting && IsUnknownHost(e.number())) {
        ui.messageBox(tr("Mail host ") + outcome.host +
                          tr(" does not respond. If this\nHost Name Is correct, "
                             "try again later."),
                      ContactingCaption(), Icon::Exclamation);
    } else if (const QString text = MailErrorText(e); !text.isEmpty()) {
        ui.messageBox(text, ImportTitle(), Icon::Exclamation);
    } else {
        ui.messageBox(ErrorText(e.number(), e.description()), tr("Mail Async Error"),
                      Icon::Critical);
    }
    Unload(QDialog::Rejected);
}

void frmPopImport::reject() {
    if (download_->isRunning()) return download_->cancel();
    Unload(QDialog::Rejected);
}

void frmPopImport::Unload(int result) {
    tmrPop->stop();
    download_->stop();
    context_.ports.ui.setPointer(this, Pointer::Default);
    done(result);
}

}  // namespace kestrom::requests
