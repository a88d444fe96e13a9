#pragma once

#include <QListWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

#include "database/list_database.h"
#include "platform/main_window_link.h"
#include "platform/text.h"

namespace kestrom::test {

// The main window as the wizards and pages see it: a window to centre over,
// and the Mail Lists of the real lists database for their list boxes.
class FakeMainWindow final : public MainWindowLink {
public:
    explicit FakeMainWindow(database::Databases& dbs) : dbs_(dbs) {}

    QWidget* mainWindow() override { return &window; }
    void GetResourceList() override {
        ++resourceLists;
        if (onResourceList) onResourceList();
    }
    void GetMailListTree(QTreeWidget& tree) override { tree.clear(); }
    void GetMailListTree(QListWidget& list) override {
        list.clear();
        for (const QString& table : dbs_.ListDb->tableNames()) {
            if (!database::IsSystemTable(table)) list.addItem(Trim(table));
        }
    }

    QWidget window;
    int resourceLists = 0;
    std::function<void()> onResourceList;  // what the real one refreshes

private:
    database::Databases& dbs_;
};

}  // namespace kestrom::test
