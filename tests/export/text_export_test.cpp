/*
 * Checks what a text export writes and reports: how addresses fall into lines, which delimiter
 * follows them, and what happens with an existing file, an empty list, a growing table or a path
 * that cannot be opened. One test runs ExportRun directly so that it can act on its signals; the
 * others drive the wizard, through exportText or, where result labels must be read, through
 * runWizard. The lists are made first, then exported, and the file's bytes are compared, or the
 * warning and labels when no file can be written. An export to an existing file appends, so
 * independent results need separate file names.
 */
#include "export/text_export.h"

#include <optional>

#include "tests/export/export_fixture.h"

namespace kestrom::exports::test {
namespace {

// The lines a text export should hold: the addresses in order, so many to a
// line, each followed by the delimiter.
QList<QByteArray> Expected(const QStringList& addresses, const std::vector<int>& perLine,
                           const QByteArray& delimiter) {
    QList<QByteArray> lines;
    // Runs on across the lines, so perLine cuts one continuous sequence of addresses.
    qsizetype next = 0;
    for (int count : perLine) {
        QByteArray line;
        for (int i = 0; i < count; ++i) line += addresses[next++].toUtf8() + delimiter;
        lines << line;
    }
    // Catches counts that leave addresses over. They must not add up to more than there are
    // either, since the loop indexes before this check.
    EXPECT_EQ(next, addresses.size());
    return lines;
}

// A line ends after the 11th address, then after 10 more, and also where a list ends. First and
// Second hold 15 and 8: 11 fill a line, the other 4 end with their list, 6 of Second bring the
// running count to 21, and 2 are left.
TEST_F(ExportTest, TextLinesHoldElevenThenTenAddressesCountedAcrossLists) {
    makeList(QStringLiteral("Big"), Numbered(QStringLiteral("Big"), 25));
    makeList(QStringLiteral("First"), Numbered(QStringLiteral("First"), 15));
    makeList(QStringLiteral("Second"), Numbered(QStringLiteral("Second"), 8));
    makeList(QStringLiteral("Three"), Numbered(QStringLiteral("Three"), 3));
    struct Case {
        const char* name;
        QStringList lists;
        int option;
        // Extra steps on the delimiter page, for the cases that need more than the option; empty
        // for the rest.
        std::function<void(QDialog&)> onDelimiterPage;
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
         [](QDialog& w) {
             // The spaces are typed but not expected in the file, so the delimiter has to be
             // trimmed.
             QTest::keyClicks(Find<QLineEdit>(w, QStringLiteral("txtDelim")),
                              QStringLiteral(" | "));
         },
         {3},
         "|"},
        {"other chosen, nothing typed: the comma stays",
         {QStringLiteral("Three")},
         1,
         [](QDialog& w) { click(w, QStringLiteral("optDelim(2)")); },
         {3},
         ","},
        {"other typed, then cleared",
         {QStringLiteral("Three")},
         2,
         [](QDialog& w) {
             // Clearing the box is not the same as never typing in it: here the delimiter becomes
             // empty and the three addresses run together on one line, where the case above keeps
             // the comma.
             QLineEdit* other = Find<QLineEdit>(w, QStringLiteral("txtDelim"));
             QTest::keyClicks(other, QStringLiteral("x"));
             other->clear();
         },
         {3},
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, as an export to an existing one would add to it.
        const QString file =
            out_ + QStringLiteral("/case") + QString::number(++n) + QStringLiteral(".txt");
        exportText(file, c.option, c.lists, c.onDelimiterPage);
        QStringList addresses;
        for (const QString& list : c.lists) {
            // The expected addresses are read back from the table, so they come in the order its
            // rows are read.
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
    // Option 5 puts each address on its own line, so the second run can be told from the comma
    // line of the first.
    exportText(file, 5, {QStringLiteral("Friends")});
    EXPECT_EQ(FileBytes(file), QByteArray("ann@example.com,Bob@Example.com,\r\n"
                                          "ann@example.com\r\nBob@Example.com\r\n"));
}

TEST_F(ExportTest, AListWithoutRowsWritesNothingAndTheExportGoesOn) {
    makeList(QStringLiteral("Empty"), {});
    makeList(QStringLiteral("One"), {QStringLiteral("one@example.com")});
    const QString file = out_ + QStringLiteral("/some.txt");
    QString toExport, total;
    // Driven step by step because the result labels have to be read while the wizard still exists.
    // No delimiter is chosen on the way, so the tab expected below is the page's default.
    runWizard([&](QDialog& w) {
        next(w);
        click(w, QStringLiteral("optExport(1)"));
        next(w);
        type(w, QStringLiteral("txtExpFile"), file);
        next(w);
        selectLists(w, {QStringLiteral("Empty"), QStringLiteral("One")});
        next(w);
        runExport(w);
        toExport = label(w, QStringLiteral("lblResults(1)"));
        total = label(w, QStringLiteral("lblResults(3)"));
        EXPECT_EQ(label(w, QStringLiteral("lblResults(5)")), QStringLiteral("\"One\""));
    });
    // The empty list leaves no blank line behind, and the counts below are those of One alone.
    EXPECT_EQ(FileBytes(file), QByteArray("one@example.com\t\r\n"));
    EXPECT_EQ(toExport, QStringLiteral(" 1"));
    EXPECT_EQ(total, QStringLiteral(" 1"));
}

// An import may add to a list while it is exported: the export writes the
// rows the list held when it began, as many as it counted.
TEST_F(ExportTest, RowsAddedToAListWhileItIsExportedAreLeftForTheNextExport) {
    const QStringList first = Numbered(QStringLiteral("Growing"), 3000);
    makeList(QStringLiteral("Growing"), first);
    ExportRun run(*dbs_, fakes_.clock);
    std::optional<ExportOutcome> outcome;
    // The rows go in once the export has announced the list, so the table grows to 3005 while both
    // counters must stay at 3000.
    QObject::connect(&run, &ExportRun::listStarted, [&] {
        for (int i = 1; i <= 5; ++i) {
            dbs_->ListDb->execute(QStringLiteral("INSERT INTO Growing (email_address) VALUES (?1)"),
                                  {QStringLiteral("late.%1@example.com").arg(i)});
        }
    });
    QObject::connect(&run, &ExportRun::finished, [&](const ExportOutcome& o) { outcome = o; });
    ExportRequest request;
    request.format = ExportFormat::Text;
    request.lists = {QStringLiteral("Growing")};
    request.file = out_ + QStringLiteral("/growing.txt");
    request.delimiter = QString::fromUtf16(kNewLineDelimiter);
    run.start(request);
    // A fatal check, since the outcome is read through the optional from here on.
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->end, ExportEnd::Completed);
    EXPECT_EQ(outcome->counters.toExport, 3000);
    EXPECT_EQ(outcome->counters.exported, 3000);
    EXPECT_EQ(FileBytes(request.file), first.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

TEST_F(ExportTest, TextFilesThatCannotBeOpenedSayWhyAndTheWizardFinishes) {
    makeList(QStringLiteral("Many"), Numbered(QStringLiteral("Many"), 40));
    // The single node is taken by the root folder of the mount, so creating a file there fails
    // although its 64 KB are free.
    SmallDevice noNodes(out_ + QStringLiteral("/nonodes"), 64 * 1024, 1);
    ASSERT_TRUE(QDir().mkpath(out_ + QStringLiteral("/folder.txt")));
    const QString readOnly = readOnlyFolder();
    struct Case {
        const char* name;
        QString file;
        bool readOnly;
        const char* reason;
    };
    // Two cases share Error 75; the system's words in brackets tell them apart.
    std::vector<Case> cases = {
        {"a folder", out_ + QStringLiteral("/folder.txt"), false,
         "Error 75: Path/File access error (Is a directory)."},
        {"a read-only folder", readOnly + QStringLiteral("/list.txt"), true,
         "Error 70: Permission denied (Permission denied)."},
        {"a missing folder", out_ + QStringLiteral("/missing/list.txt"), false,
         "Error 75: Path/File access error (No such file or directory)."},
    };
    // Without the mount the folder is a plain one in which the file could be created, so the case
    // is left out.
    if (noNodes.mounted()) {
        cases.push_back({"a full device", noNodes.folder() + QStringLiteral("/list.txt"), false,
                         "Error 61: Disk full (No space left on device)."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes from the case before would otherwise count against the one warning expected here.
        fakes_.ui.clear();
        QString caption, result, total;
        runWizard([&](QDialog& w) {
            next(w);
            click(w, QStringLiteral("optExport(1)"));
            next(w);
            type(w, QStringLiteral("txtExpFile"), c.file);
            next(w);
            selectLists(w, {QStringLiteral("Many")});
            next(w);
            std::unique_ptr<AsOrdinaryUser> user;
            // Root passes over permission bits, so the read-only case needs an ordinary user. The
            // guard covers the export alone and is dropped before the labels are read.
            if (c.readOnly) user = std::make_unique<AsOrdinaryUser>();
            runExport(w);
            user.reset();
            result = label(w, QStringLiteral("vseWizLabel(5)"));
            total = label(w, QStringLiteral("lblResults(3)"));
        });
        expectOneWarning(QStringLiteral("Cannot open Text File  \"") + c.file +
                             QStringLiteral("\".\n") + QString::fromLatin1(c.reason),
                         QStringLiteral("Mail List Export"));
        EXPECT_EQ(result, QStringLiteral("The Mail List Export failed: no address reached  \"") +
                              c.file +
                              QStringLiteral("\". Click on Done to return to the Kestrom main "
                                             "window."));
        EXPECT_EQ(total, QStringLiteral(" 0"));
        // Asks isFile rather than exists, because in the first case a folder of that name is
        // there.
        EXPECT_FALSE(QFileInfo(c.file).isFile());
    }
}

}  // namespace
}  // namespace kestrom::exports::test
