/*
 * Gives each test a temporary folder with both databases opened in it, a settings store and fake
 * ports, and closes the databases afterwards. The helpers fill lists, remove requests and SMTP
 * settings directly and read back what the code under test left there. A derived fixture with its
 * own SetUp must call this one first, since the helpers use dbs_ and store_.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "config/config_store.h"
#include "database/engine.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "database/mail_lists.h"
#include "tests/support/fakes.h"
#include "tests/support/mail_lists.h"

namespace kestrom::mail::test {

// Both databases and a settings file of their own, with the ports' fakes.
class MailFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        dbs_ = std::make_unique<database::Databases>(folder_.path());
        ASSERT_EQ(database::OpenDatabases(*dbs_), 0);
        store_ = std::make_unique<config::ConfigStore>(folder_.filePath(QStringLiteral("k.conf")));
        store_->EnsureInstalledSections();
    }
    void TearDown() override {
        // A failed assertion can end SetUp before dbs_ is made, and TearDown still runs then.
        if (dbs_) database::CloseDatabases(*dbs_);
    }

    // A Mail List with its properties row, as the program makes them.
    void makeList(const QString& name, const QStringList& addresses) {
        kestrom::test::MakeMailList(*dbs_->ListDb, name, addresses);
        database::SetProperties(*dbs_, fakes_.ui, fakes_.clock, name);
    }
    void addRemoveRequest(const QString& address) {
        dbs_->MainDb->execute(
            QStringLiteral("INSERT INTO Remove (Removes, DateEntered) VALUES (?1, '1/2/26')"),
            {address});
    }
    // The addresses of a list marked sent, or all of them, in order.
    QStringList addresses(const QString& list, bool sentOnly = false) {
        QStringList out;
        // A table name cannot be bound as a parameter, so it is quoted into the text.
        auto rs = dbs_->ListDb->openQuery(
            QStringLiteral("SELECT email_address, email_sent FROM ") +
                database::QuoteIdentifier(list) + QStringLiteral(" ORDER BY email_id"),
            database::RecordsetType::Snapshot, database::RecordsetOption::ReadOnly);
        for (; !rs->isEOF(); rs->moveNext()) {
            // Only -1 counts as sent.
            if (sentOnly && rs->field(QStringLiteral("email_sent")).toInt() != -1) continue;
            out << rs->field(QStringLiteral("email_address")).toString();
        }
        return out;
    }
    // The field goes into the SQL as it stands and must be a column name; the list name is bound.
    QVariant property(const QString& list, const char* field) {
        return dbs_->MainDb->scalar(QStringLiteral("SELECT ") + QString::fromLatin1(field) +
                                        QStringLiteral(" FROM ListProperties WHERE lp_name = ?1"),
                                    {list});
    }
    void setSmtp(const char* name, const QString& value) {
        store_->writeValue(QStringLiteral("SMTP"), QString::fromLatin1(name), value);
    }

    // Declared first and so destroyed last, after the objects that use files in it.
    QTemporaryDir folder_;
    std::unique_ptr<database::Databases> dbs_;
    std::unique_ptr<config::ConfigStore> store_;
    kestrom::test::FakePorts fakes_;
};

}  // namespace kestrom::mail::test
