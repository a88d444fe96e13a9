// The three pages of the main window and the events of their controls.

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/window_helpers.h"
#include "shell/artwork.h"
#include "shell/drop_target.h"
#include "shell/main_window.h"

namespace kestrom::shell {

namespace {

// Builds an object name in control-array form: lstFilter with index 1 gives lstFilter(1).
QString Indexed(const char* name, int index) {
    return QString::fromLatin1(name) + u'(' + QString::number(index) + u')';
}

// The buddy has to exist when its caption is made, so the builders create each control first. None
// of the texts passed in here has an ampersand, so no caption adds a shortcut key. The label
// belongs to parent and goes with it.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Lays out the mail lists, subject, attachments and body in a left column and the resource tree in
// a right one, sharing the width 3 to 2. vsTabFace[0] must exist beforehand, and a second run
// would create and connect another set of controls.
void frmMain::buildSendPage() {
    QWidget* page = vsTabFace[0];
    auto* layout = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    lstMail = new QListWidget(page);
    lstMail->setObjectName(QStringLiteral("lstMail"));
    lstMail->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMail->setMaximumHeight(Twips(1200));
    left->addWidget(Caption(QStringLiteral("Mail Lists(s):"), lstMail, page));
    left->addWidget(lstMail);

    txtSubject = new QLineEdit(page);
    txtSubject->setObjectName(QStringLiteral("txtSend(0)"));
    txtSubject->setMaxLength(64);
    txtSubject->setProperty("tag", QStringLiteral("Subject:"));
    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(Caption(QStringLiteral("Subject:"), txtSubject, page));
    subjectRow->addWidget(txtSubject, 1);
    left->addLayout(subjectRow);

    cmdAttach = new QPushButton(QStringLiteral("&Attachments"), page);
    cmdAttach->setObjectName(QStringLiteral("cmdAttach"));
    cmdAttach->setEnabled(windows_.attachments);
    txtAttachments = new QLineEdit(page);
    txtAttachments->setObjectName(QStringLiteral("txtSend(2)"));
    txtAttachments->setReadOnly(true);
    // Read-only blocks typing but not setText(), so code can still fill the box. Without a focus
    // policy the Tab key and clicks pass it by, and the window colour as its base shows that it is
    // not for typing.
    txtAttachments->setFocusPolicy(Qt::NoFocus);
    QPalette grey = txtAttachments->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    txtAttachments->setPalette(grey);
    auto* attachRow = new QHBoxLayout;
    attachRow->addWidget(cmdAttach);
    attachRow->addWidget(txtAttachments, 1);
    left->addLayout(attachRow);

    txtBody = new QPlainTextEdit(page);
    txtBody->setObjectName(QStringLiteral("txtSend(1)"));
    // A bar that is always there keeps the text width constant, so lines do not wrap anew when the
    // body outgrows its box.
    txtBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    left->addWidget(txtBody, 1);
    // The order is the index in the object names, txtSend(0) to txtSend(2), and the number given
    // to txtSend_Change and txtSend_DragDrop. It differs from the order on the page, where the
    // attachments stand above the body. All three boxes must exist by now, because the array
    // copies their pointers.
    txtSend = {txtSubject, txtBody, txtAttachments};
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    tvResList = new QTreeWidget(page);
    tvResList->setObjectName(QStringLiteral("tvResList"));
    tvResList->setHeaderHidden(true);
    tvResList->setRootIsDecorated(true);
    tvResList->setIconSize(QSize(16, 16));
    tvResList->setSortingEnabled(false);
    right->addWidget(Caption(QStringLiteral("Resources"), tvResList, page));
    right->addWidget(tvResList, 1);
    layout->addLayout(right, 2);

    tmrNet = new QTimer(page);
    tmrNet->setObjectName(QStringLiteral("tmrNet"));
    tmrNet->setInterval(1000);

    connect(txtSubject, &QLineEdit::textChanged, this, [this] { txtSend_Change(0); });
    connect(txtBody, &QPlainTextEdit::textChanged, this, [this] { txtSend_Change(1); });
    connect(txtAttachments, &QLineEdit::textChanged, this, [this] { txtSend_Change(2); });

    // A double click is preceded by the itemClicked of its first click, so tvResList_NodeClick has
    // run for the node before tvResList_DblClick does.
    connect(tvResList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { tvResList_NodeClick(item); });
    connect(tvResList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { tvResList_DblClick(item); });
    // These two handlers keep the icon in step with the node: TreeIcon(2) while it is open,
    // TreeIcon(1) while it is closed.
    connect(tvResList, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem* item) { item->setIcon(0, TreeIcon(2)); });
    connect(tvResList, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* item) { item->setIcon(0, TreeIcon(1)); });
    connect(lstMail, &QListWidget::itemDoubleClicked, this, [this] { lstMail_DblClick(); });

    // The window filters the events of all its controls (key releases,
    // focus, presses on the tree); drops go to the recipients box and the
    // message boxes.
    DropTarget::install(
        lstMail, DropTarget::MailLists, [this](QTreeWidgetItem* node) { lstMail_DragDrop(node); },
        tvResList);
    // Each lambda takes i by value because it runs long after the loop has ended. The attachments
    // box, index 2, gets MessagesNoDropLook but the same drop handler as the other two.
    for (int i = 0; i < 3; ++i) {
        DropTarget::install(
            txtSend[i], i == 2 ? DropTarget::MessagesNoDropLook : DropTarget::Messages,
            [this, i](QTreeWidgetItem* node) { txtSend_DragDrop(i, node); }, tvResList);
    }
}

void frmMain::buildFiltersPage() {
    QWidget* page = vsTabFace[1];
    auto* layout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(page);
    frame->setObjectName(QStringLiteral("vseFltFrame(0)"));
    layout->addWidget(frame);
    auto* grid = new QGridLayout(frame);

    vseFltLbl[0] = new QLabel(
        QStringLiteral("Use this form to filter the contents of one or more Mail Lists into "
                       "another Mail List."),
        frame);
    vseFltLbl[0]->setObjectName(QStringLiteral("vseFltLbl(0)"));
    vseFltLbl[0]->setWordWrap(true);
    grid->addWidget(vseFltLbl[0], 0, 0, 1, 2);

    for (int i = 0; i < 2; ++i) {
        lstFilter[i] = new QListWidget(frame);
        lstFilter[i]->setObjectName(Indexed("lstFilter", i));
        lstFilter[i]->setSortingEnabled(true);
    }
    lstFilter[0]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFilter[0]->setProperty("tag", QStringLiteral("Mail lists"));
    // The second list is disabled, so it shows names but takes no clicks or keys. setColor()
    // without a colour group sets the disabled group too, which is the one this list is drawn
    // with.
    lstFilter[1]->setEnabled(false);
    QPalette face = lstFilter[1]->palette();
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    lstFilter[1]->setPalette(face);
    grid->addWidget(Caption(QStringLiteral("Mail lists"), lstFilter[0], frame), 1, 0);
    grid->addWidget(lstFilter[0], 2, 0);
    grid->addWidget(Caption(QStringLiteral("Current lists"), lstFilter[1], frame), 1, 1);
    grid->addWidget(lstFilter[1], 2, 1);
}

// Builds two columns of equal width: the address box, the lists and their buttons on the left,
// instructions and database buttons on the right. The ampersand letters on this page are all
// different (U, L, A, M, N, R, D, C, E, I, P); a letter used twice would make its Alt key
// ambiguous.
void frmMain::buildListManagerPage() {
    QWidget* page = vsTabFace[2];
    auto* layout = new QHBoxLayout(page);

    vseAdminFrame[0] = new QGroupBox(page);
    vseAdminFrame[0]->setObjectName(QStringLiteral("vseAdminFrame(0)"));
    auto* left = new QVBoxLayout(vseAdminFrame[0]);

    vseAdminFrame[1] = new QGroupBox(QStringLiteral(" Address Tool "), vseAdminFrame[0]);
    vseAdminFrame[1]->setObjectName(QStringLiteral("vseAdminFrame(1)"));
    auto* addressTool = new QGridLayout(vseAdminFrame[1]);
    txtAdTool = new QLineEdit(vseAdminFrame[1]);
    txtAdTool->setObjectName(QStringLiteral("txtAdTool"));
    SelectAllOnFocus(*txtAdTool);
    addressTool->addWidget(txtAdTool, 0, 0, 1, 2);
    // Radio buttons with the same parent exclude each other, so both belong to vseAdminFrame[1];
    // with different parents they could both be checked.
    optAdTool[0] = new QRadioButton(QStringLiteral("&Update all Mail Lists"), vseAdminFrame[1]);
    optAdTool[1] = new QRadioButton(QStringLiteral("Update selected &List"), vseAdminFrame[1]);
    cmdAdTool[0] = new QPushButton(QStringLiteral("&Add"), vseAdminFrame[1]);
    cmdAdTool[1] = new QPushButton(QStringLiteral("Re&move"), vseAdminFrame[1]);
    for (int i = 0; i < 2; ++i) {
        optAdTool[i]->setObjectName(Indexed("optAdTool", i));
        cmdAdTool[i]->setObjectName(Indexed("cmdAdTool", i));
        addressTool->addWidget(optAdTool[i], 1 + i, 0);
        addressTool->addWidget(cmdAdTool[i], 1 + i, 1);
        connect(cmdAdTool[i], &QPushButton::clicked, this, [this, i] { cmdAdTool_Click(i); });
    }
    // Checking one here means that exactly one is chosen from the start; a click on the checked
    // button does not clear it.
    optAdTool[0]->setChecked(true);
    left->addWidget(vseAdminFrame[1]);

    lstAdmin = new QListWidget(vseAdminFrame[0]);
    lstAdmin->setObjectName(QStringLiteral("lstAdmin"));
    lstAdmin->setSortingEnabled(true);
    lstAdmin->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(lstAdmin, 1);
    connect(lstAdmin, &QListWidget::itemClicked, this, [this] { lstAdmin_Click(); });
    // Index 1 is Rename in listCaptions below, so a double click does what that button does;
    // reordering the captions would change this too.
    connect(lstAdmin, &QListWidget::itemDoubleClicked, this, [this] { cmdList_Click(1); });

    auto* buttons = new QHBoxLayout;
    const char* const listCaptions[] = {"&New", "&Rename", "&Delete"};
    for (int i = 0; i < 3; ++i) {
        cmdList[i] = new QPushButton(QString::fromLatin1(listCaptions[i]), vseAdminFrame[0]);
        cmdList[i]->setObjectName(Indexed("cmdList", i));
        buttons->addWidget(cmdList[i]);
        connect(cmdList[i], &QPushButton::clicked, this, [this, i] { cmdList_Click(i); });
    }
    cmdList[0]->setEnabled(windows_.newMailList);
    left->addLayout(buttons);
    layout->addWidget(vseAdminFrame[0], 1);

    vseAdminFrame[2] = new QGroupBox(page);
    vseAdminFrame[2]->setObjectName(QStringLiteral("vseAdminFrame(2)"));
    auto* right = new QVBoxLayout(vseAdminFrame[2]);
    vseInstructFrame[0] = new QGroupBox(QStringLiteral(" Instructions "), vseAdminFrame[2]);
    vseInstructFrame[0]->setObjectName(QStringLiteral("vseInstruct(0)"));
    auto* instructions = new QVBoxLayout(vseInstructFrame[0]);
    vseInstruct[1] = new QLabel(vseInstructFrame[0]);
    vseInstruct[1]->setObjectName(QStringLiteral("vseInstruct(1)"));
    vseInstruct[1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    instructions->addWidget(vseInstruct[1]);
    right->addWidget(vseInstructFrame[0], 1);

    vseDbTool = new QGroupBox(QStringLiteral(" Database Tool "), vseAdminFrame[2]);
    vseDbTool->setObjectName(QStringLiteral("vseDbTool"));
    auto* tool = new QVBoxLayout(vseDbTool);
    const char* const captions[] = {"&Compact list database", "R&epair list database",
                                    "&Import remove requests", "&Process remove requests"};
    // Runs parallel to captions: entry i is the state of button i, and i is also what
    // cmdData_Click receives, so both arrays and the handler must keep one order. The first two
    // buttons are enabled whatever windows_ says.
    const bool available[] = {true, true, windows_.importRemoves, windows_.processRemoves};
    for (int i = 0; i < 4; ++i) {
        cmdData[i] = new QPushButton(QString::fromLatin1(captions[i]), vseDbTool);
        cmdData[i]->setObjectName(Indexed("cmdData", i));
        cmdData[i]->setEnabled(available[i]);
        tool->addWidget(cmdData[i]);
        connect(cmdData[i], &QPushButton::clicked, this, [this, i] { cmdData_Click(i); });
    }
    right->addWidget(vseDbTool);
    layout->addWidget(vseAdminFrame[2], 1);
}

// Writes through vseInstruct[1], so buildListManagerPage() must have run. The label does not wrap
// words, so the line breaks in the text alone decide how wide it gets.
void frmMain::SetAdminInstructions() {
    const QString nl = QStringLiteral("\n");
    const QString q = QStringLiteral("\"");
    vseInstruct[1]->setText(
        QStringLiteral("Add or remove a named Email") + nl + QStringLiteral("Address with the ") +
        q + QStringLiteral("Address Tool.") + q + nl + nl +
        QStringLiteral("Rename or Delete a Mail List") + nl +
        QStringLiteral("with the buttons at the lower") + nl + QStringLiteral("left of this Tab.") +
        nl + nl + QStringLiteral("Use the ") + q + QStringLiteral("Database Tool") + q +
        QStringLiteral(" to") + nl + QStringLiteral("manage the Mail Lists database."));
}

}  // namespace kestrom::shell
