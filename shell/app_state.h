#pragma once

#include <QString>
#include <array>
#include <vector>

#include "config/config_store.h"
#include "database/list_database.h"
#include "shell/message_store.h"

namespace kestrom::shell {

// The application-wide values: the databases, the configuration store and
// the state the windows share. The application owns one; a test makes a
// fresh one.
struct AppState {
    AppState(QString applicationFolder, QString configPath)
        : dbs(std::move(applicationFolder)), store(std::move(configPath)) {}

    database::Databases dbs;
    config::ConfigStore store;

    QString MessageName = QStringLiteral("untitled");
    bool PropertiesDialogOpen = false;
    // Enabled state of File items 2 to 4 while the Send page is not shown.
    std::array<bool, 6> SavedFileMenuState{};
    // Saved messages by their position in the resource tree; index 0 unused.
    std::vector<MessageRecord> MessageCache;
    QString CurrentListName;
};

}  // namespace kestrom::shell
