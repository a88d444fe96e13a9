/*
 * Opens a pair of databases in a temporary folder around each test, has a helper process lock a
 * database file, and turns a thrown KestromError into its number. The list helpers go through
 * dbs_, so they need SetUp() to have succeeded.
 */
#include "tests/database/database_fixture.h"

#include <QFile>

#include "database/mail_list_table.h"
#include "platform/kestrom_error.h"
#include "tests/support/mail_lists.h"

namespace kestrom::database::test {

void DatabaseTest::SetUp() {
    ASSERT_TRUE(folder_.isValid());
    dbs_ = std::make_unique<Databases>(folder_.path());
    ASSERT_EQ(OpenDatabases(*dbs_), 0);
}

void DatabaseTest::TearDown() {
    // dbs_ is still null when SetUp() stopped at the folder check.
    if (dbs_) CloseDatabases(*dbs_);
}

void DatabaseTest::makeList(const QString& name, const QStringList& list) {
    kestrom::test::MakeMailList(*dbs_->ListDb, name, list);
}

QStringList DatabaseTest::addresses(const QString& list) {
    return kestrom::test::ListAddresses(*dbs_->ListDb, list);
}

ExclusiveHolder::ExclusiveHolder(const QString& path) {
    process_.start(QStringLiteral(HOLD_DATABASE), {path});
    if (!process_.waitForStarted(5000)) return;
    // A started process may not have its lock yet, so holding_ waits for the word "locked". Five
    // seconds without output leave it false.
    while (process_.waitForReadyRead(5000)) {
        if (process_.readAll().contains("locked")) {
            holding_ = true;
            return;
        }
    }
}

ExclusiveHolder::~ExclusiveHolder() {
    // Closing the input is the helper's cue to end; it is killed if it does not.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
}

int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const KestromError& e) {
        return e.number();
    }
    return 0;
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace kestrom::database::test
