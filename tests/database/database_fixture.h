#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "database/list_database.h"

namespace kestrom::database::test {

// Both database files, opened in a fresh temporary application folder.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A Mail List with the given addresses.
    void makeList(const QString& name, const QStringList& addresses);
    QStringList addresses(const QString& list);

    QTemporaryDir folder_;
    std::unique_ptr<Databases> dbs_;
};

// Another process holding a database file exclusively while it lives.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const QString& path);
    ~ExclusiveHolder();
    bool holding() const { return holding_; }

private:
    QProcess process_;
    bool holding_ = false;
};

// The number of the error the action threw; 0 when none.
int ErrorOf(const std::function<void()>& action);

QByteArray FileBytes(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);

}  // namespace kestrom::database::test
