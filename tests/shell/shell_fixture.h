#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "config/configuration.h"
#include "database/mail_list_table.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/message_store.h"
#include "tests/support/controls.h"
#include "tests/support/fakes.h"

namespace kestrom::shell::test {

using kestrom::test::Click;
using kestrom::test::Find;
using kestrom::test::Fire;
using kestrom::test::Indexed;

// A main window over fresh databases and settings in a temporary folder,
// with every later window counted as there and the fakes for the ports.
// Tests reach the window as a user does: controls and actions found by
// their object names, clicked, typed into and triggered.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static AvailableWindows allWindows();

    // Creates the window, runs its load and shows it, active. Without a
    // showOptions of its own, Options is only counted.
    frmMain& open(AvailableWindows windows = allWindows());

    void addList(const QString& name) { database::CreateMailListTable(*state_->dbs.ListDb, name); }
    void addMessage(const QString& name, const QString& subject, const QString& body) {
        ASSERT_EQ(StoreMessage(state_->dbs, name, subject, body), 0);
    }

    // A control or action of the main window by its object name.
    template <class T>
    T* find(const QString& name) const {
        return Find<T>(*main_, name);
    }
    QAction* action(const char* name) const { return find<QAction>(QString::fromLatin1(name)); }
    QToolButton* toolButton(int index) const {
        return find<QToolButton>(QStringLiteral("CoolBar(%1)").arg(index));
    }
    QLineEdit* subject() const { return find<QLineEdit>(QStringLiteral("txtSend(0)")); }
    QPlainTextEdit* body() const { return find<QPlainTextEdit>(QStringLiteral("txtSend(1)")); }
    QLineEdit* attachmentNames() const { return find<QLineEdit>(QStringLiteral("txtSend(2)")); }
    QListWidget* recipients() const { return find<QListWidget>(QStringLiteral("lstMail")); }
    QTreeWidget* tree() const { return find<QTreeWidget>(QStringLiteral("tvResList")); }
    QListWidget* lstAdmin() const { return find<QListWidget>(QStringLiteral("lstAdmin")); }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    bool sendEnabled() const { return action("mnuFile(6)")->isEnabled(); }

    void trigger(const char* actionName) { action(actionName)->trigger(); }
    void click(QWidget* control);
    void click(const QString& buttonName) { click(button(buttonName)); }
    // Selects a page by clicking its tab.
    void showPage(int page);
    void type(QWidget* control, const QString& text);
    // Ctrl+A, then Backspace.
    void erase(QWidget* control);
    void pressKey(QWidget* control, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

    QTreeWidgetItem* root(const QString& key);
    // The child of a root with the given text.
    QTreeWidgetItem* node(const QString& rootKey, const QString& text);
    QStringList children(const QString& rootKey);
    void clickNode(QTreeWidgetItem* node);
    void doubleClickNode(QTreeWidgetItem* node);
    // A tree node dragged onto a control and let go there.
    void drop(QTreeWidgetItem* node, QWidget* target);
    // Clicks, or Ctrl+clicks, an entry of a list box.
    void clickEntry(QListWidget* list, const QString& text, Qt::KeyboardModifiers modifiers = {});
    void doubleClickEntry(QListWidget* list, const QString& text);

    static QStringList entries(const QListWidget& list);
    QStringList storedNames();

    // The name dialog, answered by typing a name and pressing OK, or
    // cancelled when name is null.
    void answerNameDialog(const QString& name);

    QTemporaryDir folder_;
    std::unique_ptr<AppState> state_;
    kestrom::test::FakePorts fakes_;
    std::unique_ptr<frmMain> main_;
    int optionsShown_ = 0;
};

}  // namespace kestrom::shell::test
