#pragma once

// What the program needs of a news (NNTP) server: connect, the group list,
// selecting a group, the senders of its articles, and quit. Every request
// runs in the background and ends with Done; the group list arrives over
// time and raises DataReady as its lines come, the senders ItemsReady.

#include <QObject>
#include <QString>

#include "net/server_endpoint.h"
#include "platform/kestrom_error.h"

namespace kestrom::net {

// A request ends with exactly one Done, or with one of the two AsyncErrors
// below (and no Done):
// - 20008: the group asked for is not available; the connection stays open
//   and the next group can be selected;
// - 20014: the server refused access; the connection is closed.
class NewsTransport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setServer(const ServerSettings& server) = 0;
    virtual QString host() const = 0;

    // Done(0) when the server is ready for reading, otherwise Done with the
    // error number (11001 unknown host, 10061 refused, 10060 no answer, ...).
    virtual void Connect() = 0;

    // The server's group list; DataReady whenever more complete lines are in.
    virtual void RequestGroupList() = 0;
    // Group lines received so far: whole lines only.
    virtual int GroupCount() const = 0;
    // Line `position` (1 to GroupCount): the group's name, a space, further
    // fields. Empty for a position out of range or already discarded.
    virtual QString Groups(int position) const = 0;
    // The lines up to `position` have been taken over and need not be kept.
    virtual void DiscardGroups(int position) = 0;

    virtual void setGroup(const QString& name) = 0;
    virtual void SelectGroup() = 0;

    // The sender of every article of the selected group; ItemsReady whenever
    // more have come, Done when all are in. When the fetch ends early (a
    // failure or a dropped connection), the items that came stay readable
    // until the next request.
    virtual void FetchArticleData() = 0;
    // Read right after FetchArticleData: true when the fetch could not start
    // (no connection or no group selected), and no Done follows.
    virtual bool FetchRefused() const = 0;
    // Items received so far, discarded ones included.
    virtual int ItemCount() const = 0;
    // Item i (1 to ItemCount): the sender text of one article. Empty for a
    // position out of range or already discarded.
    virtual QString Item(int i) const = 0;
    // The items up to `position` have been taken over and need not be kept.
    virtual void DiscardItems(int position) = 0;

    // Done when the server said goodbye or the connection closed.
    virtual void Quit() = 0;
    // Closes the connection at once; the request under way ends without Done.
    virtual void Abort() = 0;

Q_SIGNALS:
    void Done(int status);
    void DataReady();
    void ItemsReady();
    void AsyncError(const kestrom::KestromError& error);
};

}  // namespace kestrom::net
