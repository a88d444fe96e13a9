// Fills a data folder with a few Mail Lists and saved messages, for the
// screenshot: make_sample_data <application folder>.

#include <QCoreApplication>
#include <cstdio>

#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "shell/message_store.h"

using namespace kestrom;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_data FOLDER\n");
        return 2;
    }
    database::Databases dbs(QString::fromLocal8Bit(argv[1]));
    // A status other than 0 ends the run before any list or message is written.
    if (database::OpenDatabases(dbs) != 0) return 1;
    const std::pair<const char*, QStringList> lists[] = {
        {"Customers_2026", {QStringLiteral("ann@example.com"), QStringLiteral("bob@example.org")}},
        {"Newsletter", {QStringLiteral("carol@example.net")}},
        {"Volunteers", {}},
    };
    for (const auto& [name, addresses] : lists) {
        const QString table = QString::fromLatin1(name);
        // A table already in the folder is kept with its rows, so only missing lists are created.
        // Volunteers has no addresses, so the loop below adds nothing to it.
        if (!dbs.ListDb->tableExists(table)) database::CreateMailListTable(*dbs.ListDb, table);
        for (const QString& a : addresses) {
            // A table name cannot be a bound parameter, so it is quoted into the statement, while
            // the address is bound as ?1. OR IGNORE skips a row that would break a uniqueness
            // constraint instead of failing on it.
            dbs.ListDb->execute(QStringLiteral("INSERT OR IGNORE INTO ") +
                                    database::QuoteIdentifier(table) +
                                    QStringLiteral(" (email_address) VALUES (?1)"),
                                {a});
        }
    }
    shell::StoreMessage(dbs, QStringLiteral("Spring offer"), QStringLiteral("Our spring offer"),
                        QStringLiteral("Dear customer,\n\nspring is here."));
    shell::StoreMessage(dbs, QStringLiteral("Welcome"), QStringLiteral("Welcome to the list"),
                        QStringLiteral("Thank you for subscribing."));
    // The status of closing becomes the exit code, so a caller sees 0 only when that succeeded
    // too.
    return database::CloseDatabases(dbs);
}
