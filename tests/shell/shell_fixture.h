#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

#include "config/configuration.h"
#include "database/mail_list_table.h"
#include "shell/app_state.h"
#include "shell/main_window.h"
#include "shell/message_store.h"
#include "tests/support/fakes.h"

namespace kestrom::shell::test {

// A main window over fresh databases and settings in a temporary folder,
// with every later window counted as there and the fakes for the ports.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        state_ = std::make_unique<AppState>(folder_.path() + QStringLiteral("/app"),
                                            folder_.path() + QStringLiteral("/Kestrom.conf"));
        state_->store.EnsureInstalledSections();
        ASSERT_EQ(config::SetConfigInitialized(state_->store), 0);
        ASSERT_EQ(database::OpenDatabases(state_->dbs), 0);
    }

    void TearDown() override {
        main_.reset();
        database::CloseDatabases(state_->dbs);
    }

    static AvailableWindows allWindows() {
        AvailableWindows w;
        w.send = w.newMailList = w.listProperties = w.importWizard = w.exportWizard = true;
        w.attachments = w.importRemoves = w.processRemoves = true;
        return w;
    }

    // Creates the window and runs its load.
    frmMain& open(AvailableWindows windows = allWindows()) {
        windows.showOptions = [this] { ++optionsShown_; };
        main_ = std::make_unique<frmMain>(*state_, fakes_.ports(), std::move(windows));
        EXPECT_TRUE(main_->Form_Load());
        return *main_;
    }

    void addList(const QString& name) { database::CreateMailListTable(*state_->dbs.ListDb, name); }
    void addMessage(const QString& name, const QString& subject, const QString& body) {
        ASSERT_EQ(StoreMessage(state_->dbs, name, subject, body), 0);
    }

    QTreeWidgetItem* root(const QString& key) {
        for (int i = 0; i < main_->tvResList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* r = main_->tvResList->topLevelItem(i);
            if (frmMain::NodeKey(r) == key) return r;
        }
        return nullptr;
    }
    // The child of a root with the given text.
    QTreeWidgetItem* node(const QString& rootKey, const QString& text) {
        QTreeWidgetItem* r = root(rootKey);
        for (int i = 0; r != nullptr && i < r->childCount(); ++i) {
            if (r->child(i)->text(0) == text) return r->child(i);
        }
        return nullptr;
    }
    QStringList children(const QString& rootKey) {
        QStringList out;
        QTreeWidgetItem* r = root(rootKey);
        for (int i = 0; r != nullptr && i < r->childCount(); ++i) out << r->child(i)->text(0);
        return out;
    }
    static QStringList entries(const QListWidget& list) {
        QStringList out;
        for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
        return out;
    }
    QStringList storedNames() {
        QStringList out;
        auto rs = state_->dbs.MainDb->openQuery(
            QStringLiteral("SELECT msg_name FROM Messages ORDER BY rowid"),
            database::RecordsetType::Snapshot);
        for (; !rs->isEOF(); rs->moveNext())
            out << rs->field(QStringLiteral("msg_name")).toString();
        return out;
    }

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
