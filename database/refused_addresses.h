#pragma once

// Addresses the server refused for good (a 5xx reply, or a hard bounce):
// kept with the reply and the day, and left out of every later broadcast,
// like a remove request, until the user clears them. Soft bounces are
// counted, and enough of them in a while count as a refusal for good.

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrom {
class Clock;
class Ui;
}  // namespace kestrom

namespace kestrom::database {

class Database;
struct Databases;

// Lists are read by a running import or broadcast: they are not changed now.
inline constexpr int kListsBusy = 990;

struct RefusedAddress {
    QString address;
    int code = 0;
    QString reply;
    QDate date;
    QString list;  // the Mail List the broadcast read it from; empty for a bounce
};

// Creates the tables when missing. Throws.
void EnsureRefusedTables(Databases& dbs);
bool RefusedTablesExist(Database& main);

// Records the refusal, or renews the reply and day of an address refused
// before: true when it was not refused before. Throws.
bool RecordRefusal(Databases& dbs, const RefusedAddress& refusal);
// Counts a soft bounce of bounce.address on bounce.date, once a day: a
// delay warned of again, or a bounce read again, is no new one. Once the
// address has `threshold` of them within `days` days up to that date, it
// is recorded as refused (with this bounce's code and reply), and true
// comes back when it was not refused before. Throws.
bool RecordSoftBounce(Databases& dbs, const RefusedAddress& bounce, int threshold, int days);
// Every refused address in the order of the addresses. Throws.
std::vector<RefusedAddress> ListRefused(Databases& dbs);
// Takes the addresses out of the table, and forgets their soft bounces, so
// later broadcasts send to them again: 0 or the error number.
int ClearRefused(Databases& dbs, const QStringList& addresses);
// Deletes the addresses from every Mail List in one commit and brings the
// changed lists' properties up to date: 0, kListsBusy while an import or a
// broadcast holds a list, or the error number (nothing deleted then).
int RemoveRefusedFromLists(Databases& dbs, Ui& ui, const Clock& clock,
                           const QStringList& addresses);
// Stores a global remove request for each address in one commit: 0 or the
// error number (none stored then).
int StoreRefusedAsRemoveRequests(Databases& dbs, Ui& ui, const Clock& clock,
                                 const QStringList& addresses);

}  // namespace kestrom::database
