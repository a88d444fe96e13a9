#include "filters/filter_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "pictures/pictures.h"
#include "platform/error_report.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::filters {

frmFilter::frmFilter(Ui& ui, FilterRun& run, FilterRequest request, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      ui_(ui),
      run_(run),
      request_(std::move(request)) {
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(tr("Filters"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    imgFilter = new QLabel(this);
    imgFilter->setObjectName(QStringLiteral("imgFilter"));
    imgFilter->setFixedSize(Twips(480), Twips(480));
    imgFilter->setPixmap(pictures::Pixmap(QStringLiteral("mail-list"), imgFilter->size()));
    grid->addWidget(imgFilter, 0, 0, 3, 1, Qt::AlignTop);

    const char* const captions[] = {QT_TR_NOOP("Source Mail List:"),
                                    QT_TR_NOOP("Filtered addresses:  "),
                                    QT_TR_NOOP("Duplicates removed:  ")};
    const int captionIndex[] = {0, 1, 4};
    const int valueIndex[] = {2, 3, 5};
    for (int row = 0; row < 3; ++row) {
        QLabel*& caption = lblFilter[captionIndex[row]];
        QLabel*& value = lblFilter[valueIndex[row]];
        caption = new QLabel(tr(captions[row]), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value = new QLabel(this);
        value->setMinimumWidth(Twips(2400));
        grid->addWidget(caption, row, 1);
        grid->addWidget(value, row, 2);
    }
    lblFilter[5]->setText(QStringLiteral("0"));
    for (int i = 0; i < 6; ++i) lblFilter[i]->setObjectName(Indexed("lblFilter", i));

    pbFilter = new QProgressBar(this);
    pbFilter->setObjectName(QStringLiteral("pbFilter"));
    pbFilter->setRange(0, 100);
    pbFilter->setValue(0);
    grid->addWidget(pbFilter, 3, 0, 1, 3);

    tmrFilter = new QTimer(this);
    tmrFilter->setObjectName(QStringLiteral("tmrFilter"));
    tmrFilter->setInterval(500);
    tmrFilter->setSingleShot(true);
    connect(tmrFilter, &QTimer::timeout, this, &frmFilter::tmrFilter_Timer);
    connect(&run_, &FilterRun::progress, this, &frmFilter::ShowProgress);
    connect(&run_, &FilterRun::finished, this, &frmFilter::RunFinished);

    FixSizeGrowing(*this, Twips(5400), Twips(2100));
    Form_Load(mainWindow);
}

frmFilter::~frmFilter() {
    // Closed before its run ended: the run ends with it.
    if (started_ && !finished_) run_.cancel();
}

void frmFilter::Form_Load(QWidget* mainWindow) {
    CentreOver(*this, mainWindow);
    ui_.setPointer(this, Pointer::Hourglass);
    tmrFilter->start();
}

void frmFilter::tmrFilter_Timer() {
    tmrFilter->stop();
    if (started_) return;
    started_ = true;
    run_.start(request_);
}

void frmFilter::RunFinished(const FilterOutcome& outcome) {
    finished_ = true;
    if (outcome.number != 0) {
        ReportError(ui_, outcome.number, outcome.description, QStringLiteral("DoFilter()"));
    }
    ui_.setPointer(this, Pointer::Default);
    done(QDialog::Accepted);
}

void frmFilter::ShowProgress(const FilterProgress& progress) {
    lblFilter[2]->setText(progress.source);
    lblFilter[3]->setText(QString::number(progress.filtered));
    lblFilter[5]->setText(QString::number(progress.duplicates));
    SetProgressValue(*pbFilter, progress.percent);
    repaint();
}

void frmFilter::closeEvent(QCloseEvent* event) {
    if (!finished_) event->ignore();
}

}  // namespace kestrom::filters
