// The wizard's pages and controls.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/configuration.h"
#include "database/mail_lists.h"
#include "import/import_wizard.h"
#include "pictures/pictures.h"
#include "platform/help_keys.h"
#include "platform/window_helpers.h"

namespace kestrom::import {

namespace {

// The instruction label of each used page.
constexpr int kInstructionLabel[kUsedPages] = {0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 12, 13, 14};

// Sets the object name and hands the same pointer back with its own type, so a control can be
// created, named and stored in its member in one expression.
template <class Widget>
Widget* Named(Widget* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// The fixed plain-text format keeps QLabel from guessing at rich text, so angle brackets in a
// caption or a status text show as typed.
QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A control with its tag shown above it.
QVBoxLayout* Tagged(const QString& tag, QWidget* control) {
    // The column has no parent yet. It must be added to a layout of the page, which then takes it
    // over.
    auto* column = new QVBoxLayout;
    // The label goes to the control's own parent, so the control must already have been created
    // with its page as parent.
    auto* label = PlainLabel(tag, control->parentWidget());
    label->setBuddy(control);
    // The tag also becomes the accessible name, because a screen reader does not tie a separate
    // label to the control in every case.
    control->setAccessibleName(tag);
    column->addWidget(label);
    column->addWidget(control);
    return column;
}

// A sunken horizontal line, used above the total on the results page and above the wizard's
// buttons.
QFrame* Rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// With sorting on, Qt places each new item by its text, so a row number no longer tells the order
// in which items were added. Lists whose rows are used as indexes, such as the news groups and the
// data sources, must therefore pass false.
QListWidget* List(const QString& name, QWidget* parent, bool sorted) {
    auto* list = Named(new QListWidget(parent), name);
    list->setSortingEnabled(sorted);
    return list;
}

}  // namespace

// Lays out one page, with the picture on the left and a content widget on the right that starts
// with the instruction. The page's face must already exist in vseTabFace. The returned widget has
// a QVBoxLayout, and the build methods rely on that when they cast its layout. Page and label
// numbers are separate: page 5 uses label 6 and page 6 uses label 5.
QWidget* frmImport::makePage(int page, int label, const QString& instruction) {
    QWidget* face = vseTabFace[page];
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);

    picWiz1[page] = Named(new QFrame(face), Indexed("picWiz1", page));
    picWiz1[page]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picWiz1[page]->setFixedWidth(Twips(1500));
    auto* frameLayout = new QVBoxLayout(picWiz1[page]);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    picWiz2[page] = Named(new QLabel(picWiz1[page]), Indexed("picWiz2", page));
    picWiz2[page]->setScaledContents(true);
    // The picture is 4 pixels narrower than the frame: one pixel of panel border and one of layout
    // margin on each side. If the margins above change, this width has to follow.
    picWiz2[page]->setPixmap(
        pictures::Pixmap(QStringLiteral("import-wizard"), QSize(Twips(1500) - 4, Twips(3300))));
    frameLayout->addWidget(picWiz2[page]);
    row->addWidget(picWiz1[page]);

    auto* content = new QWidget(face);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 0, 0, 0);
    vseWizLabel[label] = Named(PlainLabel(instruction, content), Indexed("vseWizLabel", label));
    vseWizLabel[label]->setWordWrap(true);
    vseWizLabel[label]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(vseWizLabel[label]);
    // Only the content has a stretch factor, so it takes all the width that the fixed picture
    // frame leaves.
    row->addWidget(content, 1);
    return content;
}

// Creates the stack and its faces first, then fills them. Because the faces are added in order to
// an empty stack, a page's number is also its index in vstImport, and the build methods below may
// run in an order that differs from the page numbers. buildButtons needs the stack made here.
void frmImport::buildPages() {
    vstImport = Named(new QStackedWidget(this), QStringLiteral("vstImport"));
    for (int i = 0; i < kWizardPages; ++i) {
        vseTabFace[i] = Named(new QWidget(vstImport), Indexed("vseTabFace", i));
        // Without tracking, Qt reports mouse moves only while a button is held. The event filter
        // on the next line hands the face's events to the wizard first.
        vseTabFace[i]->setMouseTracking(true);
        vseTabFace[i]->installEventFilter(this);
        vstImport->addWidget(vseTabFace[i]);
    }

    QWidget* welcome =
        makePage(kWelcomePage, kInstructionLabel[kWelcomePage],
                 tr("This Wizard will help you to easily harvest Email  addresses from any one "
                    "of numerous sources, then import them into a Kestrom Mail List.  You may "
                    "add this data to an existing Mail List, or create a new one. To continue, "
                    "click on \"Next.\""));
    // The cast holds because makePage gives its content a QVBoxLayout. The stretch takes the spare
    // height, so the instruction stays at the top.
    static_cast<QVBoxLayout*>(welcome->layout())->addStretch(1);

    buildTypePage();
    buildNewsPages();
    buildTargetPage();
    buildResultsPage();
    buildDataSourcePages();
    buildTextFilePage();
    buildSubscriptionPage();
    buildDirectoryPages();
}

// A caption's place in the array becomes its button's index in optImportType, so Internet News is
// type 0 and Text File is type 4. Reordering the captions would give the types other numbers. The
// buttons share one parent, which makes Qt treat them as one exclusive group.
void frmImport::buildTypePage() {
    QWidget* page = makePage(kTypePage, kInstructionLabel[kTypePage],
                             tr("Choose one of the available Mail List Import types "
                                "from the list below, then click on \"Next\" to "
                                "continue."));
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    // QT_TR_NOOP only marks the texts for the translation tools. The lookup happens in the tr call
    // inside the loop, in the language in force when the page is built. The array needs one
    // caption per type, since a missing one would be a null pointer.
    const char* const captions[kImportTypes] = {
        QT_TR_NOOP("Internet News"), QT_TR_NOOP("External Data Source"),
        QT_TR_NOOP("Directory Server"), QT_TR_NOOP("Subscriptions by Email"),
        QT_TR_NOOP("Text File")};
    for (int i = 0; i < kImportTypes; ++i) {
        optImportType[i] =
            Named(new QRadioButton(tr(captions[i]), page), Indexed("optImportType", i));
        column->addWidget(optImportType[i]);
    }
    column->addStretch(1);
}

// Builds the server page and the group page. StartGroupList reads the first one's controls, and
// the names it obtains fill the second one's list.
void frmImport::buildNewsPages() {
    QWidget* server = makePage(kNewsServerPage, kInstructionLabel[kNewsServerPage],
                               tr("Enter the host name or Internet (IP) address of "
                                  "your News server below, then click on \"Next\" to "
                                  "retrieve a list of available News Groups"));
    auto* column = static_cast<QVBoxLayout*>(server->layout());
    txtImport[0] = Named(new QLineEdit(server), Indexed("txtImport", 0));
    SelectAllOnFocus(*txtImport[0]);
    column->addLayout(Tagged(tr("News server name:"), txtImport[0]));
    // StartGroupList passes this tick on as the request to download, and GroupListEnded clears it
    // once a list has loaded, so the next request downloads again only if the user ticks the box
    // again.
    chkGetList = Named(new QCheckBox(tr("Download list from News Server"), server),
                       QStringLiteral("chkGetList"));
    column->addWidget(chkGetList);
    column->addStretch(1);

    QWidget* groups = makePage(kNewsGroupsPage, kInstructionLabel[kNewsGroupsPage],
                               tr("The list below contains News groups from which "
                                  "Email addresses can be harvested. Select one or "
                                  "more groups, then click on \"Next.\""));
    column = static_cast<QVBoxLayout*>(groups->layout());
    // This is the search field for the list below it: txtImport_Change looks up its text as the
    // start of a group name.
    txtImport[1] = Named(new QLineEdit(groups), Indexed("txtImport", 1));
    column->addWidget(txtImport[1]);
    // The rows come sorted without regard to case, as a sorted list box
    // shows them, and the chosen-group order holds their rows: Qt's own
    // sort compares with regard to case and would move them.
    lstImport[0] = List(Indexed("lstImport", 0), groups, false);
    // Several groups may be chosen at once. lstImport_SelectionChanged turns the selected rows
    // into the order in which they are harvested.
    lstImport[0]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A server's list runs to many thousands of rows.
    lstImport[0]->setUniformItemSizes(true);
    column->addWidget(lstImport[0], 1);
}

// Offers a new list or an existing one. Both radio buttons are children of the page, so they
// exclude each other even though they sit in different layouts. The controls are created in the
// order they appear, which is also the default tab order.
void frmImport::buildTargetPage() {
    QWidget* page = makePage(kTargetPage, kInstructionLabel[kTargetPage],
                             tr("Set the target Mail List, then click on \"Next\" to "
                                "continue"));
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    optTarget[0] = Named(new QRadioButton(tr("New List:"), page), Indexed("optTarget", 0));
    txtTarget = Named(new QLineEdit(page), QStringLiteral("txtTarget"));
    // The limit is the database's own for list names, so a longer name cannot be typed here.
    txtTarget->setMaxLength(database::kMaxListNameLength);
    optTarget[1] =
        Named(new QRadioButton(tr("Choose an existing list:"), page), Indexed("optTarget", 1));
    lstImport[1] = List(Indexed("lstImport", 1), page, true);
    // The box of existing lists starts disabled. Neither radio button is checked in this method,
    // so the starting choice has to be made elsewhere.
    lstImport[1]->setEnabled(false);
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(optTarget[0]);
    newRow->addWidget(txtTarget, 1);
    column->addLayout(newRow);
    column->addWidget(optTarget[1]);
    column->addWidget(lstImport[1], 1);
}

// The label numbers carry the layout: 0 to 3 are captions, 4 to 7 their values, 8 the percent
// sign, and 9 and 10 the status line above the box. Code that updates the results addresses them
// by these numbers.
void frmImport::buildResultsPage() {
    QWidget* page = makePage(kResultsPage, kInstructionLabel[kResultsPage],
                             tr("Operation completed. Click on  \"Done\"  to return "
                                "to the main window."));
    auto* column = static_cast<QVBoxLayout*>(page->layout());

    // Stores each label under its number and returns it, so that it can be placed or aligned in
    // the same statement.
    auto label = [&](int i, const QString& text, QWidget* parent) {
        lblResults[i] = Named(PlainLabel(text, parent), Indexed("lblResults", i));
        return lblResults[i];
    };
    auto* status = new QHBoxLayout;
    // Label 9 is the caption and label 10 the text beside it, which takes the remaining width.
    // Both start hidden. During a news harvest the groupStarted handler writes the current group
    // into label 10 and shows it.
    status->addWidget(label(9, tr("Newsgroup:"), page));
    status->addWidget(label(10, QString(), page), 1);
    lblResults[9]->hide();
    lblResults[10]->hide();
    column->addLayout(status);

    fraImport = Named(new QGroupBox(tr("Import results"), page), QStringLiteral("fraImport"));
    auto* grid = new QGridLayout(fraImport);
    const char* const captions[4] = {
        QT_TR_NOOP("Addresses found:"), QT_TR_NOOP("Duplicate/illegal addresses:"),
        QT_TR_NOOP("Duplicates percentage (%):"), QT_TR_NOOP("Total addresses imported:")};
    for (int i = 0; i < 4; ++i) {
        label(i, tr(captions[i]), fraImport);
        // A value sits four numbers after its caption: the duplicates percentage has caption 2 and
        // value 6. The values start at 0 so that the box reads sensibly before the first counters
        // arrive.
        label(i + 4, QStringLiteral("0"), fraImport)
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    label(8, QStringLiteral(" %"), fraImport);
    lnResults = Named(Rule(fraImport), QStringLiteral("lnResults"));
    // Only the first three pairs are placed here. The total, caption 3 and value 7, goes to row 4,
    // because row 3 holds the rule that spans all three columns.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(lblResults[i], i, 0);
        grid->addWidget(lblResults[i + 4], i, 1);
    }
    // The percent sign stands in column 2 of row 2, directly after value 6. The other rows leave
    // that column empty, so the numbers stay aligned with each other.
    grid->addWidget(lblResults[8], 2, 2);
    grid->addWidget(lnResults, 3, 0, 1, 3);
    grid->addWidget(lblResults[3], 4, 0);
    grid->addWidget(lblResults[7], 4, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(fraImport);
    column->addStretch(1);
}

// Builds the table, field and data source pages. The order here has no bearing on the order in the
// wizard, because makePage puts each one on the face its constant names.
void frmImport::buildDataSourcePages() {
    QWidget* tables = makePage(kTablesPage, kInstructionLabel[kTablesPage],
                               tr("Select a table to import from, then click on "
                                  "\"Next.\""));
    // Sorting is harmless here because ListFields takes the selected table by its text, not by its
    // row.
    lstImport[2] = List(Indexed("lstImport", 2), tables, true);
    static_cast<QVBoxLayout*>(tables->layout())
        ->addLayout(Tagged(tr("Available tables:"), lstImport[2]), 1);

    QWidget* fields =
        makePage(kFieldsPage, kInstructionLabel[kFieldsPage],
                 tr("Select the Email Address field , then click on \"Next.\"  To set import "
                    "filters, click on \"Advanced options.\""));
    auto* column = static_cast<QVBoxLayout*>(fields->layout());
    lstImport[3] = List(Indexed("lstImport", 3), fields, true);
    // A Qt item view receives mouse events on its viewport, so a filter on the list widget itself
    // would miss them.
    lstImport[3]->viewport()->installEventFilter(this);
    column->addLayout(Tagged(tr("Available fields:"), lstImport[3]), 1);
    cmdAdv = Named(new QPushButton(tr("&Advanced"), fields), QStringLiteral("cmdAdv"));
    // The button starts disabled. cmdAdv_Click takes the selected field into the filter dialog.
    cmdAdv->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cmdAdv);
    column->addLayout(row);

    QWidget* sources = makePage(kDataSourcesPage, kInstructionLabel[kDataSourcesPage],
                                tr("Select an external data source,  then click on  "
                                   "\"Next\"  to continue."));
    // This list must stay unsorted: ListTables passes the selected row to the source as the index
    // of the data source, so a sorted list could open the wrong one.
    lstDataSource = List(QStringLiteral("lstDataSource"), sources, false);
    static_cast<QVBoxLayout*>(sources->layout())
        ->addLayout(Tagged(tr("Available data sources:"), lstDataSource), 1);
}

// Builds the file name row and the delimiter choice. StartTextImport reads the path from
// txtImpFile when the run starts.
void frmImport::buildTextFilePage() {
    QWidget* page = makePage(kTextFilePage, kInstructionLabel[kTextFilePage],
                             tr("Enter the name of the Import File and select a "
                                "delimiter (optional), Click on \"Next\" to "
                                "continue."));
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    txtImpFile = Named(new QLineEdit(page), QStringLiteral("txtImpFile"));
    SelectAllOnFocus(*txtImpFile);
    cmdImpFile = Named(new QPushButton(tr("&Browse..."), page), QStringLiteral("cmdImpFile"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtImpFile, 1);
    fileRow->addWidget(cmdImpFile);
    column->addLayout(fileRow);

    Frame1 = Named(new QGroupBox(tr("Delimiter"), page), QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(Frame1);
    grid->setVerticalSpacing(0);
    const char* const captions[8] = {
        QT_TR_NOOP("Tab"),   QT_TR_NOOP("Comma"), QT_TR_NOOP("Colon"),  QT_TR_NOOP("Semicolon"),
        QT_TR_NOOP("Space"), QT_TR_NOOP("None"),  QT_TR_NOOP("Other:"), QT_TR_NOOP("Brackets")};
    // The buttons fill the grid by columns of four. Other, number 6, lands in row 2, column 1,
    // since 6 % 4 is 2 and 6 / 4 is 1. That is why txtDelim is placed in row 2, column 2: it
    // stands right beside it. Moving a caption means moving the field too.
    for (int i = 0; i < 8; ++i) {
        optDelim[i] = Named(new QRadioButton(tr(captions[i]), Frame1), Indexed("optDelim", i));
        grid->addWidget(optDelim[i], i % 4, i / 4);
    }
    txtDelim = Named(new QLineEdit(Frame1), QStringLiteral("txtDelim"));
    // The field starts disabled, as it belongs to the Other choice beside it.
    txtDelim->setEnabled(false);
    txtDelim->setMaximumWidth(Twips(900));
    grid->addWidget(txtDelim, 2, 2);
    column->addWidget(Frame1);
    column->addStretch(1);
}

// This label is kept in a member of its own, so the page sets it up by hand instead of through
// Tagged.
void frmImport::buildSubscriptionPage() {
    QWidget* page = makePage(kSubscriptionPage, kInstructionLabel[kSubscriptionPage],
                             tr("Select the target Subscription List,  then click on  "
                                "\"Next\"  to continue."));
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    lblSubscribe = Named(PlainLabel(tr("Available Subscription Lists:"), page),
                         QStringLiteral("lblSubscribe"));
    cboSubscribe = Named(new QComboBox(page), QStringLiteral("cboSubscribe"));
    // The box starts with the entry that stands for having no subscription lists.
    // StartSubscriptions sends whatever text is current, so the real lists have to replace this
    // entry before a run.
    cboSubscribe->addItem(config::kNoSubscriptionLists);
    lblSubscribe->setBuddy(cboSubscribe);
    column->addWidget(lblSubscribe);
    column->addWidget(cboSubscribe);
    column->addStretch(1);
}

// Builds the four directory pages: server, search base, address attribute and filter. The local
// variable column is pointed at each new page's layout in turn, so controls must be added before
// it moves on.
void frmImport::buildDirectoryPages() {
    // Combo boxes that may be narrower than their longest entry, so that a
    // row of four fits the page.
    const auto narrow = [](QComboBox* box, int letters) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(letters);
        return box;
    };

    QWidget* server =
        makePage(kDirServerPage, kInstructionLabel[kDirServerPage],
                 tr("Enter the host name or Internet (IP) address of your Directory Server "
                    "and how to reach it. Give a bind name and its password only if the "
                    "directory asks for them, then click on \"Next.\""));
    auto* grid = new QGridLayout;
    txtLdapHost = Named(new QLineEdit(server), QStringLiteral("txtLdapHost"));
    SelectAllOnFocus(*txtLdapHost);
    txtLdapPort = Named(new QLineEdit(server), QStringLiteral("txtLdapPort"));
    // Five characters are enough for the highest port number, 65535.
    txtLdapPort->setMaxLength(5);
    cboLdapSecurity = Named(new QComboBox(server), QStringLiteral("cboLdapSecurity"));
    // The entries take indexes 0, 1 and 2 in this order. Code that reads the choice by index
    // depends on it.
    cboLdapSecurity->addItems({tr("None"), tr("STARTTLS"), tr("SSL/TLS")});
    txtLdapUser = Named(new QLineEdit(server), QStringLiteral("txtLdapUser"));
    txtLdapPassword = Named(new QLineEdit(server), QStringLiteral("txtLdapPassword"));
    txtLdapPassword->setEchoMode(QLineEdit::Password);
    // The style sheet property takes a character code, and 42 is the asterisk, which replaces the
    // platform's own password character.
    txtLdapPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    const std::pair<const char*, QWidget*> rows[] = {
        {QT_TR_NOOP("Server name:"), txtLdapHost},  {QT_TR_NOOP("Port:"), txtLdapPort},
        {QT_TR_NOOP("Security:"), cboLdapSecurity}, {QT_TR_NOOP("Bind name:"), txtLdapUser},
        {QT_TR_NOOP("Password:"), txtLdapPassword},
    };
    // The port, row 1, spans one column and the other fields span two. Column 2 takes the spare
    // width, so the port field stays short while the others run to the edge of the page.
    for (int r = 0; r < static_cast<int>(std::size(rows)); ++r) {
        auto* tag = PlainLabel(tr(rows[r].first), server);
        tag->setBuddy(rows[r].second);
        rows[r].second->setAccessibleName(tag->text());
        grid->addWidget(tag, r, 0);
        grid->addWidget(rows[r].second, r, 1, 1, r == 1 ? 1 : 2);
    }
    grid->setColumnStretch(2, 1);
    lblLdapPlain = Named(PlainLabel(tr("Security None sends the bind password "
                                       "unencrypted."),
                                    server),
                         QStringLiteral("lblLdapPlain"));
    // The warning about an unencrypted password starts hidden and appears only when other code
    // shows it.
    lblLdapPlain->hide();
    auto* column = static_cast<QVBoxLayout*>(server->layout());
    column->addLayout(grid);
    column->addWidget(lblLdapPlain);
    column->addStretch(1);

    QWidget* base =
        makePage(kDirBasePage, kInstructionLabel[kDirBasePage],
                 tr("Enter the search base, or click on \"Browse\" to list the directory's "
                    "naming contexts and pick one. Choose the scope of the search, then click "
                    "on \"Next.\""));
    column = static_cast<QVBoxLayout*>(base->layout());
    txtLdapBase = Named(new QLineEdit(base), QStringLiteral("txtLdapBase"));
    cmdLdapBrowse = Named(new QPushButton(tr("&Browse..."), base), QStringLiteral("cmdLdapBrowse"));
    auto* baseRow = new QHBoxLayout;
    baseRow->addLayout(Tagged(tr("Search base:"), txtLdapBase), 1);
    // Tagged puts the label above the field, so the column is taller than the button. Aligning the
    // button to the bottom sets it level with the field, not with the label.
    baseRow->addWidget(cmdLdapBrowse, 0, Qt::AlignBottom);
    column->addLayout(baseRow);
    lstLdapBase = List(QStringLiteral("lstLdapBase"), base, false);
    column->addLayout(Tagged(tr("Naming contexts:"), lstLdapBase), 1);
    // The scope buttons are children of this group box, so they form an exclusive group of their
    // own.
    auto* scope = Named(new QGroupBox(tr("Scope"), base), QStringLiteral("fraLdapScope"));
    auto* scopeRow = new QHBoxLayout(scope);
    const char* const scopes[3] = {QT_TR_NOOP("Base entry"), QT_TR_NOOP("One level"),
                                   QT_TR_NOOP("Subtree")};
    for (int i = 0; i < 3; ++i) {
        optLdapScope[i] = Named(new QRadioButton(tr(scopes[i]), scope), Indexed("optLdapScope", i));
        scopeRow->addWidget(optLdapScope[i]);
    }
    // Subtree is the starting choice, so one scope is set even if the user never touches the box.
    optLdapScope[2]->setChecked(true);
    column->addWidget(scope);

    QWidget* attribute =
        makePage(kDirAttributePage, kInstructionLabel[kDirAttributePage],
                 tr("Select the attribute that holds the Email addresses, then click on "
                    "\"Next.\""));
    column = static_cast<QVBoxLayout*>(attribute->layout());
    txtLdapAttr = Named(new QLineEdit(attribute), QStringLiteral("txtLdapAttr"));
    column->addLayout(Tagged(tr("Address attribute:"), txtLdapAttr));
    // The attributes keep the order in which they are added, as do the naming contexts on the page
    // before.
    lstLdapAttr = List(QStringLiteral("lstLdapAttr"), attribute, false);
    column->addLayout(Tagged(tr("Attributes of the entries:"), lstLdapAttr), 1);

    QWidget* filter =
        makePage(kDirFilterPage, kInstructionLabel[kDirFilterPage],
                 tr("To import only some of the entries, set up to four conditions on their "
                    "attributes, then click on \"Next.\" With no attribute in the first row "
                    "every entry is imported."));
    column = static_cast<QVBoxLayout*>(filter->layout());
    auto* conditions = new QGridLayout;
    conditions->setHorizontalSpacing(3);
    const char* const heads[3] = {QT_TR_NOOP("Attribute"), QT_TR_NOOP("Condition"),
                                  QT_TR_NOOP("Value")};
    // Headings start at grid column 1, because column 0 holds the And/Or boxes and has no heading.
    // Row 0 is theirs, so condition r stands in grid row r + 1.
    for (int c = 0; c < 3; ++c) {
        conditions->addWidget(PlainLabel(tr(heads[c]), filter), 0, c + 1);
    }
    for (int r = 0; r < 4; ++r) {
        // Four conditions need three connectors. Box r - 1 joins condition r to the one above it:
        // for r = 1 it is cboLdapAndOr[0] in grid row 2. The first condition has none.
        if (r > 0) {
            cboLdapAndOr[r - 1] =
                narrow(Named(new QComboBox(filter), Indexed("cboLdapAndOr", r - 1)), 1);
            cboLdapAndOr[r - 1]->addItems({QStringLiteral("And"), QStringLiteral("Or")});
            conditions->addWidget(cboLdapAndOr[r - 1], r + 1, 0);
        }
        cboLdapField[r] = narrow(Named(new QComboBox(filter), Indexed("cboLdapField", r)), 3);
        cboLdapField[r]->setEditable(true);
        // The user may type an attribute that is not listed. NoInsert keeps pressing Enter from
        // adding the typed text to the box's entries.
        cboLdapField[r]->setInsertPolicy(QComboBox::NoInsert);
        cboLdapOps[r] = narrow(Named(new QComboBox(filter), Indexed("cboLdapOps", r)), 3);
        cboLdapOps[r]->addItems(GetOperatorList());
        txtLdapValue[r] = Named(new QLineEdit(filter), Indexed("txtLdapValue", r));
        conditions->addWidget(cboLdapField[r], r + 1, 1);
        conditions->addWidget(cboLdapOps[r], r + 1, 2);
        conditions->addWidget(txtLdapValue[r], r + 1, 3);
    }
    // Spare width is shared 1 : 1 : 2 between attribute, condition and value, while the And/Or
    // column stays at its smallest size.
    for (int c = 1; c <= 3; ++c) conditions->setColumnStretch(c, c == 3 ? 2 : 1);
    column->addLayout(conditions);
    column->addStretch(1);
}

// Creates the wizard's main layout and puts the stack into it, so buildPages must have run first.
// The button numbers are fixed: 0 is Back, 1 is Next and 2 is Cancel.
void frmImport::buildButtons() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(vstImport, 1);
    for (int i = 0; i < 2; ++i) {
        lnWiz[i] = Named(Rule(this), Indexed("lnWiz", i));
        layout->addWidget(lnWiz[i]);
    }
    const char* const captions[3] = {QT_TR_NOOP("< Back"), QT_TR_NOOP("&Next >"),
                                     QT_TR_NOOP("Cancel")};
    auto* row = new QHBoxLayout;
    row->addWidget(MakeHelpButton(*this));
    row->addStretch(1);
    for (int i = 0; i < 3; ++i) {
        cmdWiz[i] = Named(new QPushButton(tr(captions[i]), this), Indexed("cmdWiz", i));
        // In a dialog a push button is auto-default unless told otherwise, and would take over the
        // Enter key when it gets the focus. Turning this off for the three buttons keeps Enter on
        // Next, which is made the default below.
        cmdWiz[i]->setAutoDefault(false);
        if (i == 2) row->addSpacing(Twips(120));
        row->addWidget(cmdWiz[i]);
    }
    // The wizard opens on its first page, where there is nothing to go back to.
    cmdWiz[0]->setEnabled(false);
    cmdWiz[1]->setDefault(true);
    layout->addLayout(row);

    // The timer is only prepared here. connectSources has it started when a news connection begins
    // and stopped when that ends.
    tmrNet = Named(new QTimer(this), QStringLiteral("tmrNet"));
    tmrNet->setInterval(1000);
}

}  // namespace kestrom::import
