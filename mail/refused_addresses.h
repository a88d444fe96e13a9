#pragma once

// Addresses the server refused for good (a 5xx reply): kept with the reply
// and the day, and left out of every later broadcast, like a remove
// request, until the user clears them. The List Manager lists them and can
// remove them from every list or store them as remove requests, all at once.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::database {
struct Databases;
}

namespace kestrom::mail {

struct RefusedAddress {
    QString address;
    int code = 0;
    QString reply;
    QDate date;
    QString list;  // the Mail List the broadcast read it from
};

// Records the refusal, or renews the reply and day of an address refused
// before. Throws.
void RecordRefusal(database::Databases& dbs, const RefusedAddress& refusal);
// Every refused address in the order of the addresses. Throws.
std::vector<RefusedAddress> ListRefused(database::Databases& dbs);
// Takes the addresses out of the table, so later broadcasts send to them
// again: 0 or the error number.
int ClearRefused(database::Databases& dbs, const QStringList& addresses);
// Deletes the addresses from every Mail List in one commit and brings the
// changed lists' properties up to date: 0, kListsBusy while an import or a
// broadcast holds a list, or the error number (nothing deleted then).
int RemoveRefusedFromLists(database::Databases& dbs, Ui& ui, const Clock& clock,
                           const QStringList& addresses);
// Stores a global remove request for each address in one commit: 0 or the
// error number (none stored then).
int StoreRefusedAsRemoveRequests(database::Databases& dbs, Ui& ui, const Clock& clock,
                                 const QStringList& addresses);

}  // namespace kestrom::mail
