/*
 * Shows the filter rows of an import, lets the user edit them and turns them into a filter clause.
 * The constructor only builds the boxes, so Form_Load has to run afterwards to fill their lists
 * and put the remembered rows into them. The buttons go through cmdOpts_Click to Done or Clear.
 * Done trims the boxes into a fresh set of rows and passes them to BuildFilterClause; rows_ and
 * clause_ then hold what the caller reads back. Until Done succeeds, rows_ keeps the remembered
 * rows.
 */
#include "import/odbc_options_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::import {

namespace {

// The index becomes part of the object name: "cboOps" with 2 gives "cboOps(2)".
QString Indexed(const QString& name, int index) {
    return name + u'(' + QString::number(index) + u')';
}

// The user may type a text that is not in the list. NoInsert keeps such a text in the edit field
// without adding it to the items.
QComboBox* EditableBox(const QString& name, int index, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(Indexed(name, index));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Shows the text in an editable box without choosing one of its items.
void SetBoxText(QComboBox& box, const QString& text) {
    // findText gives -1 for a text that is not among the items, and choosing index -1 empties the
    // edit field. The text is therefore set second; in the other order an unlisted text would be
    // lost.
    box.setCurrentIndex(box.findText(text, Qt::MatchExactly));
    box.setEditText(text);
}

}  // namespace

frmOdbcOpts::frmOdbcOpts(QStringList fields, QString selectedField, const FilterRows& remembered,
                         Ui& ui, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      fields_(std::move(fields)),
      selectedField_(std::move(selectedField)),
      rows_(remembered),
      ui_(ui),
      owner_(owner) {
    setObjectName(QStringLiteral("frmOdbcOpts"));
    setWindowTitle(tr("Advanced options..."));
    setModal(true);

    fraFilters = new QGroupBox(tr("Address Import Filters"), this);
    fraFilters->setObjectName(QStringLiteral("fraFilters"));
    auto* grid = new QGridLayout(fraFilters);
    for (int r = 0; r < kFilterRows; ++r) {
        if (r > 0) {
            // Connector r - 1 stands at the left of row r and joins it to the row above: box 0 is
            // in row 1, between rows 0 and 1. Row 0 has nothing in that column.
            cboAndOr[r - 1] = EditableBox(QStringLiteral("cboAndOr"), r - 1, fraFilters);
            cboAndOr[r - 1]->setEditText(QStringLiteral("And"));
            grid->addWidget(cboAndOr[r - 1], r, 0);
        }
        cboFields[r] = EditableBox(QStringLiteral("cboFields"), r, fraFilters);
        cboOps[r] = EditableBox(QStringLiteral("cboOps"), r, fraFilters);
        cboOps[r]->setEditText(QStringLiteral("Equals"));
        txtValue[r] = new QLineEdit(fraFilters);
        txtValue[r]->setObjectName(Indexed(QStringLiteral("txtValue"), r));
        grid->addWidget(cboFields[r], r, 1);
        grid->addWidget(cboOps[r], r, 2);
        grid->addWidget(txtValue[r], r, 3);
    }
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 2);

    cmdOpts[0] = new QPushButton(tr("&Done"), this);
    cmdOpts[1] = new QPushButton(tr("&Clear"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 2; ++i) {
        cmdOpts[i]->setObjectName(Indexed(QStringLiteral("cmdOpts"), i));
        // Otherwise Enter in one of the text boxes would press a button, and so could close the
        // dialog halfway through the editing.
        cmdOpts[i]->setAutoDefault(false);
        connect(cmdOpts[i], &QPushButton::clicked, this, [this, i] { cmdOpts_Click(i); });
        buttons->addWidget(cmdOpts[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraFilters);
    layout->addLayout(buttons);
    // The size is fixed, but never smaller than the layout needs, so larger fonts do not clip the
    // boxes.
    setFixedSize(QSize(Twips(6600), Twips(3108)).expandedTo(minimumSizeHint()));
}

void frmOdbcOpts::Form_Load() {
    ui_.setPointer(this, Pointer::Hourglass);
    CentreOver(*this, owner_);
    for (QComboBox* box : cboAndOr) {
        box->clear();
        box->addItems({QStringLiteral("And"), QStringLiteral("Or")});
    }
    const QStringList operators = GetOperatorList();
    for (int r = 0; r < kFilterRows; ++r) {
        GetOdbcFields(*cboFields[r]);
        cboOps[r]->clear();
        cboOps[r]->addItems(operators);
    }
    // The texts go in after all lists are filled: clear() empties a box, and adding items to an
    // empty box selects the first of them, so either would overwrite a text set earlier.
    for (int r = 0; r < kFilterRows; ++r) {
        // Row 3 has no connector box of its own.
        if (r < kFilterRows - 1) SetBoxText(*cboAndOr[r], rows_[r].connector);
        SetBoxText(*cboFields[r], rows_[r].field);
        SetBoxText(*cboOps[r], rows_[r].op);
        txtValue[r]->setText(rows_[r].value);
    }
    ui_.setPointer(this, Pointer::Default);
}

void frmOdbcOpts::GetOdbcFields(QComboBox& box) {
    box.clear();
    box.addItems(fields_);
}

// Index is the position of the button in cmdOpts, 0 for Done and 1 for Clear; any other value is
// ignored.
void frmOdbcOpts::cmdOpts_Click(int Index) {
    using Command = void (frmOdbcOpts::*)();
    static constexpr std::array<Command, 2> kCommands = {&frmOdbcOpts::Done, &frmOdbcOpts::Clear};
    if (Index >= 0 && Index < static_cast<int>(kCommands.size())) {
        (this->*kCommands[static_cast<size_t>(Index)])();
    }
}

// Resets the boxes only. rows_ stays as it was until Done reads the boxes, and the dialog stays
// open.
void frmOdbcOpts::Clear() {
    for (int r = 0; r < kFilterRows; ++r) {
        if (r < kFilterRows - 1) SetBoxText(*cboAndOr[r], QStringLiteral("And"));
        SetBoxText(*cboFields[r], QString());
        SetBoxText(*cboOps[r], QStringLiteral("Equals"));
        txtValue[r]->clear();
    }
}

void frmOdbcOpts::Done() {
    FilterRows boxes;
    for (int r = 0; r < kFilterRows; ++r) {
        // The last row's connector cannot be edited here, so the remembered one is carried over
        // unchanged.
        boxes[r].connector =
            r < kFilterRows - 1 ? Trim(cboAndOr[r]->currentText()) : rows_[r].connector;
        boxes[r].field = Trim(cboFields[r]->currentText());
        boxes[r].op = Trim(cboOps[r]->currentText());
        boxes[r].value = Trim(txtValue[r]->text());
    }
    try {
        clause_ = BuildFilterClause(boxes, selectedField_, fields_);
    } catch (const KestromError& error) {
        // No clause of an earlier attempt may survive a failure. After an InvalidCall the dialog
        // stays open with rows_ untouched; after another error it is reported and the dialog still
        // closes, with the rows kept and an empty clause.
        clause_ = FilterClause{};
        if (error.number() == err::InvalidCall) {
            // A connector or field the statement cannot take: the user
            // mends it here rather than import without the filter.
            ui_.beep();
            ui_.messageBox(DisplayedDescription(error.description()), windowTitle(), Icon::Exclamation);
            return;
        }
        ReportError(ui_, error, QStringLiteral("cmdOpts_Click()"));
    }
    rows_ = boxes;
    // Cut only after the clause was built from the whole text. "And" and "Or" fit; a longer
    // connector is remembered by its first four characters.
    for (FilterRow& row : rows_) row.connector = row.connector.left(4);
    accept();
}

}  // namespace kestrom::import
