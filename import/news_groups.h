#pragma once

// The stored list of known newsgroups (the table DefaultNewsGroups): taking
// a downloaded group list over into it, and loading it for the group page.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "database/list_database.h"

class QObject;

namespace kestrom {
class Job;
class Ui;
}  // namespace kestrom

namespace kestrom::net {
class NewsTransport;
}  // namespace kestrom::net

namespace kestrom::import {

// Group names are stored trimmed and cut to this many characters.
inline constexpr int kGroupNameLength = 63;

// The group's name in a line of the server's list: the first word, with
// blanks and tabs before it skipped, then LStrip.
QString GroupNameOf(const QString& line);
// The name as it is stored and looked up: trimmed and cut.
QString StoredGroupName(const QString& name);

// Takes every group line the component has received over into
// DefaultNewsGroups, each exactly once: a name is added when no row holds it
// yet (compared without regard to case), otherwise it counts as known. One
// line a step, for a job inside a batch.
class GroupTakeOver {
public:
    explicit GroupTakeOver(database::Databases& dbs) : dbs_(dbs) {}
    ~GroupTakeOver() { Close(); }
    GroupTakeOver(const GroupTakeOver&) = delete;
    GroupTakeOver& operator=(const GroupTakeOver&) = delete;

    // Opens the table and starts counting from 0: 0 or the error number.
    int Open();
    void Close();
    bool isOpen() const { return rs_ != nullptr; }

    // The next line received: false when every line received so far is
    // taken over. A failed lookup or insert throws.
    bool Step(net::NewsTransport& news);
    // The lines taken over need not be kept by the component any more.
    void Discard(net::NewsTransport& news);
    // Every line received, in one batch committed before it returns, then
    // Discard. A failure throws (the lines before it are kept).
    void TakeOver(net::NewsTransport& news);

    // Lines taken over so far (the group position), of them already stored.
    int position() const { return position_; }
    int known() const { return known_; }
    int added() const { return added_; }

private:
    database::Databases& dbs_;
    std::unique_ptr<database::Recordset> rs_;
    int position_ = 0;
    int known_ = 0;
    int added_ = 0;
};

// Loads the stored groups for the group page in slices of the job helper:
// each row's name (trimmed, then LStrip; empty names left out), sorted as a
// sorted list box shows them. The rows come in the order of the table's
// index, so only names out of that order are sorted at the end. `progress`
// gets the per cent done, in steps of one, never beyond 100. At the end `finished` gets 0 and the
// names, or the error number after the standard error report titled "GetDefNewsList()" (error 5 is
// not reported). The job belongs to `parent` and deletes itself when it has finished; cancelling it
// ends it without calling `finished`.
Job* GetDefNewsList(database::Databases& dbs, Ui& ui, std::function<void(int percent)> progress,
                    std::function<void(int status, const QStringList& names)> finished,
                    QObject* parent);

// Sorts names as the group list shows them: without regard to case.
void SortGroupNames(QStringList& names);
bool GroupNameLess(const QString& a, const QString& b);

}  // namespace kestrom::import
