#pragma once

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

#include "mail/broadcast_run.h"
#include "mail/journal.h"
#include "tests/mail/run_fixture.h"

namespace kestrom::mail::test {

inline QStringList Numbered(const char* pattern, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QString::fromLatin1(pattern).arg(i);
    return out;
}

// Broadcasts run to their end and resumed from their journal, against the
// fixture's server.
class ResumeFixture : public RunFixture {
protected:
    std::unique_ptr<BroadcastRun> makeRun(database::Databases& dbs, const Clock& clock) {
        auto run = std::make_unique<BroadcastRun>(dbs, clock, sendRun());
        QObject::connect(run.get(), &BroadcastRun::finished,
                         [this](const BroadcastOutcome& o) { outcomes_.push_back(o); });
        return run;
    }
    std::unique_ptr<BroadcastRun> makeRun() { return makeRun(*dbs_, fakes_.clock); }

    BroadcastRequest broadcast(const QStringList& lists, const config::SendLimits& limits = {}) {
        BroadcastRequest r;
        r.lists = lists;
        r.send = request();
        r.messageName = QStringLiteral("News");
        r.limits = limits;
        return r;
    }
    ResumeRequest resumeOf(qint64 id, bool inDoubtToo, const config::SendLimits& limits = {}) {
        ResumeRequest r;
        r.broadcast = id;
        r.send.server = request().server;
        r.limits = limits;
        r.inDoubtToo = inDoubtToo;
        return r;
    }
    // Lets the run go to its end, through its waits; its outcome.
    BroadcastOutcome toEnd(const std::function<void()>& begin, qint64 step = 61) {
        outcomes_.clear();
        begin();
        EXPECT_TRUE(throughWaits([&] { return !outcomes_.empty(); }, step));
        return outcomes_.empty() ? BroadcastOutcome{} : outcomes_.back();
    }

    // How often the server took each address, by the address in lower case.
    QHash<QString, int> takenCounts() const {
        QHash<QString, int> counts;
        for (const QString& a : received()) ++counts[a.toLower()];
        return counts;
    }

    // The one unfinished broadcast of the journal.
    JournalEntry onlyUnfinished(database::Databases& dbs) {
        const std::vector<JournalEntry> all = UnfinishedBroadcasts(dbs);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? JournalEntry{} : all.front();
    }

    std::vector<BroadcastOutcome> outcomes_;
};

}  // namespace kestrom::mail::test
