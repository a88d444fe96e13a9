/*
 * Shows the modal export wizard: it collects the format, file, delimiter and Mail Lists over six
 * stacked pages, gives them to an ExportRun and shows its progress and result. Text exports go
 * through pages 0, 1, 2, 4 and 5, LDIF exports through 0, 1, 3, 4 and 5. Next and Back choose the
 * page, and vstExport_Switch can refuse the move after checking the page being left. That check
 * also stores the full file path, so RunExport relies on the pages having been passed in order.
 * While an export runs, Cancel or closing the window only asks it to stop, and the dialog stays
 * open for the result.
 */
#include "export/export_wizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "export/ldif_export.h"
#include "export/text_export.h"
#include "pictures/pictures.h"
#include "platform/error_report.h"
#include "platform/help_keys.h"
#include "platform/kestrom_error.h"
#include "platform/main_window_link.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"
#include "platform/wizard_helpers.h"

namespace kestrom::exports {

namespace {

// A function, not a constant like kPlaceholder: the translation is looked up at each call, while a
// constant would be set before main could install a translator.
QString WizardTitle() {
    return QCoreApplication::translate("kestrom::exports::frmExport", "Mail List Export Wizard");
}
// Sole item of the list until page 4 is first entered. The check for an empty list there relies on
// GetMailListTree having taken it out.
const QString kPlaceholder = QStringLiteral("lstExport");

// Takes the untranslated text, so callers mark it with QT_TR_NOOP and the translation happens
// here.
QString Quoted(const char* text) { return u'"' + frmExport::tr(text) + u'"'; }

// "Addresses to export" and "Total exported" show their number after a blank.
QString ResultNumber(long n) { return u' ' + QString::number(n); }

// Gives "no address" for 0, "1 address" for 1 and "12 addresses" for 12.
QString Addresses(long n) {
    if (n == 0) return frmExport::tr("no address");
    return QString::number(n) + (n == 1 ? frmExport::tr(" address") : frmExport::tr(" addresses"));
}

// What the results page says when an export has ended: what the file holds,
// where it is, and why it ended there.
QString EndText(const ExportOutcome& outcome) {
    const QString file = QStringLiteral("  \"") + outcome.file + u'"';
    const QString done = frmExport::tr(" Click on Done to return to the Kestrom main window.");
    if (outcome.end == ExportEnd::Completed) {
        return frmExport::tr("The Mail List Export is complete: ") +
               Addresses(outcome.counters.exported) + frmExport::tr(" went into") + file + u'.' +
               done;
    }
    if (outcome.end == ExportEnd::Cancelled) {
        return frmExport::tr("The Mail List Export was cancelled: ") +
               Addresses(outcome.counters.exported) + frmExport::tr(" went into") + file + u'.' +
               done;
    }
    // Says "reached" because the count after a failure covers only addresses that are in the file,
    // not those lost with a buffer.
    return frmExport::tr("The Mail List Export failed: ") + Addresses(outcome.counters.exported) +
           frmExport::tr(" reached") + file + u'.' + done;
}

// "/data/out/list.txt" gives "/data/out"; a name without a slash gives an empty text, which the
// users of the folder take as the home directory.
QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

}  // namespace

// Makes a typed name absolute: "news.txt" with folder "/data" becomes "/data/news.txt". Absolute
// names and an empty name come back unchanged, so the caller has to refuse an empty one itself.
QString ResolveExportPath(const QString& name, const QString& folder) {
    if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name);
}

// The window gets a title and a close button but no minimize or maximize. build() must come before
// the connections are used, since the handlers write to labels it creates.
frmExport::frmExport(database::Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& link)
    : QDialog(link.mainWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint),
      ui_(ui),
      link_(link),
      run_(dbs, clock) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(WizardTitle());
    setModal(true);
    build();
    setSizeGripEnabled(true);
    SizeGrowing(*this, Twips(6168), Twips(4320));
    CentreOver(*this, link.mainWindow());
    connect(&run_, &ExportRun::listStarted, this, [this](const QString& name) {
        lblResults[5]->setText(u'"' + name + u'"');
        // repaint() draws at once instead of waiting for the event loop to come round between
        // slices of the job.
        lblResults[5]->repaint();
    });
    connect(&run_, &ExportRun::countersChanged, this,
            [this](const ExportCounters& counters) { showCounters(counters); });
    connect(&run_, &ExportRun::formattingGroup, this, [this] {
        // The value label now carries a message instead of a list name, so its "Mail List:"
        // caption is hidden; RunExport shows it again for the next export.
        lblResults[4]->setVisible(false);
        lblResults[5]->setText(tr("Formatting group. Please wait."));
        lblResults[5]->repaint();
    });
    connect(&run_, &ExportRun::finished, this, &frmExport::ExportFinished);
}

frmExport::~frmExport() = default;

// Pages must be built in rising order: the stack numbers them as they are added, and that number
// has to equal the index in vseTabFace. In each row item 0 is the picture and item 1 the column
// that build() fills.
void frmExport::buildPage(int page, const QString& text) {
    vseTabFace[page] = new QWidget(vstExport);
    vseTabFace[page]->setObjectName(Indexed("vseTabFace", page));
    auto* row = new QHBoxLayout(vseTabFace[page]);
    picWiz1[page] = new QLabel(vseTabFace[page]);
    picWiz1[page]->setObjectName(Indexed("picWiz1", page));
    picWiz1[page]->setFixedSize(Twips(1800), Twips(3000));
    picWiz1[page]->setFrameShape(QFrame::Panel);
    picWiz1[page]->setScaledContents(true);
    picWiz1[page]->setPixmap(
        pictures::Pixmap(QStringLiteral("export-wizard"), QSize(Twips(1800), Twips(3000))));
    row->addWidget(picWiz1[page], 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    vseWizLabel[page] = new QLabel(text, vseTabFace[page]);
    vseWizLabel[page]->setObjectName(Indexed("vseWizLabel", page));
    vseWizLabel[page]->setWordWrap(true);
    column->addWidget(vseWizLabel[page]);
    row->addLayout(column, 1);
    vstExport->addWidget(vseTabFace[page]);
}

void frmExport::build() {
    auto* layout = new QVBoxLayout(this);
    vstExport = new QStackedWidget(this);
    vstExport->setObjectName(QStringLiteral("vstExport"));
    layout->addWidget(vstExport, 1);

    buildPage(0, tr("This Wizard will help you to export email  addresses from one or "
                    "several of your Kestrom Mail LIsts to a supported external file "
                    "format , so that you can send broadcasts from your existing "
                    "Internet email client software."));
    buildPage(1, tr("Choose the output file format for the Mail List Export, then "
                    "click on  ") +
                     Quoted(QT_TR_NOOP("Next")) + tr("  to continue."));
    buildPage(2, tr("Enter the name of the Export File and select a delimiter type.  "
                    "Click on ") +
                     Quoted(QT_TR_NOOP("Next")) + tr(" to continue."));
    buildPage(3, tr("Enter the name of the Export File,  then click on ") +
                     Quoted(QT_TR_NOOP("Next")) + tr(" to continue."));
    buildPage(4, tr("Choose the Mail List(s) you want to export,  then click on ") +
                     Quoted(QT_TR_NOOP("Next")) + tr(" to continue."));
    // Starts without a text; ExportFinished writes the result into this label.
    buildPage(5, QString());
    // Finds the column buildPage made. The casts are unchecked, so they hold only while the page
    // layout is a row with the column as its second item.
    auto column = [this](int page) {
        return static_cast<QVBoxLayout*>(
            static_cast<QHBoxLayout*>(vseTabFace[page]->layout())->itemAt(1)->layout());
    };

    // Format.
    optExport[0] = new QRadioButton(tr("Lightweight Directory Interchange (LDIF)"), vseTabFace[1]);
    optExport[1] = new QRadioButton(tr("Delimited Text"), vseTabFace[1]);
    for (int i = 0; i < 2; ++i) {
        optExport[i]->setObjectName(Indexed("optExport", i));
        column(1)->addWidget(optExport[i]);
        // clicked comes from the user's clicks, not from setChecked(), so code that checks a
        // button must call the handler itself if it wants its effect.
        connect(optExport[i], &QRadioButton::clicked, this, [this, i] { optExport_Click(i); });
    }
    optExport[0]->setChecked(true);
    column(1)->addStretch(1);

    // Text file and delimiter.
    auto fileRow = [this](QWidget* page, QLineEdit*& box, QPushButton*& browse, const char* boxName,
                          const char* buttonName) {
        auto* row = new QHBoxLayout;
        box = new QLineEdit(page);
        box->setObjectName(QString::fromLatin1(boxName));
        SelectAllOnFocus(*box);
        browse = new QPushButton(tr("&Browse..."), page);
        browse->setObjectName(QString::fromLatin1(buttonName));
        row->addWidget(box, 1);
        row->addWidget(browse);
        return row;
    };
    column(2)->addLayout(
        fileRow(vseTabFace[2], txtExpFile, cmdExpFile, "txtExpFile", "cmdExpFile"));
    fraDelimiter = new QGroupBox(tr("Delimiter"), vseTabFace[2]);
    fraDelimiter->setObjectName(QStringLiteral("fraDelimiter"));
    auto* delimiters = new QGridLayout(fraDelimiter);
    // The order is the index given to optDelim_Click and must match its table of delimiters; 2 is
    // the choice with a text box.
    const char* const delimiterCaptions[] = {QT_TR_NOOP("Tab"),    QT_TR_NOOP("Comma"),
                                             QT_TR_NOOP("Other:"), QT_TR_NOOP("Semicolon"),
                                             QT_TR_NOOP("Colon"),  QT_TR_NOOP("New Line")};
    for (int i = 0; i < 6; ++i) {
        optDelim[i] = new QRadioButton(tr(delimiterCaptions[i]), fraDelimiter);
        optDelim[i]->setObjectName(Indexed("optDelim", i));
        // Fills column 0 with the first three and column 2 with the rest: index 4 lands in row 1,
        // column 2. Column 1 stays free for the text box beside "Other:" in row 2.
        delimiters->addWidget(optDelim[i], i % 3, (i / 3) * 2);
        connect(optDelim[i], &QRadioButton::clicked, this, [this, i] { optDelim_Click(i); });
    }
    optDelim[0]->setChecked(true);
    txtDelim = new QLineEdit(fraDelimiter);
    txtDelim->setObjectName(QStringLiteral("txtDelim"));
    txtDelim->setMaximumWidth(Twips(600));
    SelectAllOnFocus(*txtDelim);
    SetInputLook(*txtDelim, false);
    delimiters->addWidget(txtDelim, 2, 1);
    connect(txtDelim, &QLineEdit::textChanged, this, [this] { txtDelim_Change(); });
    column(2)->addWidget(fraDelimiter);
    column(2)->addStretch(1);

    // LDIF file.
    column(3)->addLayout(fileRow(vseTabFace[3], txtLdif, cmdLdif, "txtLdif", "cmdLdif"));
    column(3)->addStretch(1);
    connect(cmdExpFile, &QPushButton::clicked, this, [this] { cmdExpFile_MouseUp(); });
    connect(cmdLdif, &QPushButton::clicked, this, [this] { cmdLdif_MouseUp(); });

    // Mail Lists.
    lstExport = new QListWidget(vseTabFace[4]);
    lstExport->setObjectName(QStringLiteral("lstExport"));
    lstExport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstExport->addItem(kPlaceholder);
    column(4)->addWidget(lstExport, 1);

    // Results.
    fraResults = new QGroupBox(tr("Export results"), vseTabFace[5]);
    fraResults->setObjectName(QStringLiteral("fraResults"));
    auto* results = new QGridLayout(fraResults);
    // Even entries are captions and odd ones the values beside them; the handlers address the
    // values as 1, 3 and 5.
    const char* const resultTexts[] = {QT_TR_NOOP("Addresses to export :"),
                                       "0",
                                       QT_TR_NOOP("Total exported:"),
                                       "0",
                                       QT_TR_NOOP("Mail List:"),
                                       ""};
    for (int i = 0; i < 6; ++i) {
        lblResults[i] = new QLabel(tr(resultTexts[i]), fraResults);
        lblResults[i]->setObjectName(Indexed("lblResults", i));
        // Two labels a row: index 5 goes to row 2, column 1.
        results->addWidget(lblResults[i], i / 2, i % 2);
    }
    lblResults[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblResults[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column(5)->addWidget(fraResults);
    column(5)->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeHelpButton(*this));
    buttons->addStretch(1);
    const char* const captions[] = {QT_TR_NOOP("< Back"), QT_TR_NOOP("&Next >"),
                                    QT_TR_NOOP("Cancel")};
    for (int i = 0; i < 3; ++i) {
        cmdWiz[i] = new QPushButton(tr(captions[i]), this);
        cmdWiz[i]->setObjectName(Indexed("cmdWiz", i));
        // Without this, Back or Cancel would become the button that Enter presses as soon as it
        // had the focus; so Enter stays with Next.
        cmdWiz[i]->setAutoDefault(false);
        buttons->addWidget(cmdWiz[i]);
        connect(cmdWiz[i], &QPushButton::clicked, this, [this, i] { cmdWiz_Click(i); });
    }
    // There is nothing before page 0; vstExport_Switch enables Back when that page is left and
    // disables it on return.
    cmdWiz[0]->setEnabled(false);
    cmdWiz[1]->setDefault(true);
    layout->addLayout(buttons);
    FocusFirstField(*vseTabFace[0], *cmdWiz[1]);
}

// The checks run before the page changes, so a refused move leaves the user where they were, with
// the focus the refusal set.
void frmExport::SwitchTo(int page) {
    bool cancel = false;
    vstExport_Switch(vstExport->currentIndex(), page, cancel);
    if (cancel) return;
    vstExport->setCurrentIndex(page);
    FocusFirstField(*vstExport->currentWidget(), *cmdWiz[1]);
}

void frmExport::cmdWiz_Click(int Index) {
    using Command = void (frmExport::*)();
    // Same order as the captions of cmdWiz: Back, Next, Cancel. Errors thrown by any of the three
    // are reported here and do not reach Qt's event loop.
    static constexpr std::array<Command, 3> kCommands = {&frmExport::Back, &frmExport::Next,
                                                         &frmExport::CancelWizard};
    try {
        // While the export runs only Cancel is heard.
        if (run_.isRunning() && Index != 2) return;
        (this->*kCommands[static_cast<size_t>(Index)])();
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("cmdWiz_Click()"));
    }
}

// Goes through the overridden reject(), so a running export is cancelled instead of the dialog
// being closed.
void frmExport::CancelWizard() { reject(); }

void frmExport::Next() {
    switch (vstExport->currentIndex()) {
        case 0:
            SwitchTo(1);
            break;
        case 1:
            // The format decides between the two file pages; both lead on to page 4.
            if (ExportKind == ExportFormat::Ldif) {
                SwitchTo(3);
            } else {
                // No delimiter has been set yet, so Tab is taken. Checking the button doesn't emit
                // clicked, hence the direct call that sets Delimiter.
                if (Delimiter.isEmpty()) {
                    optDelim[0]->setChecked(true);
                    optDelim_Click(0);
                }
                SwitchTo(2);
            }
            break;
        case 2:
        case 3:
            SwitchTo(4);
            break;
        case 4:
            SwitchTo(5);
            break;
        default:
            // The caption carries the state of the results page: Done closes the dialog, any other
            // caption starts the export.
            if (cmdWiz[1]->text() == WizardDoneCaption()) {
                accept();
            } else {
                RunExport();
            }
            break;
    }
}

// Pages 2 and 3 are alternatives, so counting down by one would lead from the LDIF page to the
// text page. Both go back to 1, and page 4 returns to the one that fits the format.
void frmExport::Back() {
    const int page = vstExport->currentIndex();
    switch (page) {
        case 2:
        case 3:
            SwitchTo(1);
            break;
        case 4:
            SwitchTo(ExportKind == ExportFormat::Ldif ? 3 : 2);
            break;
        default:
            if (page > 0) SwitchTo(page - 1);
            break;
    }
}

// Checks the page being left, then prepares the one being entered; Cancel set to true tells
// SwitchTo to stay. The input checks name both pages, so going back is never held up by an empty
// field.
void frmExport::vstExport_Switch(int OldTab, int NewTab, bool& Cancel) {
    ui_.setPointer(this, Pointer::Hourglass);
    // A null focus is for refusals that no field on the page can mend.
    auto refuse = [&](const QString& text, const QString& title, QWidget* focus) {
        ui_.beep();
        ui_.messageBox(text, title, Icon::Exclamation);
        if (focus != nullptr) focus->setFocus();
        Cancel = true;
    };
    try {
        if (OldTab == 0) cmdWiz[0]->setEnabled(true);
        if (OldTab == 2 && NewTab == 4) {
            const QString name = Trim(txtExpFile->text());
            if (name.isEmpty()) {
                refuse(tr("You must choose an Export File before proceeding."), WizardTitle(),
                       txtExpFile);
            } else {
                // "News.TXT" is kept, "news" becomes "news.txt" and "news.csv" becomes
                // "news.csv.txt". The box keeps what was typed; only TextFile gets the full name.
                TextFile =
                    name.right(4).toLower() == u".txt" ? name : name + QStringLiteral(".txt");
                TextFile = ResolveExportPath(TextFile, TextFolder);
            }
        }
        if (OldTab == 3 && NewTab == 4) {
            const QString name = Trim(txtLdif->text());
            if (name.isEmpty()) {
                refuse(tr("You must choose an Export File before proceeding."), WizardTitle(),
                       txtLdif);
            } else {
                // No ending is added here: for LDIF the run settles the name with LdifName once
                // the file is closed.
                LdifFile = ResolveExportPath(name, LdifFolder);
            }
        }
        if (OldTab == 4 && NewTab == 5 && lstExport->selectedItems().isEmpty()) {
            refuse(tr("You must select one or more Mail Lists before proceeding."), WizardTitle(),
                   lstExport);
        }
        // Takes back a Done caption from an earlier export, so that the next visit to the results
        // page can start a new one.
        if (OldTab == 5 && NewTab < 5) cmdWiz[1]->setText(WizardNextCaption());
        if (!Cancel) {
            if (NewTab == 0) cmdWiz[0]->setEnabled(false);
            // Filling once keeps the user's selection when they go back and forth. An empty result
            // leaves listsFilled_ false, so the next attempt asks for the lists again.
            if (NewTab == 4 && !listsFilled_) {
                link_.GetMailListTree(*lstExport);
                if (lstExport->count() == 0) {
                    refuse(tr("There are no Mail Lists to export. Use the Mail\n"
                              "List Import Wizard to create Kestrom Mail Lists."),
                           tr("Mail List Export"), nullptr);
                } else {
                    listsFilled_ = true;
                }
            }
            if (NewTab == 5 && !Cancel) SetWizardStage(*this, 2);
        }
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("vstExport_Switch()"));
        // An error counts as a refusal, so the wizard doesn't move to a page that was only half
        // prepared.
        Cancel = true;
    }
    ui_.setPointer(this, Pointer::Default);
}

// The cast holds because the buttons are numbered like the enum: 0 is Ldif, 1 is Text.
void frmExport::optExport_Click(int Index) { ExportKind = static_cast<ExportFormat>(Index); }

void frmExport::optDelim_Click(int Index) {
    if (Index == 2) {
        SetInputLook(*txtDelim, true);
        return;
    }
    SetInputLook(*txtDelim, false);
    // In the order of the captions in build(). The null entry belongs to "Other:", which has
    // returned above and so is never turned into a string.
    static const char16_t* const delimiters[] = {u"\t", u",", nullptr,
                                                 u";",  u":", kNewLineDelimiter};
    Delimiter = QString::fromUtf16(delimiters[Index]);
}

void frmExport::txtDelim_Change() { Delimiter = Trim(txtDelim->text()); }

void frmExport::cmdExpFile_MouseUp() {
    ChooseFile(*txtExpFile, TextFile, TextFolder, tr("Text File (*.txt);;All Files (*)"));
}

void frmExport::cmdLdif_MouseUp() {
    ChooseFile(*txtLdif, LdifFile, LdifFolder, tr("LDIF File (*.ldif);;All Files (*)"));
}

// A cancelled file dialog gives an empty name and changes nothing. Otherwise the folder is
// remembered: the next dialog opens there, and a name typed without a path is resolved against it.
// Text and LDIF pass their own file and folder, so neither disturbs the other.
void frmExport::ChooseFile(QLineEdit& box, QString& file, QString& folder, const QString& filter) {
    const QString chosen = Trim(ui_.saveFileName(
        this, tr("Export File"), folder.isEmpty() ? QDir::homePath() : folder, filter));
    if (chosen.isEmpty()) return;
    box.setText(chosen);
    file = chosen;
    folder = FolderOf(chosen);
}

// Walks the rows instead of using selectedItems(), whose order is not promised; the export thus
// follows the list from top to bottom, not the order of clicks.
QStringList frmExport::selectedLists() const {
    QStringList lists;
    for (int i = 0; i < lstExport->count(); ++i) {
        if (lstExport->item(i)->isSelected()) lists << lstExport->item(i)->text();
    }
    return lists;
}

void frmExport::showCounters(const ExportCounters& counters) {
    lblResults[1]->setText(ResultNumber(counters.toExport));
    lblResults[3]->setText(ResultNumber(counters.exported));
    fraResults->repaint();
}

// Only starts the export: the outcome comes later through ExportFinished, which also takes back
// the hourglass set here. The file names are already complete, since the switches away from the
// file pages resolved them.
void frmExport::RunExport() {
    ui_.setPointer(this, Pointer::Hourglass);
    SetWizardStage(*this, 0);
    cmdWiz[2]->setEnabled(true);  // Cancel stops the export
    // An earlier export may have hidden these two while it formatted its group.
    lblResults[4]->setVisible(true);
    lblResults[5]->setVisible(true);
    ExportRequest request;
    request.format = ExportKind;
    request.lists = selectedLists();
    if (ExportKind == ExportFormat::Ldif) {
        request.file = LdifFile;
    } else {
        request.file = TextFile;
        // Set for text alone. The scratch folder is left empty for both formats, which makes an
        // LDIF run use the default one.
        request.delimiter = Delimiter;
    }
    run_.start(request);
}

// Runs once for each export, cancelled and failed ones included. The counters come first because
// the final count can be lower than the last one shown during the run.
void frmExport::ExportFinished(const ExportOutcome& outcome) {
    showCounters(outcome.counters);
    // The label would otherwise go on asking the user to wait for the group.
    if (outcome.formattedGroup) lblResults[5]->setVisible(false);
    if (outcome.end == ExportEnd::Failed) {
        const ExportMessage message = FailureMessage(ExportKind, outcome);
        ui_.beep();
        ui_.messageBox(message.text, message.title, Icon::Exclamation);
    }
    SetWizardStage(*this, 3);
    vseWizLabel[5]->setText(EndText(outcome));
    ui_.setPointer(this, Pointer::Default);
}

// During an export the first call only sets the cancel request and turns the button off; the
// dialog stays, and ExportFinished shows what was written. With no export running it closes as
// usual. Escape comes here too, as QDialog maps it to reject().
void frmExport::reject() {
    if (run_.isRunning()) {
        run_.cancel();
        cmdWiz[2]->setEnabled(false);
        return;
    }
    QDialog::reject();
}

void frmExport::closeEvent(QCloseEvent* event) {
    if (run_.isRunning()) {
        // Ignoring the event keeps the window open until the run has ended; the user closes it
        // afterwards.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

// Keeps the main window's pointer an hourglass as long as the wizard is up. The inner block
// destroys the dialog, and the run it owns, before the pointer is set back.
void ShowExportWizard(database::Databases& dbs, Ui& ui, const Clock& clock, MainWindowLink& link) {
    QWidget* main = link.mainWindow();
    ui.setPointer(main, Pointer::Hourglass);
    {
        frmExport wizard(dbs, ui, clock, link);
        ui.showModal(wizard);
    }
    ui.setPointer(main, Pointer::Default);
}

}  // namespace kestrom::exports
