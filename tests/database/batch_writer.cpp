// Adds addresses to a Mail List inside a batch, says "added", then waits as
// an import waits on a slow server, until it is killed:
// "batch_writer FOLDER COUNT".
#include <QCoreApplication>
#include <cstdio>

#include "database/address_store.h"
#include "database/list_database.h"
#include "database/mail_list_table.h"
#include "platform/clock.h"

using namespace kestrom;
using namespace kestrom::database;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    Databases dbs(QString::fromLocal8Bit(argv[1]));
    if (OpenDatabases(dbs) != 0) return 1;
    CreateMailListTable(*dbs.ListDb, QStringLiteral("L"));
    SystemClock clock;
    std::unique_ptr<Recordset> rs;
    if (OpenTable(dbs, rs, QStringLiteral("L"), false) != 0) return 1;
    Workspace::Batch batch(dbs.workspace);
    const int count = QByteArray(argv[2]).toInt();
    for (int i = 0; i < count; ++i) {
        if (AddRecord(dbs.workspace, *rs, QStringLiteral("user%1@example.com").arg(i), kMailListRow,
                      clock) != 0) {
            return 1;
        }
    }
    std::puts("added");
    std::fflush(stdout);
    return app.exec();
}
