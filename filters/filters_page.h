#pragma once

#include <QWidget>
#include <array>

#include "database/list_database.h"
#include "filters/filter_condition.h"
#include "filters/filter_run.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kestrom {
class Clock;
class MainWindowLink;
class Ui;
}  // namespace kestrom

namespace kestrom::filters {

// The Filters page of the main window: source lists, six condition rows, the
// target (a new list or an existing one), Reset and Go.
//
// The main window puts the page into its "&Filters" tab and
//  - calls Prepare() once in its load, after the resource tree is built;
//  - calls RefreshFilterLists() from GetResourceList, so that both list
//    boxes show every Mail List;
//  - answers the list boxes' signals as it does for its other Mail List
//    boxes: listSelected makes the list the current one and List Properties
//    available, listDoubleClicked runs List Properties, listFocusLost makes
//    it unavailable again unless the properties dialog is open.
// After a run the page asks the main window (GetResourceList) to show the
// target list everywhere.
class FiltersPage : public QWidget {
    Q_OBJECT

public:
    FiltersPage(database::Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& link,
                QWidget* parent = nullptr);
    ~FiltersPage() override;

    // Load step: fills the drop-downs and empties the rows.
    void Prepare();
    // Refills both list boxes with the Mail Lists; entries that were selected
    // and are still there stay selected.
    void RefreshFilterLists();

Q_SIGNALS:
    // An entry of the list box was clicked: it is the current Mail List.
    void listSelected(QListWidget* list, const QString& name);
    void listDoubleClicked(QListWidget* list);
    // The list box lost the focus to another control of the window.
    void listFocusLost(QListWidget* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QStringList selectedSources() const;

    // The rows' items (with fill) and their texts back to the start.
    void ResetFilterRows(bool fill);
    static void FillFilterCombo(QComboBox& combo, int kind);
    // What the rows hold; a row that holds none of its items refuses them all.
    std::optional<FilterRefusal> ReadFilterRows(FilterConditions& conditions) const;
    QString GetFilterTarget();
    int RunFilter(const FilterRequest& request);

    // The buttons' commands, reached from cmdFilter_Click by index.
    void Reset();
    void Go();
    void cmdFilter_Click(int Index);
    void optFilter_Click(int Index);
    void lstFilter_Click(int Index);
    void lstFilter_DblClick(int Index);
    void lstFilter_LostFocus(int Index);

    std::array<QLabel*, 1> vseFltLbl{};
    std::array<QListWidget*, 2> lstFilter{};
    std::array<QComboBox*, kFilterRows> cboAndOr{};  // index 0 unused
    std::array<QComboBox*, kFilterRows> cboOperator{};
    std::array<QComboBox*, kFilterRows> cboValue{};
    std::array<QRadioButton*, 2> optFilter{};
    QLineEdit* txtFilter = nullptr;
    std::array<QPushButton*, 2> cmdFilter{};

    database::Databases& dbs_;
    Ui& ui_;
    MainWindowLink& link_;
    FilterRun run_;
    bool busy_ = false;  // a command is under way: the others wait
};

}  // namespace kestrom::filters
