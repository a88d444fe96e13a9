/*
 * Lays out the page in two columns, message on the left and resource tree on the right, and passes
 * changes on as signals. The three message boxes go by one index throughout: 0 subject, 1 body, 2
 * attachments. Object names, the txtSend array and textChanged share that numbering, so a change
 * to one needs the others changed too. Outside code works the controls through the references from
 * controls(), while the attachment names go in and out as text.
 */
#include "shell/send_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/window_helpers.h"
#include "shell/control_helpers.h"

namespace kestrom::shell {

// With attachments false the Attachments button is shown but disabled; the rest of the page is the
// same.
SendPage::SendPage(bool attachments, QWidget* parent) : QWidget(parent) {
    setObjectName(Indexed(u"vsTabFace", 0));
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    lstMail = new QListWidget(this);
    lstMail->setObjectName(QStringLiteral("lstMail"));
    lstMail->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The cap keeps the recipients box short, so that spare height goes to the body, which is
    // added with a stretch of 1.
    lstMail->setMaximumHeight(Twips(1200));
    left->addWidget(Caption(tr("Mail Lists(s):"), lstMail, this));
    left->addWidget(lstMail);

    txtSubject = new QLineEdit(this);
    txtSubject->setObjectName(Indexed(u"txtSend", 0));
    txtSubject->setMaxLength(64);
    txtSubject->setProperty("tag", QStringLiteral("Subject:"));
    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(Caption(tr("Subject:"), txtSubject, this));
    subjectRow->addWidget(txtSubject, 1);
    left->addLayout(subjectRow);

    cmdAttach = new QPushButton(tr("&Attachments"), this);
    cmdAttach->setObjectName(QStringLiteral("cmdAttach"));
    cmdAttach->setEnabled(attachments);
    txtAttachments = new QLineEdit(this);
    // Made second but numbered 2: the boxes are built in their order on the page, not in index
    // order.
    txtAttachments->setObjectName(Indexed(u"txtSend", 2));
    txtAttachments->setReadOnly(true);
    // Read-only still lets a box take the focus by click or Tab, so the focus is refused as well.
    // The text changes through setAttachmentList.
    txtAttachments->setFocusPolicy(Qt::NoFocus);
    QPalette grey = txtAttachments->palette();
    // The box takes the window's background colour, to show that it can't be typed in.
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    txtAttachments->setPalette(grey);
    auto* attachRow = new QHBoxLayout;
    attachRow->addWidget(cmdAttach);
    attachRow->addWidget(txtAttachments, 1);
    left->addLayout(attachRow);

    txtBody = new QPlainTextEdit(this);
    txtBody->setObjectName(Indexed(u"txtSend", 1));
    txtBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on, as in every other box; Ctrl+Tab types a tab.
    txtBody->setTabChangesFocus(true);
    // The page watches the body's events so that eventFilter sees Ctrl+Tab before the box does.
    txtBody->installEventFilter(this);
    left->addWidget(txtBody, 1);
    // Filled once all three boxes exist. The position in the array is the index sent by
    // textChanged.
    txtSend = {txtSubject, txtBody, txtAttachments};
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    tvResList = new QTreeWidget(this);
    tvResList->setObjectName(QStringLiteral("tvResList"));
    tvResList->setHeaderHidden(true);
    tvResList->setRootIsDecorated(true);
    tvResList->setIconSize(QSize(16, 16));
    tvResList->setSortingEnabled(false);
    ShowWholeNames(*tvResList);
    right->addWidget(Caption(tr("Resources"), tvResList, this));
    right->addWidget(tvResList, 1);
    layout->addLayout(right, 2);

    tmrNet = new QTimer(this);
    tmrNet->setObjectName(QStringLiteral("tmrNet"));
    tmrNet->setInterval(1000);

    // These signals also fire when code sets the text, not just on typing, so loading a message or
    // calling setAttachmentList with a different text reports a change too.
    connect(txtSubject, &QLineEdit::textChanged, this, [this] { Q_EMIT textChanged(0); });
    connect(txtBody, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT textChanged(1); });
    connect(txtAttachments, &QLineEdit::textChanged, this, [this] { Q_EMIT textChanged(2); });
    connect(cmdAttach, &QPushButton::clicked, this, &SendPage::attachClicked);
}

// The references point at widgets owned by the page, so they must not be used after it is
// destroyed.
SendPage::Controls SendPage::controls() {
    return {*tvResList, *lstMail, *txtSubject, *txtBody, txtSend};
}

QString SendPage::attachmentList() const { return txtAttachments->text(); }

void SendPage::setAttachmentList(const QString& list) { txtAttachments->setText(list); }

bool SendPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtBody && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be Ctrl alone. A plain Tab falls through to the box, which moves the
        // focus on.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            txtBody->insertPlainText(QStringLiteral("\t"));
            // Returning true ends the key press here; otherwise the box would handle the same key
            // after the tab was inserted.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrom::shell
