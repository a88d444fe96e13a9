#include "tests/export/export_fixture.h"

namespace kestrom::exports::test {
namespace {

// The lines a text export should hold: the addresses in order, so many to a
// line, each followed by the delimiter.
QList<QByteArray> Expected(const QStringList& addresses, const std::vector<int>& perLine,
                           const QByteArray& delimiter) {
    QList<QByteArray> lines;
    qsizetype next = 0;
    for (int count : perLine) {
        QByteArray line;
        for (int i = 0; i < count; ++i) line += addresses[next++].toUtf8() + delimiter;
        lines << line;
    }
    EXPECT_EQ(next, addresses.size());
    return lines;
}

TEST_F(ExportTest, TextLinesHoldElevenThenTenAddressesCountedAcrossLists) {
    makeList(QStringLiteral("Big"), Numbered(QStringLiteral("Big"), 25));
    makeList(QStringLiteral("First"), Numbered(QStringLiteral("First"), 15));
    makeList(QStringLiteral("Second"), Numbered(QStringLiteral("Second"), 8));
    makeList(QStringLiteral("Three"), Numbered(QStringLiteral("Three"), 3));
    struct Case {
        const char* name;
        QStringList lists;
        int option;
        std::function<void(frmExport&)> onDelimiterPage;
        std::vector<int> perLine;
        QByteArray delimiter;
    };
    const Case cases[] = {
        {"comma", {QStringLiteral("Big")}, 1, {}, {11, 10, 4}, ","},
        {"semicolon over two lists",
         {QStringLiteral("First"), QStringLiteral("Second")},
         3,
         {},
         {11, 4, 6, 2},
         ";"},
        {"tab", {QStringLiteral("Three")}, 0, {}, {3}, "\t"},
        {"colon", {QStringLiteral("Three")}, 4, {}, {3}, ":"},
        {"new line", {QStringLiteral("Three")}, 5, {}, {1, 1, 1}, ""},
        {"other typed",
         {QStringLiteral("Three")},
         2,
         [](frmExport& w) { QTest::keyClicks(w.txtDelim, QStringLiteral(" | ")); },
         {3},
         "|"},
        {"other chosen, nothing typed: the comma stays",
         {QStringLiteral("Three")},
         1,
         [](frmExport& w) { click(w, QStringLiteral("optDelim(2)")); },
         {3},
         ","},
        {"other typed, then cleared",
         {QStringLiteral("Three")},
         2,
         [](frmExport& w) {
             QTest::keyClicks(w.txtDelim, QStringLiteral("x"));
             w.txtDelim->clear();
         },
         {3},
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file =
            out_ + QStringLiteral("/case") + QString::number(++n) + QStringLiteral(".txt");
        exportText(file, c.option, c.lists, c.onDelimiterPage);
        QStringList addresses;
        for (const QString& list : c.lists) {
            auto rs = dbs_->ListDb->openTable(list);
            for (; !rs->isEOF(); rs->moveNext())
                addresses << rs->field(QStringLiteral("email_address")).toString();
        }
        EXPECT_EQ(Lines(FileBytes(file)), Expected(addresses, c.perLine, c.delimiter));
        EXPECT_TRUE(fakes_.ui.boxes().empty());
    }
}

TEST_F(ExportTest, ASecondTextExportIsAddedAtTheEndOfTheFile) {
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.com"), QStringLiteral("Bob@Example.com")});
    const QString file = out_ + QStringLiteral("/twice.txt");
    exportText(file, 1, {QStringLiteral("Friends")});
    exportText(file, 5, {QStringLiteral("Friends")});
    EXPECT_EQ(FileBytes(file), QByteArray("ann@example.com,Bob@Example.com,\r\n"
                                          "ann@example.com\r\nBob@Example.com\r\n"));
}

TEST_F(ExportTest, AListWithoutRowsWritesNothingAndTheExportGoesOn) {
    makeList(QStringLiteral("Empty"), {});
    makeList(QStringLiteral("One"), {QStringLiteral("one@example.com")});
    const QString file = out_ + QStringLiteral("/some.txt");
    QString toExport, total;
    runWizard([&](frmExport& w) {
        next(w);
        click(w, QStringLiteral("optExport(1)"));
        next(w);
        type(w, QStringLiteral("txtExpFile"), file);
        next(w);
        selectLists(w, {QStringLiteral("Empty"), QStringLiteral("One")});
        next(w);
        next(w);
        toExport = label(w, QStringLiteral("lblResults(1)"));
        total = label(w, QStringLiteral("lblResults(3)"));
        EXPECT_EQ(label(w, QStringLiteral("lblResults(5)")), QStringLiteral("\"One\""));
    });
    EXPECT_EQ(FileBytes(file), QByteArray("one@example.com\t\r\n"));
    EXPECT_EQ(toExport, QStringLiteral(" 1"));
    EXPECT_EQ(total, QStringLiteral(" 1"));
}

TEST_F(ExportTest, TextFilesThatCannotBeWrittenAreReportedAndTheWizardFinishes) {
    makeList(QStringLiteral("Many"), Numbered(QStringLiteral("Many"), 400));
    ASSERT_TRUE(QDir().mkpath(out_ + QStringLiteral("/folder.txt")));
    const QString readOnly = out_ + QStringLiteral("/readonly");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QString cannotOpen =
        QStringLiteral("\".\nThis file may be in use by Another application.");
    struct Case {
        const char* name;
        QString file;
        bool readOnly;
        bool fullDisk;
        QString box;
        const char* title;
    };
    const QString full = out_ + QStringLiteral("/full.txt");
    const Case cases[] = {
        {"a folder", out_ + QStringLiteral("/folder.txt"), false, false,
         QStringLiteral("Cannot open Text File  \"") + out_ + QStringLiteral("/folder.txt") +
             cannotOpen,
         "Mail List Export"},
        {"a read-only folder", readOnly + QStringLiteral("/list.txt"), true, false,
         QStringLiteral("Cannot open Text File  \"") + readOnly + QStringLiteral("/list.txt") +
             cannotOpen,
         "Mail List Export"},
        {"a full disk", full, false, true, FullDiskBox(full), "SetTextImport()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes_.ui.clear();
        QString caption;
        runWizard([&](frmExport& w) {
            next(w);
            click(w, QStringLiteral("optExport(1)"));
            next(w);
            type(w, QStringLiteral("txtExpFile"), c.file);
            next(w);
            selectLists(w, {QStringLiteral("Many")});
            next(w);
            std::unique_ptr<AsOrdinaryUser> user;
            if (c.readOnly) user = std::make_unique<AsOrdinaryUser>();
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fullDisk) limit = std::make_unique<FileSizeLimit>(4096);
            next(w);
            limit.reset();
            user.reset();
            caption = control<QPushButton>(w, QStringLiteral("cmdWiz(1)"))->text();
        });
        EXPECT_EQ(caption, QStringLiteral("&Done"));
        expectOneWarning(c.box, QString::fromLatin1(c.title));
    }
    // What reached the disk before it filled stays, as the export wrote it.
    const QByteArray written = FileBytes(full);
    EXPECT_EQ(written.size(), 4096);
    QByteArray whole;
    const QStringList addresses = Numbered(QStringLiteral("Many"), 400);
    for (int i = 0; i < addresses.size(); ++i) {
        whole += addresses[i].toUtf8() + '\t';
        if (i > 0 && i % 10 == 0) whole += "\r\n";
    }
    EXPECT_TRUE(whole.startsWith(written));
    EXPECT_FALSE(QFile::exists(readOnly + QStringLiteral("/list.txt")));
}

}  // namespace
}  // namespace kestrom::exports::test
