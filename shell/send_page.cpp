#include "shell/send_page.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pictures/pictures.h"
#include "platform/window_helpers.h"
#include "shell/control_helpers.h"
#include "shell/drop_target.h"
#include "shell/tree_nodes.h"

namespace kestrom::shell {

SendPage::SendPage(bool attachments, QWidget* parent) : QWidget(parent) {
    setObjectName(Indexed(u"vsTabFace", 0));
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    lstMail = new QListWidget(this);
    lstMail->setObjectName(QStringLiteral("lstMail"));
    lstMail->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMail->setMaximumHeight(Twips(1200));
    left->addWidget(Caption(QStringLiteral("Mail Lists(s):"), lstMail, this));
    left->addWidget(lstMail);

    txtSubject = new QLineEdit(this);
    txtSubject->setObjectName(Indexed(u"txtSend", 0));
    txtSubject->setMaxLength(64);
    txtSubject->setProperty("tag", QStringLiteral("Subject:"));
    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(Caption(QStringLiteral("Subject:"), txtSubject, this));
    subjectRow->addWidget(txtSubject, 1);
    left->addLayout(subjectRow);

    cmdAttach = new QPushButton(QStringLiteral("&Attachments"), this);
    cmdAttach->setObjectName(QStringLiteral("cmdAttach"));
    cmdAttach->setEnabled(attachments);
    txtAttachments = new QLineEdit(this);
    txtAttachments->setObjectName(Indexed(u"txtSend", 2));
    txtAttachments->setReadOnly(true);
    txtAttachments->setFocusPolicy(Qt::NoFocus);
    QPalette grey = txtAttachments->palette();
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
    txtBody->installEventFilter(this);
    left->addWidget(txtBody, 1);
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
    right->addWidget(Caption(QStringLiteral("Resources"), tvResList, this));
    right->addWidget(tvResList, 1);
    layout->addLayout(right, 2);

    tmrNet = new QTimer(this);
    tmrNet->setObjectName(QStringLiteral("tmrNet"));
    tmrNet->setInterval(1000);

    connect(txtSubject, &QLineEdit::textChanged, this, [this] { Q_EMIT textChanged(0); });
    connect(txtBody, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT textChanged(1); });
    connect(txtAttachments, &QLineEdit::textChanged, this, [this] { Q_EMIT textChanged(2); });
    connect(tvResList, &QTreeWidget::itemClicked, this, &SendPage::nodeClicked);
    connect(tvResList, &QTreeWidget::itemDoubleClicked, this, &SendPage::nodeDoubleClicked);
    connect(tvResList, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem* item) { item->setIcon(0, TreeIcon(2)); });
    connect(tvResList, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* item) { item->setIcon(0, TreeIcon(1)); });
    connect(lstMail, &QListWidget::itemDoubleClicked, this, &SendPage::recipientsDoubleClicked);

    tvResList->installEventFilter(this);
    tvResList->viewport()->installEventFilter(this);
    lstMail->installEventFilter(this);
    DropTarget::install(
        lstMail, DropTarget::MailLists,
        [this](QTreeWidgetItem* node) { Q_EMIT droppedOnRecipients(node); }, tvResList);
    for (int i = 0; i < 3; ++i) {
        DropTarget::install(
            txtSend[i], i == 2 ? DropTarget::MessagesNoDropLook : DropTarget::Messages,
            [this, i](QTreeWidgetItem* node) { Q_EMIT droppedOnText(i, node); }, tvResList);
    }
}

bool SendPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == tvResList->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            pressPosition_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            DragNode = tvResList->itemAt(pressPosition_);
            if (DragNode == nullptr) DragNode = tvResList->currentItem();
        } else if (type == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton) && DragNode != nullptr &&
                DragNode->parent() != nullptr &&
                (mouse->position().toPoint() - pressPosition_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                startTreeDrag();
                return true;
            }
        }
    } else if (watched == tvResList) {
        if (type == QEvent::KeyRelease) {
            Q_EMIT treeKeyReleased(static_cast<QKeyEvent*>(event)->key());
        } else if (type == QEvent::FocusOut &&
                   TakesSelectionAway(*static_cast<QFocusEvent*>(event))) {
            Q_EMIT treeFocusLeft();
        }
    } else if (watched == lstMail && type == QEvent::KeyRelease) {
        Q_EMIT recipientsKeyReleased(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == txtBody && type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            txtBody->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SendPage::startTreeDrag() {
    const bool message = IsChildOf(DragNode, kMessageRoot);
    if (!message && !IsChildOf(DragNode, kListRoot)) return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kNodeMimeType), NodeKey(DragNode).toUtf8());
    auto* drag = new QDrag(tvResList);
    drag->setMimeData(mime);
    const QSize size(32, 32);
    const QPixmap picture = pictures::Pixmap(
        message ? QStringLiteral("drag-message") : QStringLiteral("drag-mail-list"), size);
    const QPixmap noDrop = pictures::Pixmap(QStringLiteral("no-drop"), size);
    drag->setDragCursor(picture, Qt::CopyAction);
    drag->setDragCursor(noDrop, Qt::LinkAction);
    drag->setDragCursor(noDrop, Qt::IgnoreAction);
    drag->exec(Qt::CopyAction | Qt::LinkAction);
}

}  // namespace kestrom::shell
