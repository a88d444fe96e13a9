#pragma once

#include <QDialog>
#include <QStringList>
#include <array>

#include "import/odbc_filter.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kestrom {
class Ui;
}

namespace kestrom::import {

// The filter dialog of the data source import: four rows of field, operator
// and value, joined by And or Or. It opens with the rows remembered from the
// last time; "&Done" builds the filter clause from the boxes and hands both
// back through rows() and clause().
class frmOdbcOpts : public QDialog {
    Q_OBJECT

public:
    // fields: the entries of the wizard's field list, in its order;
    // selectedField: the address field chosen there.
    frmOdbcOpts(QStringList fields, QString selectedField, const FilterRows& remembered, Ui& ui,
                QWidget* owner = nullptr);

    // Centres the dialog over its owner and fills the boxes.
    void Form_Load();

    // After "&Done": the rows as the boxes held them and the clause they
    // made (empty when row 0 names no field or the clause failed).
    const FilterRows& rows() const { return rows_; }
    const FilterClause& clause() const { return clause_; }

protected:
    // The dialog has no Cancel: it is left by "&Done" only.
    void reject() override {}

private:
    void cmdOpts_Click(int Index);
    void Done();
    void Clear();
    // Fills a field box with the wizard's field list.
    void GetOdbcFields(QComboBox& box);

    QGroupBox* fraFilters = nullptr;
    std::array<QComboBox*, kFilterRows> cboFields{};
    std::array<QComboBox*, kFilterRows> cboOps{};
    std::array<QLineEdit*, kFilterRows> txtValue{};
    std::array<QComboBox*, kFilterRows - 1> cboAndOr{};
    std::array<QPushButton*, 2> cmdOpts{};

    QStringList fields_;
    QString selectedField_;
    FilterRows rows_;
    FilterClause clause_;
    Ui& ui_;
    QWidget* owner_;
};

}  // namespace kestrom::import
