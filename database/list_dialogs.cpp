/*
 * Builds the dialogs that name a new Mail List, rename one and show one's properties row. In the
 * first two, the typed text is trimmed, turned into a table name by MakeTableName and tested by
 * CheckListName; a refusal beeps, shows a warning and leaves the dialog open with the text
 * selected. frmNewList then creates the table and its properties row itself, whereas frmRename
 * changes no table and leaves the chosen name in newName_ for its caller to act on. frmProps reads
 * its row once, in its constructor.
 */
#include "database/list_dialogs.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/mail_lists.h"
#include "platform/command_table.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::database {

namespace {

// Qt::CustomizeWindowHint switches off the default title bar hints, so the window asks just for
// the title and the close button named here.
constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                         Qt::MSWindowsFixedSizeDialogHint;

QPushButton* Button(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. With this off, Enter goes to the button the dialog marks with
    // setDefault(true).
    button->setAutoDefault(false);
    return button;
}

// The text for a name the program keeps for itself, or an empty text.
QString NameRefusal(const QString& typed, const QString& name) {
    switch (CheckListName(name)) {
        case ListNameProblem::Hidden:
            return u'"' + typed + frmNewList::tr("\"  is not a valid Mail List name.");
        case ListNameProblem::Reserved:
            // Quotes the cleaned name rather than the typed one, because the cleaned one is what
            // clashes: "1Messages" loses its leading digit and becomes Messages, which is
            // reserved.
            return u'"' + name +
                   frmNewList::tr(
                       "\"  is the name of a table of Kestrom's own. Please choose "
                       "another Mail List name.");
        case ListNameProblem::None:
            break;
    }
    return {};
}

// After a warning the name box has the focus again, its text selected, so
// that typing replaces it.
void RetypeName(QLineEdit& box) {
    box.setFocus();
    box.selectAll();
}

// The row has no parent until addLayout hands it to the dialog's layout, which then owns it. The
// buttons already belong to the dialog, and the stretch before them pushes them to the right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

}  // namespace

QString PropertyNumber(long value) {
    // The sign is written apart from the digits, so 1204 gives " 1204 " and -3 gives "-3 ".
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) +
           QString::number(value < 0 ? -value : value) + u' ';
}

QString PropertyDate(const QDate& day) {
    // A stored date that could not be read arrives here as an invalid QDate and shows as a single
    // blank. A valid 2024-03-05 gives " March 05, 2024" on an English system.
    if (!day.isValid()) return QStringLiteral(" ");
    return u' ' + QLocale::system().toString(day, QStringLiteral("MMMM dd, yyyy"));
}

// ---------------------------------------------------------------------------
// New Mail List

frmNewList::frmNewList(Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& main)
    : QDialog(main.mainWindow(), kFixedDialog), dbs_(dbs), ui_(ui), clock_(clock), main_(main) {
    setObjectName(QStringLiteral("frmNewList"));
    setWindowTitle(tr(" New Mail List"));
    lblNewList =
        new QLabel(tr("Type in the name of the new Mail List, then click on  \"OK\""), this);
    lblNewList->setObjectName(QStringLiteral("lblNewList"));
    txtNewList = new QLineEdit(this);
    txtNewList->setObjectName(QStringLiteral("txtNewList"));
    cmdNewList[0] = Button(tr("&OK"), Indexed(u"cmdNewList", 0), this);
    cmdNewList[1] = Button(tr("Cancel"), Indexed(u"cmdNewList", 1), this);
    cmdNewList[0]->setDefault(true);
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value, so each button keeps its own number after the loop has
        // ended.
        connect(cmdNewList[i], &QPushButton::clicked, this, [this, i] { cmdNewList_Click(i); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNewList);
    layout->addWidget(txtNewList);
    layout->addLayout(ButtonRow({cmdNewList[0], cmdNewList[1]}));
    FitToContents(*this, Twips(5400), Twips(2000));
    CentreOver(*this, main.mainWindow());
}

void frmNewList::cmdNewList_Click(int Index) {
    // The order must match the button indexes: 0 is OK and 1 is Cancel.
    static constexpr CommandTable<frmNewList, 2> kCommands = {&frmNewList::Ok, &frmNewList::Cancel};
    RunCommand(*this, kCommands, Index);
}

void frmNewList::Cancel() { reject(); }

// Each way out of this method sets the pointer back, either in refuse or just before accept. The
// dialog closes only when the list has been opened or created; after a refusal the user can
// correct the name and try again.
void frmNewList::Ok() {
    ui_.setPointer(this, Pointer::Hourglass);
    const QString typed = Trim(txtNewList->text());
    auto refuse = [&](const QString& text) {
        ui_.beep();
        ui_.messageBox(text, tr("New Mail List"), Icon::Exclamation);
        ui_.setPointer(this, Pointer::Default);
        RetypeName(*txtNewList);
    };
    if (typed.isEmpty()) {
        refuse(tr("You must enter a Mail List name before proceeding."));
        return;
    }
    const QString name = MakeTableName(typed);
    // A text without any letter from A to Z, such as "2024", leaves no name at all.
    if (name.isEmpty()) {
        refuse(u'"' + typed + tr("\"  is not a valid Mail List name."));
        return;
    }
    if (const QString refusal = NameRefusal(typed, name); !refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    try {
        std::unique_ptr<Recordset> target;
        const int result = OpenTable(dbs_, target, Trim(name), true);
        // The table is closed before the result is examined, so a failing status cannot leave it
        // open. RaiseIfFailed then passes the failure to the handler below, which shows it like
        // any other refusal.
        CloseTable(target);
        RaiseIfFailed(result);
        // For a list that already existed, this refreshes the count and modification date and
        // keeps the creation date and the number sent. SetProperties reports its own failures, so
        // a row that could not be written does not keep the dialog open.
        SetProperties(dbs_, ui_, clock_, Trim(name));
        main_.GetResourceList();
        ui_.setPointer(this, Pointer::Default);
        accept();
    } catch (const KestromError& e) {
        refuse(ErrorText(e.number(), e.description()) + u'.');
    }
}

// ---------------------------------------------------------------------------
// Rename Mail List

frmRename::frmRename(Databases& dbs, Ui& ui, const QString& startingName, QWidget* mainWindow)
    : QDialog(mainWindow, kFixedDialog), dbs_(dbs), ui_(ui), startingName_(startingName) {
    setObjectName(QStringLiteral("frmRename"));
    setWindowTitle(tr(" Rename Mail List"));
    lblRename = new QLabel(tr("Enter name below, then click on \"Ok\" to continue."), this);
    lblRename->setObjectName(QStringLiteral("lblRename"));
    txtRename = new QLineEdit(this);
    txtRename->setObjectName(QStringLiteral("txtRename"));
    SelectAllOnFocus(*txtRename);
    cmdRename[0] = Button(tr("&Ok"), Indexed(u"cmdRename", 0), this);
    cmdRename[1] = Button(tr("Cancel"), Indexed(u"cmdRename", 1), this);
    // Enter answers Cancel here.
    cmdRename[1]->setDefault(true);
    for (int i = 0; i < 2; ++i) {
        connect(cmdRename[i], &QPushButton::clicked, this, [this, i] { cmdRename_Click(i); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRename);
    layout->addWidget(txtRename);
    layout->addLayout(ButtonRow({cmdRename[0], cmdRename[1]}));
    FitToContents(*this, Twips(5400), Twips(2000));
    CentreOver(*this, mainWindow);

    // The name is offered as it stands; startingName_ stays unchanged, so Ok can tell whether the
    // user altered it.
    txtRename->setText(startingName_);
    ui_.setPointer(this, Pointer::Default);
}

void frmRename::cmdRename_Click(int Index) {
    static constexpr CommandTable<frmRename, 2> kCommands = {&frmRename::Ok, &frmRename::Cancel};
    RunCommand(*this, kCommands, Index);
}

void frmRename::Cancel() { reject(); }

// A caller must look at newName() and not only at the dialog's result, because the dialog is also
// accepted when the name is unchanged, when no usable name was typed and when an error was
// reported. In those cases newName_ is empty.
void frmRename::Ok() {
    try {
        const QString typed = Trim(txtRename->text());
        auto refuse = [&](const QString& text) {
            ui_.beep();
            ui_.messageBox(text, tr("Rename List"), Icon::Exclamation);
            RetypeName(*txtRename);
        };
        // Cleared first, so that no path below can leave a name from an earlier attempt behind.
        newName_.clear();
        if (typed.isEmpty()) {
            refuse(tr("You must enter a Mail List name before proceeding."));
            return;
        }
        // A change of case alone counts as no change: with "Friends" offered, typing "FRIENDS"
        // closes the dialog with newName_ empty.
        if (typed.compare(startingName_, Qt::CaseInsensitive) == 0) {
            accept();
            return;
        }
        const QString name = MakeTableName(typed);
        // A text without a letter, such as "123", gives an empty name. It passes over the checks
        // and closes the dialog as nothing to change.
        if (!name.isEmpty()) {
            if (const QString refusal = NameRefusal(typed, name); !refusal.isEmpty()) {
                refuse(refusal);
                return;
            }
            // This is also false when the lookup itself fails, so such a failure shows as a name
            // already taken and not through the handler below.
            if (!IsTableNameFree(dbs_, name)) {
                refuse(tr("A Mail List named  \"") + name + tr("\"  already exists."));
                return;
            }
        }
        newName_ = name;
        accept();
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("frmRename.cmdRename_Click()"));
        newName_.clear();
        accept();
    }
}

void frmRename::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus is given on showing, when the box already holds the offered name, so the user can
    // type at once although Cancel is the default button.
    txtRename->setFocus();
}

// ---------------------------------------------------------------------------
// Mail List Properties

frmProps::frmProps(Databases& dbs, Ui& ui, const QString& CurrentListName, QWidget* mainWindow)
    : QDialog(mainWindow, kFixedDialog), ui_(ui) {
    setObjectName(QStringLiteral("frmProps"));
    setWindowTitle(tr("Mail List Properties"));
    ui_.setPointer(this, Pointer::Hourglass);

    // The position of a caption is its label index, not its row on the screen. QT_TR_NOOP only
    // marks the texts for translation; tr() looks them up when the labels are made.
    const char* const captions[] = {QT_TR_NOOP("Mail List Name:"), QT_TR_NOOP("Address Count:"),
                                    QT_TR_NOOP("Date Created:"), QT_TR_NOOP("Last Modified:"),
                                    QT_TR_NOOP("Number Sent:")};
    auto* grid = new QGridLayout;
    int row = 0;
    // The display order differs from the index order: Number Sent, index 4, stands in the third
    // row, right under Address Count. Reordering the rows here leaves the numbers used to fill
    // lblProp untouched.
    for (int i : {0, 1, 4, 2, 3}) {
        lblLabel[i] = new QLabel(tr(captions[i]), this);
        lblLabel[i]->setObjectName(Indexed(u"lblLabel", i));
        lblProp[i] = new QLabel(this);
        lblProp[i]->setObjectName(Indexed(u"lblProp", i));
        lblProp[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        lblProp[i]->setMinimumWidth(Twips(2700));
        // Indexes 1 and 4 hold the two counts, which line up on the right.
        if (i == 1 || i == 4) lblProp[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(lblLabel[i], row, 0);
        grid->addWidget(lblProp[i], row, 1);
        ++row;
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    cmdProps = Button(tr("&Done"), QStringLiteral("cmdProps"), this);
    cmdProps->setDefault(true);
    connect(cmdProps, &QPushButton::clicked, this, [this] {
        ui_.setPointer(this, Pointer::Hourglass);
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addLayout(ButtonRow({cmdProps}));

    ListProperties properties;
    // When there is no row or the read fails, the value labels stay empty and the dialog can still
    // be shown. The database is needed only for this call, so dbs is not kept as a member.
    if (GetProperties(dbs, ui_, CurrentListName, properties)) {
        lblProp[0]->setText(u' ' + properties.name);
        lblProp[1]->setText(PropertyNumber(properties.count));
        lblProp[2]->setText(PropertyDate(properties.created));
        lblProp[3]->setText(PropertyDate(properties.modified));
        lblProp[4]->setText(PropertyNumber(properties.sent));
    }
    // Sized once the values are in, so that a long list name shows whole.
    FitToContents(*this, 0, 0);
    CentreOver(*this, mainWindow);
    ui_.setPointer(this, Pointer::Default);
}

}  // namespace kestrom::database
