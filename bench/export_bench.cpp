// A text export (comma) and an LDIF export of one Mail List of 1,000,000
// addresses against writing the same bytes with one buffered stream: once
// from addresses already in memory, and once reading them with one plain
// statement as the export must. Each figure is the best of three runs.

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/quiet_ui.h"
#include "database/mail_list_table.h"
#include "export/ldif_export.h"
#include "export/text_export.h"
#include "platform/clock.h"

using namespace kestrom;

namespace {

class FixedClock final : public Clock {
public:
    QDate today() const override { return {2026, 1, 2}; }
    QTime timeOfDay() const override { return {10, 0, 5}; }
    double secondsSinceMidnight() const override { return 36005; }
};

const std::string kGroup = "20261236005KestromMail";

void MakeList(database::Databases& dbs, long n) {
    database::CreateMailListTable(*dbs.ListDb, QStringLiteral("Million"));
    SQLite::Database& c = dbs.ListDb->connection();
    c.exec("BEGIN");
    SQLite::Statement insert(c, "INSERT INTO Million (email_address) VALUES (?1)");
    for (long i = 0; i < n; ++i) {
        insert.bind(1, "subscriber" + std::to_string(i) + "@mail" + std::to_string(i % 997) +
                           ".example.com");
        insert.exec();
        insert.reset();
    }
    c.exec("COMMIT");
}

// Gives every address of the list, in order.
using Source = std::function<void(const std::function<void(const std::string&)>&)>;

void WriteText(const std::string& path, const Source& addresses) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    long n = 0;
    bool open = false;
    addresses([&](const std::string& a) {
        out << a << ',';
        open = true;
        if (n % 10 == 0 && n > 0) {
            out << "\r\n";
            open = false;
        }
        ++n;
    });
    if (open) out << "\r\n";
}

void WriteLdif(const std::string& path, const Source& addresses) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    std::string members = "dn: cn=" + kGroup + "\r\ncn: " + kGroup +
                          "\r\nObjectClass: top\r\nObjectClass: groupOfNames\r\n";
    addresses([&](const std::string& a) {
        out << "dn: cn=" << a << ",mail=" << a << "\r\ncn: " << a << "\r\ngivenname: " << a
            << "\r\nObjectClass: top\r\nObjectClass: person\r\nmail: " << a << "\r\n\r\n";
        members += "member: cn=" + a + ",mail=" + a + "\r\n";
    });
    out << members;
}

QByteArray Digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000L;
    QTemporaryDir folder;
    database::Databases dbs(folder.path());
    database::OpenDatabases(dbs);
    MakeList(dbs, n);

    bench::QuietUi ui;
    FixedClock clock;
    const QString text = folder.path() + QStringLiteral("/exported.txt");
    const QString ldif = folder.path() + QStringLiteral("/exported.ldif");
    const QString streamed = folder.path() + QStringLiteral("/streamed");
    struct Kind {
        const char* name;
        QString file;
        std::function<void(const exports::ExportContext&)> exportIt;
        std::function<void(const std::string&, const Source&)> stream;
        double seconds = 0, peakMiB = 0;
    };
    Kind kinds[] = {
        {"text, comma", text,
         [&](const exports::ExportContext& c) { exports::SetTextImport(c, text, u","_qs); },
         WriteText},
        {"LDIF", ldif, [&](const exports::ExportContext& c) { exports::SetLdifExport(c, ldif); },
         WriteLdif},
    };
    // The exports first, so that the peak memory is theirs.
    for (Kind& kind : kinds) {
        kind.seconds = bench::Best(3, [&] {
            QFile::remove(kind.file);
            exports::ExportCounters counters;
            kind.exportIt({dbs, ui, clock, {QStringLiteral("Million")}, counters, {}});
        });
        kind.peakMiB = bench::PeakMiB();
    }

    std::vector<std::string> inMemory;
    inMemory.reserve(static_cast<size_t>(n));
    {
        SQLite::Statement rows(dbs.ListDb->connection(),
                               "SELECT email_address FROM Million ORDER BY rowid");
        while (rows.executeStep()) inMemory.push_back(rows.getColumn(0).getString());
    }
    const Source fromMemory = [&](const auto& each) {
        for (const std::string& a : inMemory) each(a);
    };
    const Source fromStatement = [&](const auto& each) {
        SQLite::Statement rows(dbs.ListDb->connection(),
                               "SELECT email_address FROM Million ORDER BY rowid");
        while (rows.executeStep()) each(rows.getColumn(0).getString());
    };
    std::printf("%-12s %8s %9s %9s %9s %7s %7s %12s\n", "export", "MiB", "export s", "memory s",
                "read+w s", "vs mem", "vs read", "peak MiB");
    for (const Kind& kind : kinds) {
        const double memorySeconds = bench::Best(3, [&] {
            QFile::remove(streamed);
            kind.stream(streamed.toStdString(), fromMemory);
        });
        const QByteArray reference = Digest(streamed);
        const double readSeconds = bench::Best(3, [&] {
            QFile::remove(streamed);
            kind.stream(streamed.toStdString(), fromStatement);
        });
        std::printf("%-12s %8.1f %9.2f %9.2f %9.2f %6.0f%% %6.0f%% %12.1f\n", kind.name,
                    static_cast<double>(QFileInfo(kind.file).size()) / (1024.0 * 1024.0),
                    kind.seconds, memorySeconds, readSeconds, 100.0 * memorySeconds / kind.seconds,
                    100.0 * readSeconds / kind.seconds, kind.peakMiB);
        if (Digest(kind.file) != reference || Digest(streamed) != reference) {
            std::printf("the export's bytes differ from the stream's\n");
            return 1;
        }
    }
    database::CloseDatabases(dbs);
    return 0;
}
