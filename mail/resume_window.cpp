/*
 * Lets the user pick an unfinished broadcast to resume or drop. The constructor only builds the
 * controls; Form_Load must then fill them, and its false means there is nothing to show. Rows and
 * entries_ share one order, which is how the selected row leads to its journal entry and to the
 * counts and buttons that fit it. Resume sends nothing here: it records the choice and accepts the
 * dialog. Drop deletes the broadcast from the journal and reloads the list.
 */
#include "mail/resume_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "database/list_database.h"
#include "mail/mail_errors.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::mail {

namespace {

// The window's texts, in one place.
const char* const kTitle = QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "Resume Broadcast");
const char* const kIntro = QT_TRANSLATE_NOOP(
    "kestrom::mail::frmResume",
    "These broadcasts did not end. Resume sends the same message to the recipients the "
    "server has not accepted yet; Drop forgets the broadcast.");
// In the order in which Form_Load fills the cells of a row.
const char* const kColumns[] = {QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "Started"),
                                QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "Message"),
                                QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "Subject"),
                                QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "Mail Lists")};
// The places %1 to %5 are filled by position in showSelected, so a new count has to be added in
// both.
const char* const kCounts = QT_TRANSLATE_NOOP(
    "kestrom::mail::frmResume",
    "Accepted: %1\nRefused for good: %2\nRefused for now (tried again): %3\nLeft to send: "
    "%4\nIn doubt: %5");
const char* const kDamaged =
    QT_TRANSLATE_NOOP("kestrom::mail::frmResume",
                      "This broadcast cannot be resumed: its journal fails its checks "
                      "(%1). It can only be dropped.");
const char* const kInDoubt = QT_TRANSLATE_NOOP(
    "kestrom::mail::frmResume",
    "Send again to the %1 in doubt (the server may have taken them just before the stop)");
// A button's position here is the Index that cmdResume_Click switches on, and showSelected enables
// 0 and 1 by number, so a new order means changing those too.
const char* const kButtons[] = {QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "&Resume"),
                                QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "&Drop"),
                                QT_TRANSLATE_NOOP("kestrom::mail::frmResume", "Cancel")};
const char* const kDropQuestion = QT_TRANSLATE_NOOP(
    "kestrom::mail::frmResume",
    "Drop the broadcast \"%1\"? It can no longer be resumed; the recipients the server "
    "accepted stay marked as sent.");

// The context has to equal the one in the QT_TRANSLATE_NOOP marks above; otherwise no translation
// is found and the English text is shown.
QString Text(const char* text) {
    return QCoreApplication::translate("kestrom::mail::frmResume", text);
}

// Groups digits as the user's locale does: 12500 becomes 12,500 in US English.
QString Number(int n) { return QLocale().toString(n); }

}  // namespace

frmResume::frmResume(QWidget* owner, database::Databases& dbs, Ui& ui)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      dbs_(dbs),
      ui_(ui) {
    setObjectName(QStringLiteral("frmResume"));
    setWindowTitle(Text(kTitle));
    setModal(true);
    lblResume = new QLabel(Text(kIntro), this);
    lblResume->setObjectName(QStringLiteral("lblResume"));
    lblResume->setWordWrap(true);
    lvBroadcasts = new QTreeWidget(this);
    lvBroadcasts->setObjectName(QStringLiteral("lvBroadcasts"));
    lvBroadcasts->setRootIsDecorated(false);
    lvBroadcasts->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList columns;
    for (const char* c : kColumns) columns << Text(c);
    lvBroadcasts->setHeaderLabels(columns);
    connect(lvBroadcasts, &QTreeWidget::itemSelectionChanged, this, &frmResume::showSelected);
    lblCounts = new QLabel(this);
    lblCounts->setObjectName(QStringLiteral("lblCounts"));
    lblCounts->setWordWrap(true);
    chkInDoubt = new QCheckBox(this);
    chkInDoubt->setObjectName(QStringLiteral("chkInDoubt"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < static_cast<int>(cmdResume.size()); ++i) {
        cmdResume[i] = new QPushButton(Text(kButtons[i]), this);
        cmdResume[i]->setObjectName(Indexed("cmdResume", i));
        // The index is captured by value, so each button keeps its own after the loop has moved
        // on.
        connect(cmdResume[i], &QPushButton::clicked, this, [this, i] { cmdResume_Click(i); });
        buttons->addWidget(cmdResume[i]);
    }
    cmdResume[0]->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblResume);
    layout->addWidget(lvBroadcasts, 1);
    layout->addWidget(lblCounts);
    layout->addWidget(chkInDoubt);
    layout->addLayout(buttons);
    resize(QSize(Twips(7200), Twips(4800)).expandedTo(minimumSizeHint()));
    CentreOver(*this, owner);
}

// Returns false both after a reported read failure and when no broadcast is left. It can run
// repeatedly: drop calls it again to refresh the window.
bool frmResume::Form_Load() {
    try {
        entries_ = UnfinishedBroadcasts(dbs_);
    } catch (const KestromError& e) {
        ReportError(ui_, e, QStringLiteral("frmResume.Form_Load()"));
        return false;
    }
    lvBroadcasts->clear();
    for (const JournalEntry& e : entries_) {
        // A start time that is not valid leaves the cell empty.
        const QString started =
            e.started.isValid() ? QLocale().toString(e.started, QLocale::ShortFormat) : QString();
        // Giving the tree as parent appends the item and hands over its ownership. Row i must stay
        // entries_[i], so sorting the tree would break selected().
        new QTreeWidgetItem(
            lvBroadcasts, {started, e.messageName, e.subject, e.lists.join(QStringLiteral(", "))});
    }
    if (entries_.empty()) return false;
    lvBroadcasts->header()->resizeSections(QHeaderView::ResizeToContents);
    lvBroadcasts->setCurrentItem(lvBroadcasts->topLevelItem(0));
    // Called directly as well, so the details are right even if setting the current item raised no
    // selection signal.
    showSelected();
    return true;
}

// Null when no row is current, as the index is then -1. The pointer leads into entries_ and is
// good only until Form_Load fills it again.
const JournalEntry* frmResume::selected() const {
    const int row = lvBroadcasts->indexOfTopLevelItem(lvBroadcasts->currentItem());
    if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<size_t>(row)];
}

// Sets the details for three cases: no selection clears the counts and disables Resume and Drop, a
// damaged journal shows its problem and allows only Drop, and a sound one shows its counts and
// allows both.
void frmResume::showSelected() {
    const JournalEntry* e = selected();
    const bool damaged = e != nullptr && e->problem != 0;
    if (e == nullptr) {
        lblCounts->clear();
    } else if (damaged) {
        lblCounts->setText(Text(kDamaged).arg(e->problemText));
    } else {
        const JournalCounts& c = e->counts;
        // One arg call with all five strings replaces the places in a single pass, so inserted
        // text is not searched for places again.
        lblCounts->setText(Text(kCounts).arg(Number(c.accepted), Number(c.refusedForGood),
                                             Number(c.refusedForNow), Number(c.waiting),
                                             Number(c.inDoubt)));
    }
    // Zero without a selection or for a damaged journal, which also hides the check box below.
    const int inDoubt = e != nullptr && !damaged ? e->counts.inDoubt : 0;
    chkInDoubt->setText(Text(kInDoubt).arg(Number(inDoubt)));
    // Cleared at each change of selection, so a tick made for one broadcast does not carry over to
    // another.
    chkInDoubt->setChecked(false);
    chkInDoubt->setVisible(inDoubt > 0);
    cmdResume[0]->setEnabled(e != nullptr && !damaged);
    cmdResume[1]->setEnabled(e != nullptr);
}

void frmResume::cmdResume_Click(int Index) {
    switch (Index) {
        case 0:
            resume();
            break;
        case 1:
            drop();
            break;
        // Cancel, button 2, ends up here.
        default:
            reject();
            break;
    }
}

void frmResume::resume() {
    const JournalEntry* e = selected();
    // Repeats the condition that enables the button, so a damaged broadcast is not chosen however
    // this is reached.
    if (e == nullptr || e->problem != 0) return;
    chosen_ = e->id;
    // A tick counts only while the box is shown, that is, when the broadcast has recipients in
    // doubt. Both values are set before accept closes the window, ready for whoever opened it.
    inDoubtToo_ = chkInDoubt->isVisible() && chkInDoubt->isChecked();
    accept();
}

void frmResume::drop() {
    const JournalEntry* e = selected();
    if (e == nullptr) return;
    // A broadcast whose message has no name is called by its subject in the question.
    const QString name = e->messageName.isEmpty() ? e->subject : e->messageName;
    // Any answer but Yes leaves the broadcast in the journal.
    if (ui_.messageBox(Text(kDropQuestion).arg(name), Text(kTitle), Icon::Question, Buttons::YesNo,
                       Answer::No) != Answer::Yes) {
        return;
    }
    const int status = DropBroadcast(dbs_, e->id);
    // Gone already is what was wanted.
    if (status != 0 && status != kNotInJournal) {
        ReportError(ui_, status, ErrorDescription(status), QStringLiteral("DropBroadcast()"));
    }
    // Reloads after a failed drop too, so the list shows what the journal now holds. Dropping one
    // of three leaves two with the first selected; dropping the last one closes the window as if
    // cancelled.
    if (!Form_Load()) reject();
}

}  // namespace kestrom::mail
