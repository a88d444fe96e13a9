#include "platform/qt_ui.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QtMath>
#include <algorithm>
#include <functional>
#include <vector>

namespace kestrom {

namespace {

QMessageBox::Icon ToQt(Icon icon) {
    switch (icon) {
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQt(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Abort:
            return QMessageBox::Abort;
        case Answer::Retry:
            return QMessageBox::Retry;
        case Answer::Ignore:
            return QMessageBox::Ignore;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

std::vector<Answer> Choices(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return {Answer::Ok};
        case Buttons::OkCancel:
            return {Answer::Ok, Answer::Cancel};
        case Buttons::AbortRetryIgnore:
            return {Answer::Abort, Answer::Retry, Answer::Ignore};
        case Buttons::YesNoCancel:
            return {Answer::Yes, Answer::No, Answer::Cancel};
        case Buttons::YesNo:
            return {Answer::Yes, Answer::No};
        case Buttons::RetryCancel:
            return {Answer::Retry, Answer::Cancel};
    }
    return {Answer::Ok};
}

// Qt wraps a box's text at a width of its own choosing, which can leave a
// last word alone on a line: the label is made as wide as the text's widest
// line, as far as that fits well on the screen. The width is found with the
// label's own layout: a width rounded from the font's measure can be a
// fraction of a pixel short and still wrap.
void KeepLinesWhole(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) return;
    box.ensurePolished();
    label->ensurePolished();
    const QScreen* screen =
        box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
    const int room =
        std::min(800, screen != nullptr ? screen->availableGeometry().width() * 3 / 4 : 800);
    const QFontMetricsF metrics(label->font());
    qreal widest = 0;
    for (const QString& line : text.split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // A longer line wraps at the room, not at Qt's narrower choice.
    int width = std::min(qCeil(widest), room);
    const bool wraps = label->wordWrap();
    label->setWordWrap(true);
    const int unwrapped = label->heightForWidth(QWIDGETSIZE_MAX);
    while (width < room && label->heightForWidth(width) > unwrapped) ++width;
    label->setWordWrap(wraps);
    label->setMinimumWidth(width);
}

}  // namespace

// Runs its action when the widget it watches is hidden.
class QtHelpViewer::HideWatcher : public QObject {
public:
    HideWatcher(QObject* parent, std::function<void()> onHide)
        : QObject(parent), onHide_(std::move(onHide)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            deleteLater();
            onHide_();
        }
        return false;
    }

private:
    std::function<void()> onHide_;
};

Answer QtUi::messageBox(const QString& text, const QString& title, Icon icon, Buttons buttons,
                        Answer defaultButton) {
    QMessageBox box(ToQt(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    const std::vector<Answer> choices = Choices(buttons);
    for (Answer choice : choices) box.addButton(ToQt(choice));
    const bool listed = std::find(choices.begin(), choices.end(), defaultButton) != choices.end();
    box.setDefaultButton(ToQt(listed ? defaultButton : choices.front()));
    KeepLinesWhole(box, text);
    const int pressed = box.exec();
    for (Answer choice : choices) {
        if (pressed == ToQt(choice)) return choice;
    }
    // Closed without a button: the escape choice of the set.
    return choices.size() == 1 ? choices.front()
           : std::find(choices.begin(), choices.end(), Answer::Cancel) != choices.end()
               ? Answer::Cancel
               : choices.back();
}

void QtUi::beep() { QApplication::beep(); }

void QtUi::setPointer(QWidget* window, Pointer pointer) {
    if (window != nullptr) {
        if (pointer == Pointer::Hourglass) {
            window->setCursor(Qt::WaitCursor);
        } else {
            window->unsetCursor();
        }
        return;
    }
    if (pointer == Pointer::Hourglass) {
        if (QApplication::overrideCursor() == nullptr) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    } else {
        while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    }
}

int QtUi::showModal(QDialog& dialog) { return dialog.exec(); }

QString QtUi::openFileName(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtUi::saveFileName(QWidget* parent, const QString& title, const QString& folder,
                           const QString& filter) {
    // A name typed without an extension takes the first filter's; the files
    // chosen here are appended to, so choosing an existing one asks nothing.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    static const QRegularExpression firstPattern(QStringLiteral(R"(\(\*\.([A-Za-z0-9]+)[ ;)])"));
    const QRegularExpressionMatch m = firstPattern.match(filter);
    if (m.hasMatch()) dialog.setDefaultSuffix(m.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QtHelpViewer::QtHelpViewer(QString helpFile) : helpFile_(std::move(helpFile)) {}

QtHelpViewer::~QtHelpViewer() { delete window_; }

bool QtHelpViewer::showContents() { return showSection(QStringLiteral("contents")); }

bool QtHelpViewer::showTopic(int topic) {
    return showSection(QStringLiteral("topic") + QString::number(topic));
}

bool QtHelpViewer::showSection(const QString& anchor) {
    if (!QFile::exists(helpFile_)) return false;
    if (window_ == nullptr) {
        window_ = new QTextBrowser;
        window_->setObjectName(QStringLiteral("helpViewer"));
        window_->setWindowTitle(
            QCoreApplication::translate("kestrom::QtHelpViewer", "Kestrom Help"));
        window_->setOpenExternalLinks(true);
        window_->setAttribute(Qt::WA_QuitOnClose, false);
        window_->resize(720, 560);
        // Closed as a document window is, and by Escape as a dialog is.
        QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
        for (const QKeySequence& key :
             {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
            if (!keys.contains(key)) keys << key;
        }
        auto* close = new QAction(window_);
        close->setShortcuts(keys);
        window_->addAction(close);
        QObject::connect(close, &QAction::triggered, window_, &QWidget::close);
    }
    // A modal dialog blocks every window but its own: help asked for from
    // one becomes the dialog's window until the dialog closes.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != window_) {
        BelongTo(modal);
    }
    QUrl url = QUrl::fromLocalFile(helpFile_);
    if (helpFile_.startsWith(u':')) url = QUrl(QStringLiteral("qrc") + helpFile_);
    url.setFragment(anchor);
    window_->setSource(url);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

void QtHelpViewer::BelongTo(QWidget* owner) {
    if (window_->parentWidget() == owner) return;
    const QRect geometry = window_->geometry();
    window_->setParent(owner, Qt::Window);
    window_->setGeometry(geometry);
    if (owner == nullptr) return;
    // When the owner closes the help window stays, on its own again.
    QPointer<QWidget> watched = owner;
    auto* follower = new HideWatcher(owner, [this, watched] {
        if (window_ == nullptr || window_->parentWidget() != watched) return;
        const bool shown = window_->isVisible();
        BelongTo(nullptr);
        if (shown) window_->show();
    });
    owner->installEventFilter(follower);
}

bool QtShell::open(const QString& target) {
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

}  // namespace kestrom
