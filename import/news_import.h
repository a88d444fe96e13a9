#pragma once

// The Internet News import as the wizard asks for it: the group list for
// the group page, downloaded from the server or loaded from the stored
// list, and the harvest of the chosen groups' posters.

#include <QString>
#include <QStringList>

#include "import/import_source.h"
#include "platform/server_endpoint.h"

namespace kestrom::database {
class RecordsetTarget;
}  // namespace kestrom::database

namespace kestrom::import {

struct GroupListRequest {
    ServerEndpoint server;
    // The server's list is taken over into the stored list first.
    bool download = false;
};

struct NewsHarvestRequest {
    ServerEndpoint server;
    QStringList groups;  // in the order the harvest visits them
};

class NewsImport : public ImportSource {
    Q_OBJECT

public:
    using ImportSource::ImportSource;

    // Ends with groupListEnded.
    virtual void LoadGroups(const GroupListRequest& request) = 0;
    // Ends with finished: NotStarted when no connection was made (the
    // harvest may be asked for again into the same list).
    virtual void Harvest(const NewsHarvestRequest& request, database::RecordsetTarget& target) = 0;
    // The wizard's connection time-out ran out: a connection under way is
    // closed without a signal; true when there was one.
    virtual bool TimedOut() = 0;

Q_SIGNALS:
    // A connection is being made; the wizard's time-out counts meanwhile.
    void connecting(bool on);
    // The server's list is being taken over: how many lines came, how many
    // of them were new.
    void downloadStarted();
    void downloadProgress(int serverGroups, int newGroups);
    // The stored list is being loaded, and how far.
    void loadStarted();
    void loadProgress(int percent);
    // The rows of the group list, sorted as it shows them; groupListEnded
    // follows.
    void groupsLoaded(const QStringList& names);
    // The group list is loaded, or the attempt ended with the failure, if it
    // has one to tell.
    void groupListEnded(bool loaded, const std::optional<kestrom::import::ImportFailure>& failure);
    // The harvest reads this group now.
    void groupStarted(const QString& name);
    // A report of the server's that ends nothing.
    void notice(const kestrom::import::ImportFailure& failure);
};

}  // namespace kestrom::import
