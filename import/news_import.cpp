#include "import/news_import.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <algorithm>

#include "database/recordset_target.h"
#include "import/import_wizard.h"
#include "import/news_group_order.h"
#include "import/news_session.h"
#include "import/news_windows.h"
#include "net/nntp_client.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/wizard_helpers.h"

namespace kestrom::import {

namespace {

constexpr int kNetInterval = 1000;

}  // namespace

// The wizard's controls as the news session sees them.
class NewsImportSource::Pages final : public NewsWizardPages {
public:
    Pages(frmImport& form, NewsImportSource& source) : form_(form), source_(source) {}

    void SetWizardButtons(bool enabled) override { kestrom::SetWizardButtons(form_, 3, enabled); }
    void SetWizardStage(int stage) override { kestrom::SetWizardStage(form_, stage); }
    void SetNetTimer(bool enabled) override {
        // Another import may have left the timer on its own interval.
        if (enabled) {
            form_.tmrNet->start(kNetInterval);
        } else {
            form_.tmrNet->stop();
        }
    }
    bool CountNetTick(const std::function<void()>& beforeMessage) override {
        return form_.CountNetTick(beforeMessage);
    }
    void ReportUnknownHost() override { form_.ReportUnknownNewsHost(); }

    void ShowGroupList(const QStringList& groups) override {
        QListWidget& list = *form_.lstImport[0];
        list.setUpdatesEnabled(false);
        list.clear();
        list.addItems(groups);
        list.setUpdatesEnabled(true);
    }
    void UncheckGetList() override { form_.chkGetList->setChecked(false); }

    void ShowCounters(const ImportCounters& counters) override { form_.ShowCounters(counters); }
    void ShowNewsgroupLabel() override {
        form_.lblResults[9]->setText(QStringLiteral("Newsgroup: "));
        form_.lblResults[9]->show();
    }
    void ShowNewsgroup(const QString& name) override {
        form_.lblResults[10]->setText(name);
        form_.lblResults[10]->show();
        form_.lblResults[10]->repaint();
    }
    void EndImport() override {
        source_.harvesting_ = false;
        form_.EndImport();
    }

private:
    frmImport& form_;
    NewsImportSource& source_;
};

NewsImportSource::NewsImportSource() = default;

NewsImportSource::~NewsImportSource() = default;

void NewsImportSource::Attach(frmImport& form) {
    client_ = std::make_unique<net::NntpClient>();
    progress_ = std::make_unique<NewsProgressWindows>(form.ui(), &form);
    pages_ = std::make_unique<Pages>(form, *this);
    session_ = std::make_unique<NewsSession>(form.dbs(), form.store(), form.ui(), &form, *client_,
                                             *pages_, *progress_);

    QListWidget& groups = *form.lstImport[0];
    // The session sorts the groups without regard to case, as the list box
    // they were chosen in did, and the chosen-group order holds their rows.
    // Qt's own sort compares with regard to case and would move the rows.
    groups.setSortingEnabled(false);
    // A server's list runs to many thousands of rows.
    groups.setUniformItemSizes(true);
    connect(&groups, &QListWidget::itemSelectionChanged, this,
            &NewsImportSource::lstImport_SelectionChanged);
    connect(form.txtImport[1], &QLineEdit::textChanged, this, &NewsImportSource::txtImport_Change);
}

bool NewsImportSource::LeavePage(int oldPage, int newPage) {
    if (oldPage == kResultsPage) harvesting_ = false;
    // The wizard prepares the group page again until the session has its
    // list: a download that failed is tried again on the next visit.
    form()->GroupListLoaded = session_->GroupListLoaded();
    if (oldPage == kNewsGroupsPage && newPage == kTargetPage) return session_->CheckGroupsChosen();
    return true;
}

bool NewsImportSource::PreparePage(int page) {
    if (page != kNewsGroupsPage) return true;
    const frmImport& f = *form();
    session_->PrepareGroupPage(f.chkGetList->isChecked(), f.txtImport[0]->text());
    return true;
}

void NewsImportSource::StartResults() { startHarvest(); }

// Next on the results page: after a connection that failed, the harvest is
// tried again into the same list.
void NewsImportSource::Run() {
    if (!session_->Busy() && harvesting_) startHarvest();
}

void NewsImportSource::startHarvest() {
    frmImport& f = *form();
    if (f.Target() == nullptr) Raise(err::ObjectNotSet);
    harvesting_ = true;
    session_->StartHarvest(f.txtImport[0]->text(), *f.Target());
}

void NewsImportSource::NetTimer() { session_->tmrNet_Timer(); }

bool NewsImportSource::Busy() const { return session_ && session_->Busy(); }

bool NewsImportSource::Unload() {
    if (!session_) return false;
    const bool wasHarvesting = harvesting_;
    harvesting_ = false;
    session_->Cancel();
    progress_->CloseGetNews();
    progress_->CloseDefNews();
    return wasHarvesting;
}

void NewsImportSource::lstImport_SelectionChanged() {
    const QListWidget& list = *form()->lstImport[0];
    std::vector<int> selected;
    for (const QModelIndex& index : list.selectionModel()->selectedRows()) {
        selected.push_back(index.row());
    }
    std::sort(selected.begin(), selected.end());
    // The selection alone decides: a single row left selected restarts the
    // order whatever the click or key that left it.
    session_->order().Follow(selected, list.currentRow(), false);
}

void NewsImportSource::txtImport_Change() {
    QListWidget& list = *form()->lstImport[0];
    const int row = FindGroupByPrefix(session_->groups(), form()->txtImport[1]->text());
    if (row < 0 || row >= list.count()) return;
    // The current entry only: what is chosen stays chosen.
    list.selectionModel()->setCurrentIndex(list.model()->index(row, 0),
                                           QItemSelectionModel::NoUpdate);
    list.scrollToItem(list.item(row), QAbstractItemView::PositionAtTop);
}

}  // namespace kestrom::import
