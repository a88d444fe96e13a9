/*
 * Builds and manages two small modeless windows that show how the news group list is coming along,
 * one with counts and one with a progress bar. NewsProgressWindows makes a window when it is to be
 * shown and schedules its deletion when it is closed. It holds them through QPointer, so updates
 * that arrive with no window there are dropped, and an owner that deletes its children first does
 * no harm.
 */
#include "import/news_windows.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/ui.h"
#include "platform/window_helpers.h"

namespace kestrom::import {

namespace {

QLabel* Label(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text keeps Qt from taking markup-like characters in a text as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Hidden at once but deleted through the event loop, so the call also works from within one of the
// window's own handlers. Null is accepted, which lets callers close without checking.
void Close(QDialog* window) {
    if (!window) return;
    window->hide();
    window->deleteLater();
}

}  // namespace

frmGetNews::frmGetNews(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmGetNews"));
    setWindowTitle(tr("Contacting News Server..."));
    setModal(false);
    lblMessage = Label(this, QStringLiteral("lblMessage"),
                       tr("Updating default newsgroups list. This will take several "
                          "minutes. Please wait..."));
    lblMessage->setWordWrap(true);
    // QT_TR_NOOP only marks the texts for translation; tr() in the loop looks them up. The order
    // is the label index, with captions at 0 and 2 and their values at 1 and 3.
    const char* texts[] = {QT_TR_NOOP("New Newsgroups"), "0", QT_TR_NOOP("Server Newsgroups"), "0"};
    for (int i = 0; i < 4; ++i) {
        lblGetNews[i] = Label(this, QStringLiteral("lblGetNews(%1)").arg(i), tr(texts[i]));
    }
    auto* counts = new QGridLayout;
    // The server's count takes the upper row although its labels have the higher indexes.
    counts->addWidget(lblGetNews[2], 0, 0);
    counts->addWidget(lblGetNews[3], 0, 1, Qt::AlignRight);
    counts->addWidget(lblGetNews[0], 1, 0);
    counts->addWidget(lblGetNews[1], 1, 1, Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(counts);
    FixSizeGrowing(*this, Twips(4800), Twips(1950));
    CentreOver(*this, owner);
}

void frmGetNews::ShowCounts(int serverGroups, int newGroups) {
    lblGetNews[3]->setText(QString::number(serverGroups));
    // repaint() draws immediately instead of waiting for the event loop, so the count shows even
    // while work keeps the loop busy.
    lblGetNews[3]->repaint();
    lblGetNews[1]->setText(QString::number(newGroups));
    lblGetNews[1]->repaint();
}

frmDefNews::frmDefNews(Ui& ui, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmDefNews"));
    setWindowTitle(tr("Loading News Groups..."));
    setModal(false);
    lblMessage = Label(this, QStringLiteral("lblMessage"),
                       tr("Retrieving the default list of News Groups. Please wait..."));
    lblMessage->setWordWrap(true);
    pbLoad = new QProgressBar(this);
    pbLoad->setObjectName(QStringLiteral("pbLoad"));
    pbLoad->setRange(0, 100);
    pbLoad->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(pbLoad);
    FixSizeGrowing(*this, Twips(4800), Twips(1350));
    CentreOver(*this, owner);
    // The hourglass is set for this window and taken back in CloseDefNews().
    ui.setPointer(this, Pointer::Hourglass);
}

void frmDefNews::ShowProgress(int percent) {
    SetProgressValue(*pbLoad, percent);
    pbLoad->repaint();
}

// Deleted directly, since the event loop may not run again to carry out a deleteLater(). Deleting
// a null pointer does nothing.
NewsProgressWindows::~NewsProgressWindows() {
    delete getNews_.data();
    delete defNews_.data();
}

void NewsProgressWindows::ShowGetNews() {
    // An earlier window is closed first, so at most one stays tracked and none is left behind.
    CloseGetNews();
    getNews_ = new frmGetNews(owner_);
    getNews_->show();
}

void NewsProgressWindows::ShowGetNewsCounts(int serverGroups, int newGroups) {
    if (getNews_) getNews_->ShowCounts(serverGroups, newGroups);
}

void NewsProgressWindows::CloseGetNews() {
    Close(getNews_);
    getNews_ = nullptr;
}

void NewsProgressWindows::ShowDefNews() {
    CloseDefNews();
    defNews_ = new frmDefNews(ui_, owner_);
    defNews_->show();
}

void NewsProgressWindows::SetDefNewsProgress(int percent) {
    if (defNews_) defNews_->ShowProgress(percent);
}

void NewsProgressWindows::CloseDefNews() {
    // The pointer is restored while the window still exists, before Close() gives it up.
    if (defNews_) ui_.setPointer(defNews_, Pointer::Default);
    Close(defNews_);
    defNews_ = nullptr;
}

}  // namespace kestrom::import
