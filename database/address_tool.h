#pragma once

// The Address Tool's run: one address added to or removed from the selected
// Mail List or every Mail List.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "database/list_database.h"

namespace kestrom {
class Clock;
class Job;
class Ui;
}  // namespace kestrom

namespace kestrom::database {

// A list at a time on the job helper, so that the window keeps painting; it
// ends with finished. The window keeps the user's input away meanwhile.
class AddressToolRun : public QObject {
    Q_OBJECT

public:
    enum class Operation { Add, Remove };
    struct Request {
        Operation operation = Operation::Add;
        QString address;  // the typed address, trimmed
        bool all = true;  // every Mail List, else the selected one
        QString selectedList;
    };

    AddressToolRun(Databases& dbs, Ui& ui, const Clock& clock, QObject* parent = nullptr);
    ~AddressToolRun() override;

    // Nothing while a run is under way.
    void start(const Request& request);
    // Ends a run at once, without finished: the lists done keep the change.
    void cancel();
    bool isRunning() const { return job_ != nullptr; }

Q_SIGNALS:
    // 0; 999 not added to the selected list; 1000 no acceptable address; or
    // the number and text of the error that stopped it (the lists done
    // before keep the change).
    void finished(int result, const QString& description);

private:
    using Step = std::function<int()>;
    std::vector<Step> AddAddressToLists(const Request& request);
    std::vector<Step> RemoveAddressFromLists(const Request& request);
    // Every Mail List that lacks it gets the address, and every list its
    // properties brought up to date.
    std::vector<Step> AddToAllLists(const QString& address);
    std::vector<Step> DeleteFromAllLists(const QString& address);
    void end();

    Databases& dbs_;
    Ui& ui_;
    const Clock& clock_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int status_ = 0;
    QString description_;
    bool ownsBatch_ = false;
    Job* job_ = nullptr;
};

}  // namespace kestrom::database
