#pragma once

// What a download reads from the settings when it starts: the incoming
// server with the mailbox's login, and for global remove requests the
// remove handling.

#include <QString>
#include <QStringList>

#include "net/server_endpoint.h"

namespace kestrom {
class Ui;
}  // namespace kestrom

namespace kestrom::config {
class ConfigStore;
}  // namespace kestrom::config

namespace kestrom::requests {

struct DownloadSettings {
    net::ServerSettings server;
    int removeOption = 0;
    // Bounces: the program's own addresses (sender, reply, remove requests
    // and bounce address), never a failed recipient.
    QStringList ownAddresses;
};

// For "Remove": the POP3 mailbox and "RemoveOption"; for a list's name: the
// POP3 server with the login of the list's subscription profile. 0,
// kNoServer, kNoUser, or the number of the remove handling's failure.
int GetRemoveDownloadSettings(const config::ConfigStore& store, Ui& ui,
                              const QString& requestTarget, DownloadSettings& settings);
// The POP3 server with the login of the list's subscription profile: 0,
// kNoServer or kNoUser.
int GetSubscriptionSettings(const config::ConfigStore& store, Ui& ui, const QString& list,
                            DownloadSettings& settings);

// The bounce mailbox with its own login, and the own addresses: 0,
// kNoServer or kNoUser.
int GetBounceDownloadSettings(const config::ConfigStore& store, DownloadSettings& settings);

}  // namespace kestrom::requests
