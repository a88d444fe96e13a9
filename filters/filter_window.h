#pragma once

#include <QDialog>
#include <QStringList>
#include <array>

#include "database/list_database.h"
#include "filters/filter_run.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::filters {

// The progress window of a filter run: modal, it starts the copy once it has
// painted and closes itself when the copy ends, also after a failure.
class frmFilter : public QDialog {
    Q_OBJECT

public:
    frmFilter(database::Databases& dbs, Ui& ui, const Clock& clock, FilterState& state,
              QStringList sources, QWidget* mainWindow);
    ~frmFilter() override;

    QLabel* imgFilter = nullptr;
    // 0 "Source Mail List:", 1 "Filtered addresses:  ", 4 "Duplicates removed:  "
    // and their values 2, 3 and 5.
    std::array<QLabel*, 6> lblFilter{};
    QProgressBar* pbFilter = nullptr;
    QTimer* tmrFilter = nullptr;

public Q_SLOTS:
    void tmrFilter_Timer();

protected:
    // No control box: neither Escape nor the window manager closes it.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load(QWidget* mainWindow);
    void Form_Unload();
    void ShowProgress(const FilterProgress& progress);

    database::Databases& dbs_;
    Ui& ui_;
    const Clock& clock_;
    FilterState& state_;
    QStringList sources_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace kestrom::filters
