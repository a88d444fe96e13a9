#include "filters/filters_page.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "filters/filter_window.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::filters {

namespace {

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QComboBox* DropDown(const QString& name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

}  // namespace

FiltersPage::FiltersPage(database::Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& link,
                         QWidget* parent)
    : QWidget(parent), dbs_(dbs), ui_(ui), link_(link), run_(dbs, ui, clock) {
    setObjectName(Indexed(u"vsTabFace", 1));
    build();
}

FiltersPage::~FiltersPage() = default;

void FiltersPage::build() {
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("vseFltFrame(0)"));
    layout->addWidget(frame);
    auto* grid = new QGridLayout(frame);

    vseFltLbl[0] =
        new QLabel(tr("Use this form to filter the contents of one or more Mail Lists into "
                      "another Mail List."),
                   frame);
    vseFltLbl[0]->setObjectName(QStringLiteral("vseFltLbl(0)"));
    vseFltLbl[0]->setWordWrap(true);
    grid->addWidget(vseFltLbl[0], 0, 0, 1, 4);

    for (int i = 0; i < 2; ++i) {
        lstFilter[i] = new QListWidget(frame);
        lstFilter[i]->setObjectName(Indexed("lstFilter", i));
        lstFilter[i]->setSortingEnabled(true);
        lstFilter[i]->installEventFilter(this);
        connect(lstFilter[i], &QListWidget::itemClicked, this, [this, i] { lstFilter_Click(i); });
        connect(lstFilter[i], &QListWidget::itemDoubleClicked, this,
                [this, i] { lstFilter_DblClick(i); });
    }
    lstFilter[0]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFilter[0]->setProperty("tag", QStringLiteral("Mail lists"));
    SetInputLook(*lstFilter[1], false);
    grid->addWidget(Caption(tr("Mail lists"), lstFilter[0], frame), 1, 0);
    grid->addWidget(lstFilter[0], 2, 0, kFilterRows + 1, 1);

    // The condition rows: And/Or (rows 1 to 5), operator, value.
    grid->addWidget(new QLabel(tr("Operator"), frame), 1, 2);
    grid->addWidget(new QLabel(tr("Value"), frame), 1, 3);
    for (int i = 0; i < kFilterRows; ++i) {
        if (i > 0) {
            cboAndOr[i] = DropDown(Indexed("cboAndOr", i), frame);
            grid->addWidget(cboAndOr[i], 2 + i, 1);
        }
        cboOperator[i] = DropDown(Indexed("cboOperator", i), frame);
        cboValue[i] = DropDown(Indexed("cboValue", i), frame);
        cboValue[i]->setMinimumContentsLength(18);
        grid->addWidget(cboOperator[i], 2 + i, 2);
        grid->addWidget(cboValue[i], 2 + i, 3);
    }
    cboOperator[0]->setProperty("tag", QStringLiteral("Operator"));
    cboValue[0]->setProperty("tag", QStringLiteral(" Value"));

    optFilter[0] = new QRadioButton(tr("New list"), frame);
    optFilter[1] = new QRadioButton(tr("Current lists"), frame);
    txtFilter = new QLineEdit(frame);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    SelectAllOnFocus(*txtFilter);
    for (int i = 0; i < 2; ++i) {
        optFilter[i]->setObjectName(Indexed("optFilter", i));
        connect(optFilter[i], &QRadioButton::clicked, this, [this, i] { optFilter_Click(i); });
    }
    optFilter[0]->setChecked(true);
    const int targetRow = 2 + kFilterRows + 1;
    grid->addWidget(optFilter[0], targetRow, 0);
    grid->addWidget(txtFilter, targetRow + 1, 0);
    grid->addWidget(optFilter[1], targetRow, 1, 1, 3);
    grid->addWidget(lstFilter[1], targetRow + 1, 1, 2, 3);

    const char* const captions[] = {QT_TR_NOOP("&Reset"), QT_TR_NOOP("&Go >>")};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        cmdFilter[i] = new QPushButton(tr(captions[i]), frame);
        cmdFilter[i]->setObjectName(Indexed("cmdFilter", i));
        buttons->addWidget(cmdFilter[i]);
        connect(cmdFilter[i], &QPushButton::clicked, this, [this, i] { cmdFilter_Click(i); });
    }
    grid->addLayout(buttons, targetRow + 3, 0, 1, 4);
}

void FiltersPage::Prepare() { ResetFilterRows(true); }

void FiltersPage::RefreshFilterLists() {
    for (QListWidget* list : lstFilter) {
        QStringList selected;
        for (const QListWidgetItem* item : list->selectedItems()) selected << item->text();
        link_.GetMailListTree(*list);
        for (int i = 0; i < list->count(); ++i) {
            if (selected.contains(list->item(i)->text())) list->item(i)->setSelected(true);
        }
    }
}

void FiltersPage::FillFilterCombo(QComboBox& combo, int kind) {
    if (kind < 0 || kind > 2) return;
    combo.clear();
    combo.addItems(FilterComboItems(static_cast<ComboKind>(kind)));
}

void FiltersPage::ResetFilterRows(bool fill) {
    for (int i = 0; i < kFilterRows; ++i) {
        if (fill) {
            if (i > 0) FillFilterCombo(*cboAndOr[i], 0);
            FillFilterCombo(*cboOperator[i], 1);
            FillFilterCombo(*cboValue[i], 2);
        }
        if (i > 0) {
            cboAndOr[i]->setCurrentIndex(-1);
            cboAndOr[i]->setEditText(QStringLiteral("And"));
        }
        for (QComboBox* combo : {cboOperator[i], cboValue[i]}) {
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        }
    }
}

std::optional<FilterRefusal> FiltersPage::ReadFilterRows(FilterConditions& conditions) const {
    std::array<FilterRowText, kFilterRows> rows;
    for (int i = 0; i < kFilterRows; ++i) {
        FilterRowText& row = rows[static_cast<size_t>(i)];
        if (i > 0) row.andOr = cboAndOr[i]->currentText();
        row.op = cboOperator[i]->currentText();
        row.value = cboValue[i]->currentText();
    }
    return filters::ReadFilterRows(rows, conditions);
}

QStringList FiltersPage::selectedSources() const {
    QStringList sources;
    for (int i = 0; i < lstFilter[0]->count(); ++i) {
        if (lstFilter[0]->item(i)->isSelected()) sources << lstFilter[0]->item(i)->text();
    }
    return sources;
}

QString FiltersPage::GetFilterTarget() {
    TargetChoice choice;
    choice.newList = optFilter[0]->isChecked();
    choice.typedName = txtFilter->text();
    const QList<QListWidgetItem*> selected = lstFilter[1]->selectedItems();
    if (!selected.isEmpty()) choice.selectedEntry = selected.front()->text();
    return filters::GetFilterTarget(dbs_, ui_, choice);
}

int FiltersPage::RunFilter(const FilterRequest& request) {
    try {
        frmFilter window(ui_, run_, request, link_.mainWindow());
        ui_.showModal(window);
        return 0;
    } catch (const KestromError& e) {
        if (e.number() == err::ObjectInvalid) return 0;
        return StatusOf(e);
    }
}

void FiltersPage::cmdFilter_Click(int Index) {
    using Command = void (FiltersPage::*)();
    static constexpr std::array<Command, 2> kCommands = {&FiltersPage::Reset, &FiltersPage::Go};
    // A run under way ends before the page takes another command.
    if (busy_) return;
    busy_ = true;
    QWidget* main = link_.mainWindow();
    ui_.setPointer(main, Pointer::Hourglass);
    try {
        (this->*kCommands[static_cast<size_t>(Index)])();
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("cmdFilter_Click()"));
    }
    ui_.setPointer(main, Pointer::Default);
    busy_ = false;
}

void FiltersPage::Reset() { ResetFilterRows(false); }

void FiltersPage::Go() {
    if (lstFilter[0]->selectedItems().isEmpty()) {
        ui_.beep();
        ui_.messageBox(tr("You must supply at least one Source Mail List name "
                          "before proceeding."),
                       tr("Kestrom Filters"), Icon::Exclamation);
        return;
    }
    FilterRequest request;
    if (const std::optional<FilterRefusal> refused = ReadFilterRows(request.conditions)) {
        ui_.beep();
        ui_.messageBox(FilterRefusalText(*refused), tr("Kestrom Filters"), Icon::Exclamation);
        QComboBox* combo = refused->kind == ComboKind::Conjunction ? cboAndOr[refused->row]
                           : refused->kind == ComboKind::Operator  ? cboOperator[refused->row]
                                                                   : cboValue[refused->row];
        combo->setFocus();
        return;
    }
    request.target = GetFilterTarget();
    if (request.target.isEmpty()) return;
    request.sources = selectedSources();
    RaiseIfFailed(RunFilter(request));
    link_.GetResourceList();
    ui_.beep();
    ui_.messageBox(tr("Copied ") + QString::number(run_.outcome().copied) +
                       tr(" unique addresses into Mail List:  ") + Trim(request.target).toUpper(),
                   tr("Kestrom Filter"), Icon::Information);
}

void FiltersPage::optFilter_Click(int Index) {
    const bool newList = Index == 0;
    SetInputLook(*lstFilter[1], !newList);
    SetInputLook(*txtFilter, newList);
    if (newList) txtFilter->setFocus();
}

void FiltersPage::lstFilter_Click(int Index) {
    QListWidget* list = lstFilter[Index];
    if (list->selectedItems().isEmpty() || list->currentItem() == nullptr) return;
    Q_EMIT listSelected(list, list->currentItem()->text());
}

void FiltersPage::lstFilter_DblClick(int Index) { Q_EMIT listDoubleClicked(lstFilter[Index]); }

void FiltersPage::lstFilter_LostFocus(int Index) { Q_EMIT listFocusLost(lstFilter[Index]); }

bool FiltersPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Menus and other windows do not take the list's selection away.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
            reason != Qt::ActiveWindowFocusReason) {
            for (int i = 0; i < 2; ++i) {
                if (watched == lstFilter[i]) lstFilter_LostFocus(i);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrom::filters
