#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "addresses/address_rules.h"
#include "platform/kestrom_error.h"

namespace kestrom::test {

// A target list as a set without regard to case; records what went in.
class FakeTarget final : public addresses::AddressTarget {
public:
    bool IsAbsent(const QString& address) override { return !keys_.contains(address.toLower()); }
    int Add(const QString& address) override {
        if (failAt == ++attempts_) {
            return StatusOf(KestromError(failWith, QStringLiteral("The disk is full.")));
        }
        keys_.insert(address.toLower());
        added.push_back(address);
        return 0;
    }

    QStringList added;
    int failAt = 0;  // the insert (counted from 1) that fails with failWith; 0 none
    int failWith = 3026;

private:
    QSet<QString> keys_;
    int attempts_ = 0;
};

}  // namespace kestrom::test
