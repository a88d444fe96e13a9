/*
 * Checks LDIF exports byte by byte and through ReadLdif, which gives the entries of a file as
 * JSON. An export writes one person for each address and then a group that names them as members;
 * a scratch file exists while it runs and must be gone afterwards. Some tests export through
 * exportLdif and look at the file and the boxes, while others hand an ExportRequest to ExportRun
 * or runExport to see signals, counters and the failed step. The group and the scratch file take
 * their names from fakes_.clock, so a test that expects a certain name sets the clock before it
 * exports.
 */
#include "export/ldif_export.h"

#include <QStandardPaths>
#include <optional>

#include "tests/export/export_fixture.h"

namespace kestrom::exports::test {
namespace {

// Lists hidden files as well, so that a scratch file left behind cannot go unnoticed.
QStringList ScratchFiles() {
    return QDir(ScratchFolder()).entryList({QStringLiteral("~ke*")}, QDir::Files | QDir::Hidden);
}

// The exact entry for an address that LDIF can carry as it is, with the blank line that ends it.
// An address that needs escaping or base64 does not come out in this form.
QByteArray Person(const char* a) {
    const QByteArray v(a);
    return "dn: cn=" + v + ",mail=" + v + "\r\ncn: " + v + "\r\ngivenname: " + v +
           "\r\nObjectClass: top\r\nObjectClass: person\r\nmail: " + v + "\r\n\r\n";
}

// An attribute that is missing gives an empty list, since toArray() returns an empty array for a
// value that is not one. A comparison then fails instead of crashing.
QStringList Strings(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray()) out << v.toString();
    return out;
}

// The (attribute, value) pairs of a dn as the parser split it.
QList<QPair<QString, QString>> Parts(const QJsonValue& parts) {
    QList<QPair<QString, QString>> out;
    for (const QJsonValue& p : parts.toArray()) {
        out << qMakePair(p.toArray()[0].toString(), p.toArray()[1].toString());
    }
    return out;
}

// The group's name is year, month and day without leading zeros, then the seconds since midnight:
// 1999, 3, 5 and 10 * 3600 + 5 = 36005 make 19993536005. An address that is in two lists is
// written twice, both as a person and as a member.
TEST_F(ExportTest, LdifHoldsAPersonPerRowThenTheGroupNamedByTheClock) {
    fakes_.clock.date = QDate(1999, 3, 5);
    fakes_.clock.time = QTime(10, 0, 5);
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ann@example.com"), QStringLiteral("Bob@Example.com")});
    makeList(QStringLiteral("Neighbours"), {QStringLiteral("ann@example.com")});
    const QString file = out_ + QStringLiteral("/friends.ldif");
    // The lists are named here in the opposite order to the one expected in the file, where the
    // two rows of Friends come before the one of Neighbours.
    exportLdif(file, {QStringLiteral("Neighbours"), QStringLiteral("Friends")});
    EXPECT_EQ(FileBytes(file), Person("ann@example.com") + Person("Bob@Example.com") +
                                   Person("ann@example.com") +
                                   "dn: cn=19993536005KestromMail\r\n"
                                   "cn: 19993536005KestromMail\r\n"
                                   "ObjectClass: top\r\n"
                                   "ObjectClass: groupOfNames\r\n"
                                   "member: cn=ann@example.com,mail=ann@example.com\r\n"
                                   "member: cn=Bob@Example.com,mail=Bob@Example.com\r\n"
                                   "member: cn=ann@example.com,mail=ann@example.com\r\n");
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    // Three people and the group.
    EXPECT_EQ(ReadLdif(file).size(), 4);
    EXPECT_TRUE(ScratchFiles().isEmpty());
}

TEST_F(ExportTest, TheScratchFileIsNamedByTheClockAndRemovedAfterwards) {
    fakes_.clock.date = QDate(1999, 3, 5);
    fakes_.clock.time = QTime(10, 0, 5);
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    makeList(QStringLiteral("Empty"), {});
    ExportRun run(*dbs_, fakes_.clock);
    QStringList seen, shown;
    std::vector<ExportCounters> counted;
    std::optional<ExportOutcome> outcome;
    // The handlers are connected before start(), so the first signals are not missed. shown
    // gathers list names and the formatting step in one sequence, which lets their order be
    // checked.
    QObject::connect(&run, &ExportRun::listStarted, [&](const QString& name) { shown << name; });
    QObject::connect(&run, &ExportRun::countersChanged,
                     [&](const ExportCounters& c) { counted.push_back(c); });
    QObject::connect(&run, &ExportRun::formattingGroup, [&] {
        // The scratch file can be seen only while the export runs, so its name is taken here, when
        // the group is about to be written.
        seen = ScratchFiles();
        shown << QStringLiteral("formatting");
    });
    QObject::connect(&run, &ExportRun::finished, [&](const ExportOutcome& o) { outcome = o; });
    ExportRequest request;
    // The blanks around Friends must be dropped: the list is found, and it is announced by its
    // bare name.
    request.lists = {QStringLiteral(" Friends "), QStringLiteral("Empty")};
    request.file = out_ + QStringLiteral("/a");
    run.start(request);
    // start() returns while the export is still running, so the test has to wait for finished to
    // fill outcome.
    EXPECT_TRUE(run.isRunning());
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(run.isRunning());
    ASSERT_EQ(seen.size(), 1);
    // 36005 is again the seconds since midnight at 10:00:05. What follows the dash is left open.
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("~ke36005-"))) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].endsWith(QStringLiteral(".tmp")));
    EXPECT_TRUE(ScratchFiles().isEmpty());
    // An empty list is announced like any other, and the group comes after the last list.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Friends"), QStringLiteral("Empty"),
                                  QStringLiteral("formatting")}));
    ASSERT_FALSE(counted.empty());
    // Empty adds nothing to the count, so the total is the one address of Friends.
    EXPECT_EQ(counted.back().toExport, 1);
    EXPECT_EQ(outcome->end, ExportEnd::Completed);
    EXPECT_EQ(outcome->counters.toExport, 1);
    EXPECT_EQ(outcome->counters.exported, 1);
    EXPECT_EQ(outcome->file, out_ + QStringLiteral("/a.ldif"));
    EXPECT_EQ(ReadLdif(outcome->file).size(), 2);
}

// A name without .ldif gets it, and .ldi is replaced by it, while .LDIF and .Ldif stay as typed.
// If the new name is already taken, the export is not lost: it stays complete under the typed
// name, and a box says so.
TEST_F(ExportTest, TheLdifFileTakesTheExtensionUnlessThatReplacesAFile) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("ann@example.com")});
    struct Case {
        const char* typed;
        const char* existing;  // a file there before, or nullptr
        const char* ends;      // the name the export ends with
        bool refused;
    };
    const Case cases[] = {
        {"out", nullptr, "out.ldif", false},      {"out.ldi", nullptr, "out.ldif", false},
        {"out.LDIF", nullptr, "out.LDIF", false}, {"Out.Ldif", nullptr, "Out.Ldif", false},
        {"out", "out.ldif", "out", true},         {"out.ldi", "out.ldif", "out.ldi", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A folder for each case, so that an out.ldif made by one case does not block the rename
        // in the next.
        const QString folder = out_ + QStringLiteral("/rename") + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.existing != nullptr) {
            WriteFile(folder + u'/' + QString::fromLatin1(c.existing), "keep\r\n");
        }
        fakes_.ui.clear();
        exportLdif(folder + u'/' + QString::fromLatin1(c.typed), {QStringLiteral("Friends")});
        QStringList expected{QString::fromLatin1(c.ends)};
        if (c.existing != nullptr) expected << QString::fromLatin1(c.existing);
        // Sorted to match the listing by name. Comparing the whole folder also shows that no file
        // is left under the old name after a rename.
        expected.sort();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
        EXPECT_EQ(ReadLdif(folder + u'/' + QString::fromLatin1(c.ends)).size(), 2);
        const auto boxes = fakes_.ui.boxes();
        if (!c.refused) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        // The file that was there first must keep its content; the export is not added to it
        // either.
        EXPECT_EQ(FileBytes(folder + u'/' + QString::fromLatin1(c.existing)), "keep\r\n");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Error 58: File already exists: \"") + folder +
                                     u'/' + QString::fromLatin1(c.existing) +
                                     QStringLiteral("\" is there already, so the export keeps "
                                                    "the name  \"") +
                                     folder + u'/' + QString::fromLatin1(c.typed) +
                                     QStringLiteral("\"."));
        EXPECT_EQ(boxes[0].title, QStringLiteral("SetTextImport()"));
        EXPECT_EQ(fakes_.ui.beeps(), 1);
    }
}

// The characters here have a meaning in a dn or at the start of an LDIF value. Each address must
// come back from the parser unchanged, as a person's dn and attributes and as a member of the
// group.
TEST_F(ExportTest, EveryAddressGivesLdifThatAParserReadsBack) {
    const QStringList special = {
        QStringLiteral("plain@example.com"),       QStringLiteral("a,b@example.com"),
        QStringLiteral("x+y@example.com"),         QStringLiteral("quote\"d@example.com"),
        QStringLiteral("back\\slash@example.com"), QStringLiteral("<lt@example.com"),
        QStringLiteral("gt>x@example.com"),        QStringLiteral("semi;colon@example.com"),
        QStringLiteral("a=b@example.com"),         QStringLiteral("#hash@example.com"),
        QStringLiteral(":colon@example.com"),      QStringLiteral("m\u00fcller@example.de"),
        QStringLiteral("o'brien@example.com")};
    makeList(QStringLiteral("Odd"), special);
    const QString file = out_ + QStringLiteral("/odd.ldif");
    exportLdif(file, {QStringLiteral("Odd")});
    const QJsonArray records = ReadLdif(file);
    // One person for each address, in the order of the list, and the group last. The loop below
    // relies on this when it pairs records[i] with special[i].
    ASSERT_EQ(records.size(), special.size() + 1);
    for (qsizetype i = 0; i < special.size(); ++i) {
        SCOPED_TRACE(special[i].toStdString());
        const QJsonObject person = records[i].toObject();
        const QJsonObject attrs = person[QStringLiteral("attrs")].toObject();
        // The parser must split the dn into just two parts. A comma or plus sign left unescaped in
        // the address would give more parts or other values.
        EXPECT_EQ(Parts(person[QStringLiteral("parts")]),
                  (QList<QPair<QString, QString>>{{QStringLiteral("cn"), special[i]},
                                                  {QStringLiteral("mail"), special[i]}}));
        for (const char* attr : {"cn", "givenname", "mail"}) {
            EXPECT_EQ(Strings(attrs[QString::fromLatin1(attr)]), QStringList{special[i]}) << attr;
        }
        EXPECT_EQ(Strings(attrs[QStringLiteral("ObjectClass")]),
                  (QStringList{QStringLiteral("top"), QStringLiteral("person")}));
    }
    const QJsonObject group = records.last().toObject();
    const QJsonArray members = group[QStringLiteral("members")].toArray();
    ASSERT_EQ(members.size(), special.size());
    for (qsizetype i = 0; i < special.size(); ++i) {
        EXPECT_EQ(Parts(members[i]),
                  (QList<QPair<QString, QString>>{{QStringLiteral("cn"), special[i]},
                                                  {QStringLiteral("mail"), special[i]}}));
    }
    // Only what LDIF cannot carry as it is changes form.
    const QByteArray bytes = FileBytes(file);
    EXPECT_TRUE(bytes.startsWith(Person("plain@example.com")));
    // An apostrophe needs no escape.
    EXPECT_TRUE(bytes.contains("\r\ncn: o'brien@example.com\r\n"));
    // The comma is escaped in the dn, where it would separate parts, but the cn line below carries
    // it plain.
    EXPECT_TRUE(bytes.contains("\r\ndn: cn=a\\,b@example.com,mail=a\\,b@example.com\r\n"));
    EXPECT_TRUE(bytes.contains("\r\ncn: a,b@example.com\r\n"));
    // A value that starts with a colon, or holds a letter outside ASCII such as the one in the
    // next check, is written in base64, which the double colon announces.
    EXPECT_TRUE(bytes.contains("\r\ncn:: " + QByteArray(":colon@example.com").toBase64() + "\r\n"));
    EXPECT_TRUE(bytes.contains(
        "\r\ncn:: " + QStringLiteral("m\u00fcller@example.de").toUtf8().toBase64() + "\r\n"));
}

// Exporting to an existing .ldif file adds to it. A blank line has to part the new entries from
// the old, or the parser would read the first new person as more lines of the entry before it.
TEST_F(ExportTest, ExportsAddedToAnLdifFileStayApartFromItsLastEntry) {
    fakes_.clock.time = QTime(8, 0, 0);
    makeList(QStringLiteral("Alpha"),
             {QStringLiteral("a1@example.com"), QStringLiteral("a2@example.com")});
    makeList(QStringLiteral("Beta"), {QStringLiteral("b1@example.com")});
    makeList(QStringLiteral("Empty"), {});
    const QString twice = out_ + QStringLiteral("/twice.ldif");
    exportLdif(twice, {QStringLiteral("Alpha")});
    // A later time gives the second group a name of its own.
    fakes_.clock.time = QTime(9, 0, 0);
    exportLdif(twice, {QStringLiteral("Beta")});
    const QString unfinished = out_ + QStringLiteral("/unfinished.ldif");
    WriteFile(unfinished, "dn: cn=x\r\ncn: x");  // no line end at all
    // The file ends in the middle of a line, so the export must end that line as well as leave a
    // blank one. An empty list keeps people out of the result.
    exportLdif(unfinished, {QStringLiteral("Empty")});

    const QJsonArray first = ReadLdif(twice);
    // Two people and their group, then one person and the second group.
    ASSERT_EQ(first.size(), 5);
    const QString day = QString::number(fakes_.clock.date.year()) +
                        QString::number(fakes_.clock.date.month()) +
                        QString::number(fakes_.clock.date.day());
    // The first export ran at 8:00, which is 8 * 3600 = 28800 seconds. The date is put together
    // without leading zeros, as the export does it.
    EXPECT_EQ(first[2].toObject()[QStringLiteral("dn")].toString(),
              QStringLiteral("cn=") + day + QStringLiteral("28800KestromMail"));
    EXPECT_EQ(first[2].toObject()[QStringLiteral("members")].toArray().size(), 2);
    EXPECT_EQ(first[3].toObject()[QStringLiteral("dn")].toString(),
              QStringLiteral("cn=b1@example.com,mail=b1@example.com"));
    // The second group names the one address of its own export and none of Alpha's.
    EXPECT_EQ(first[4].toObject()[QStringLiteral("members")].toArray().size(), 1);

    const QJsonArray second = ReadLdif(unfinished);
    ASSERT_EQ(second.size(), 2);
    // The old entry keeps its single cn, so nothing was joined to its unfinished last line.
    EXPECT_EQ(
        Strings(second[0].toObject()[QStringLiteral("attrs")].toObject()[QStringLiteral("cn")]),
        QStringList{QStringLiteral("x")});
    const QJsonObject group = second[1].toObject();
    // An export without addresses still writes its group, with no members.
    EXPECT_TRUE(group[QStringLiteral("members")].toArray().isEmpty());
    EXPECT_EQ(Strings(group[QStringLiteral("attrs")].toObject()[QStringLiteral("ObjectClass")]),
              (QStringList{QStringLiteral("top"), QStringLiteral("groupOfNames")}));
}

// Each case fails while a file is being opened, before any address is exported. The box names the
// file, or the folder for a scratch file, and gives an error number with the system's own reason
// in brackets.
TEST_F(ExportTest, LdifFilesThatCannotBeOpenedSayWhyAndTheScratchFileGoes) {
    makeList(QStringLiteral("Many"), Numbered(QStringLiteral("Many"), 40));
    SmallDevice noNodes(out_ + QStringLiteral("/nonodes"), 64 * 1024, 1);
    ASSERT_TRUE(QDir().mkpath(out_ + QStringLiteral("/folder.ldif")));
    const QString readOnly = readOnlyFolder();
    const QString missing = out_ + QStringLiteral("/missing/folder");
    const QString cannotOpen = QStringLiteral("Cannot open output File  \"");
    // An empty scratchFolder leaves the choice to the export. readOnly marks the case that has to
    // run without special rights.
    struct Case {
        const char* name;
        QString file;
        QString scratchFolder;
        bool readOnly;
        ExportStep step;
        QString box;
    };
    std::vector<Case> cases = {
        {"a folder",
         out_ + QStringLiteral("/folder.ldif"),
         {},
         false,
         ExportStep::OpenOutput,
         cannotOpen + out_ +
             QStringLiteral("/folder.ldif\".\nError 75: Path/File access error (Is a directory).")},
        {"a read-only folder",
         readOnly + QStringLiteral("/x.ldif"),
         {},
         true,
         ExportStep::OpenOutput,
         cannotOpen + readOnly +
             QStringLiteral("/x.ldif\".\nError 70: Permission denied (Permission denied).")},
        {"a missing folder",
         missing + QStringLiteral("/x.ldif"),
         {},
         false,
         ExportStep::OpenOutput,
         cannotOpen + missing +
             QStringLiteral("/x.ldif\".\nError 75: Path/File access error (No such file or "
                            "directory).")},
        {"no scratch file", out_ + QStringLiteral("/noscratch.ldif"), missing, false,
         ExportStep::OpenScratch,
         QStringLiteral("Cannot open temporary output file in  \"") + missing +
             QStringLiteral("\".\nError 75: Path/File access error (No such file or directory).")},
    };
    // This case needs a mounted device and is left out where there is none. The device then has no
    // room for a new file, so the opening itself fails with error 61.
    if (noNodes.mounted()) {
        cases.push_back({"a full device",
                         noNodes.folder() + QStringLiteral("/x.ldif"),
                         {},
                         false,
                         ExportStep::OpenOutput,
                         cannotOpen + noNodes.folder() +
                             QStringLiteral("/x.ldif\".\nError 61: Disk full (No space left on "
                                            "device).")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest request;
        request.lists = {QStringLiteral("Many")};
        request.file = c.file;
        request.scratchFolder = c.scratchFolder;
        std::unique_ptr<AsOrdinaryUser> user;
        // A superuser is not held back by folder permissions, so this case would not fail without
        // the change of user.
        if (c.readOnly) user = std::make_unique<AsOrdinaryUser>();
        const ExportOutcome outcome = runExport(request);
        // Ends the change of user before the checks, so that they and the next case run as before.
        user.reset();
        EXPECT_EQ(outcome.end, ExportEnd::Failed);
        // The step tells the two kinds of failure apart; the wording of the message below depends
        // on it.
        EXPECT_EQ(outcome.failedStep, c.step);
        EXPECT_EQ(outcome.counters.exported, 0);
        const ExportMessage message = FailureMessage(ExportFormat::Ldif, outcome);
        EXPECT_EQ(message.text, c.box);
        EXPECT_EQ(message.title, QStringLiteral("Mail List Export"));
        EXPECT_TRUE(ScratchFiles().isEmpty());
    }
    // When the scratch file cannot be opened, nothing may reach the output file.
    EXPECT_TRUE(FileBytes(out_ + QStringLiteral("/noscratch.ldif")).isEmpty());
    EXPECT_FALSE(QFile::exists(readOnly + QStringLiteral("/x.ldif")));
}

}  // namespace
}  // namespace kestrom::exports::test
