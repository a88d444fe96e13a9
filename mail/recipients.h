#pragma once

// The recipients of a broadcast: read from the Mail Lists of the
// recipients box, each address once, without the addresses that have a
// remove request, and marked sent once the server has accepted the
// transaction that carried them.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

#include "database/list_database.h"

namespace kestrom {
class Clock;
}

namespace kestrom::mail {

// A Mail List read for the last broadcast: its name, the rows read from it
// (those skipped for a remove request included) and how many of them the
// server accepted.
struct SendListEntry {
    QString name;
    qint64 rowCount = 0;
    qint64 sentCount = 0;
};

// A row of a Mail List: the entry of the list (negative: none) and the
// row's id (negative: the row that holds the address, for a resume).
struct ListRow {
    int entry = 0;
    qint64 rowId = 0;
};

// Every address once, without regard to case, spelt as the first list that
// holds it spells it.
struct RecipientList {
    std::vector<SendListEntry> lists;  // SendLists
    QStringList addresses;             // in the order they are sent
    std::vector<ListRow> rows;         // the row each address was read from first
    // The rows of later lists that hold an address read before, by its index.
    std::unordered_multimap<int, ListRow> alsoIn;
};

// GetToList as a job: each step reads one row (or opens the next list);
// false when every list has been read. Addresses with a remove request or
// refused for good are left out. Failures are thrown (a list that cannot
// be opened, a Remove or Refused table that cannot be read at all).
class ToListBuilder {
public:
    ToListBuilder(database::Databases& dbs, QStringList listNames);
    ~ToListBuilder();

    bool step();

    RecipientList& result() { return result_; }
    // The list being read and its progress bar (0 to 100, restarting per list).
    QString currentList() const { return current_; }
    int bar() const { return bar_; }

private:
    void openNext();

    database::Databases& dbs_;
    QStringList names_;
    int next_ = 0;
    QString current_;
    std::unique_ptr<database::Recordset> rows_;
    qint64 count_ = 0;
    qint64 n_ = 1;
    int step_ = 0;
    int bar_ = 0;
    RecipientList result_;
    QHash<QString, int> seen_;  // folded address -> its index
};

// True when the trimmed address has a remove request, and also when the
// lookup failed; an indexed lookup that ignores letter case.
bool IsRemoveRequested(database::Databases& dbs, const QString& address);

// True when the trimmed address has a remove request or was refused for
// good, and also when the lookup failed.
bool IsLeftOut(database::Databases& dbs, const QString& address);

// Counts the accepted recipients in the sentCount of every list that holds
// them, and marks their rows sent in one transaction. 0 or the error number
// of the marks.
int MarkSent(database::Databases& dbs, RecipientList& list, const QList<int>& accepted);

// Writes lp_sent (the entry's sent count) and lp_modified (today) of each
// list; failures end it quietly, as the broadcast has happened.
void UpdateSentCounts(database::Databases& dbs, const Clock& clock,
                      std::vector<SendListEntry>& lists);

}  // namespace kestrom::mail
