/*
 * Drives the main window in tests through the events a user would cause, so that a test body reads
 * as a list of clicks, keys and drags. SetUp prepares settings and databases in a temporary
 * folder, open() then builds the window on that state, and the helpers that touch controls reach
 * them through main_, so a test calls open() before using them. Dialogs are answered ahead of
 * time: a handler goes into the fake ports' modal queue before the action that opens the dialog. A
 * failed ASSERT in a helper ends that helper only; the test that called it carries on.
 */
#include "tests/shell/shell_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QTest>

#include "shell/tree_nodes.h"

namespace kestrom::shell::test {

void MainWindowTest::SetUp() {
    ASSERT_TRUE(folder_.isValid());
    state_ = std::make_unique<AppState>(folder_.path() + QStringLiteral("/app"),
                                        folder_.path() + QStringLiteral("/Kestrom.conf"));
    state_->store.EnsureInstalledSections();
    ASSERT_EQ(config::SetConfigInitialized(state_->store), 0);
    ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
}

void MainWindowTest::TearDown() {
    // The window was built on *state_, so it has to go before the databases held there are closed.
    main_.reset();
    database::CloseDatabases(state_->dbs);
}

AvailableWindows MainWindowTest::allWindows() {
    AvailableWindows w;
    w.send = w.newMailList = w.listProperties = w.importWizard = w.exportWizard = true;
    w.attachments = w.importRemoves = w.importBounces = w.processRemoves = true;
    return w;
}

frmMain& MainWindowTest::open(AvailableWindows windows) {
    if (!windows.showOptions) windows.showOptions = [this] { ++optionsShown_; };
    main_ = std::make_unique<frmMain>(*state_, fakes_.ports(), std::move(windows));
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void and this
    // one returns the window.
    EXPECT_TRUE(main_->Form_Load());
    main_->show();
    main_->activateWindow();
    // The focus that type() and erase() set takes effect only in an active window, so wait for
    // that here.
    EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    return *main_;
}

void MainWindowTest::click(QWidget* control) {
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton);
}

void MainWindowTest::showPage(int page) {
    auto* tabs = find<QTabWidget>(QStringLiteral("vsTab"));
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    ASSERT_EQ(tabs->currentIndex(), page);
}

void MainWindowTest::type(QWidget* control, const QString& text) {
    control->setFocus();
    QTest::keyClicks(control, text);
}

void MainWindowTest::erase(QWidget* control) {
    control->setFocus();
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control, Qt::Key_Backspace);
}

void MainWindowTest::pressKey(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(control, key, modifiers);
}

QTreeWidgetItem* MainWindowTest::root(const QString& key) { return Root(*tree(), key); }

QTreeWidgetItem* MainWindowTest::node(const QString& rootKey, const QString& text) {
    QTreeWidgetItem* r = root(rootKey);
    // An unknown root key gives a null root, which ends the loop at once and yields null. Of
    // several children with the same text the first wins.
    for (int i = 0; r != nullptr && i < r->childCount(); ++i) {
        if (r->child(i)->text(0) == text) return r->child(i);
    }
    return nullptr;
}

QStringList MainWindowTest::children(const QString& rootKey) {
    QStringList out;
    QTreeWidgetItem* r = root(rootKey);
    for (int i = 0; r != nullptr && i < r->childCount(); ++i) out << r->child(i)->text(0);
    return out;
}

namespace {
QPoint Centre(QTreeWidget* tree, QTreeWidgetItem* node) {
    // The node may lie outside the visible part of the tree, so it is scrolled into view before it
    // is measured. The resulting point is in viewport coordinates, which is why callers click the
    // viewport and not the tree.
    tree->scrollToItem(node);
    return tree->visualItemRect(node).center();
}
}  // namespace

void MainWindowTest::clickNode(QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, Centre(tree(), node));
}

void MainWindowTest::doubleClickNode(QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    const QPoint at = Centre(tree(), node);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
}

void MainWindowTest::drop(QTreeWidgetItem* node, QWidget* target) {
    ASSERT_NE(node, nullptr);
    ASSERT_NE(target, nullptr);
    QWidget* receiver = target;
    // A scroll area gets its mouse and drag events through its viewport, so lists and multi-line
    // editors are addressed there, plain widgets directly.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) receiver = area->viewport();
    QMimeData mime;
    mime.setData(QString::fromLatin1(kNodeMimeType), NodeKey(node).toUtf8());
    const QPointF at = QPointF(receiver->rect().center());
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    // sendEvent() delivers synchronously, so the events and the mime data can live on the stack.
    // Enter and move carry the pressed left button; the drop carries none, since it happens on
    // release.
    QDragEnterEvent enter(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    QDragMoveEvent move(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &move);
    QDropEvent dropped(at, actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &dropped);
}

void MainWindowTest::clickEntry(QListWidget* list, const QString& text,
                                Qt::KeyboardModifiers modifiers) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    // No match and several matches both fail here, so a click never lands on an ambiguous entry.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->scrollToItem(found.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                      list->visualItemRect(found.front()).center());
}

void MainWindowTest::doubleClickEntry(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    const QPoint at = list->visualItemRect(found.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList MainWindowTest::entries(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
}

QStringList MainWindowTest::storedNames() {
    QStringList out;
    auto rs = state_->dbs.MainDb->openQuery(
        QStringLiteral("SELECT msg_name FROM Messages ORDER BY rowid"),
        database::RecordsetType::Snapshot);
    for (; !rs->isEOF(); rs->moveNext()) out << rs->field(QStringLiteral("msg_name")).toString();
    return out;
}

void MainWindowTest::answerNameDialog(const QString& name) {
    // The name is captured by value because the handler runs after this function has returned.
    // Only a null string cancels; an empty string that is not null is still entered and confirmed
    // with OK.
    fakes_.ui.modals.push_back([name](QDialog& save) {
        EXPECT_EQ(save.objectName(), QStringLiteral("frmSaveAS"));
        if (name.isNull()) {
            QTest::keyClick(&save, Qt::Key_Escape);
        } else {
            Find<QLineEdit>(save, QStringLiteral("txtSave"))->setText(name);
            Click(save, Indexed("cmdSave", 0));
        }
        return save.result();
    });
}

}  // namespace kestrom::shell::test
