#pragma once

#include <QDialog>
#include <array>

#include "filters/filter_run.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrom {
class Ui;
}  // namespace kestrom

namespace kestrom::filters {

// The progress window of a filter run: modal, it starts the run once it has
// painted, shows what the run reports, and closes itself when the run ends,
// also after a failure, which it reports.
class frmFilter : public QDialog {
    Q_OBJECT

public:
    frmFilter(Ui& ui, FilterRun& run, FilterRequest request, QWidget* mainWindow);
    ~frmFilter() override;

protected:
    // No control box: neither Escape nor the window manager closes it.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load(QWidget* mainWindow);
    void tmrFilter_Timer();
    void ShowProgress(const FilterProgress& progress);
    void RunFinished(const FilterOutcome& outcome);

    QLabel* imgFilter = nullptr;
    // 0 "Source Mail List:", 1 "Filtered addresses:  ", 4 "Duplicates removed:  "
    // and their values 2, 3 and 5.
    std::array<QLabel*, 6> lblFilter{};
    QProgressBar* pbFilter = nullptr;
    QTimer* tmrFilter = nullptr;

    Ui& ui_;
    FilterRun& run_;
    FilterRequest request_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace kestrom::filters
