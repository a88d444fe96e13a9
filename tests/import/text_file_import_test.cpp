/*
 * Drives the import wizard through whole runs over text files and reads back the list, the four
 * counters, the message boxes and the buttons. prepare() walks to the results page and run()
 * presses Next and waits for the end. A test that must act during a run presses Next itself,
 * queues a zero timer that fires between two slices, then waits. The wizard, the databases and the
 * recorded boxes outlast a single run, so a test that loops over cases takes a new list name and
 * closes the wizard each time, and clears the boxes where a case shows one.
 */
#include "import/text_file_import.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "database/list_database.h"
#include "platform/window_helpers.h"
#include "tests/import/small_disk.h"
#include "tests/import/wizard_fixture.h"

namespace kestrom::import::test {
namespace {

using kestrom::test::UiEvent;

// Begins with the quote that closes the file name: a case puts the opening words and the name in
// front and this after them.
const QString kNoAddressesEnd = QStringLiteral(
    "\".  If you feel Kestrom\nshould have found one or more Email addresses in this file, you "
    "may\nwish to check the Delimiter type and try again.");

// Root reads every file; without these two capabilities it meets a file's
// permissions like any other user. Only the calling thread changes.
class WithoutFileOverride {
public:
    // Leaves changed_ false on each early return. For an ordinary user that still counts as ok(),
    // since there is nothing to drop; for root it means the permission case cannot be tested and
    // the test must stop.
    WithoutFileOverride() {
        if (geteuid() != 0) return;
        // Version 3 splits the capability sets over two 32-bit structs, hence the arrays of two.
        // The pid in the header stays zero, which means the calling thread.
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        // Both capabilities have numbers below 32, so their bits are in the first struct. Just the
        // effective set is cleared: the permitted set keeps them, which is what lets the
        // destructor raise them again.
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    // Puts the saved sets back even when a failed ASSERT leaves the scope early. It must run on
    // the thread that built the object, as capabilities belong to a thread.
    ~WithoutFileOverride() {
        if (changed_) syscall(SYS_capset, &header_, saved_);
    }
    // False when the process is root and could not drop them.
    bool ok() const { return geteuid() != 0 || changed_; }

private:
    // Filled in by the constructor and used again by the destructor, so the restoring call names
    // the same version and thread.
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// The delimiter options by index, as the cases below use them: 0 Tab, 1 comma, 2 colon, 3
// semicolon, 4 space, 5 none, 6 other, 7 brackets. The text for Other is typed in just for option
// 6.
class TextFileImportTest : public WizardTest {
protected:
    // To the results page with the file and the delimiter option chosen.
    void prepare(const QString& path, int delimiter = 5, const QString& other = QString(),
                 const QString& target = QStringLiteral("Imported")) {
        open();
        next();
        chooseType(kTextFile);
        next();
        // An ASSERT in a helper leaves the helper alone. The test is marked as failed but goes on
        // after the call, so later failures in the same test may merely follow from this one.
        ASSERT_EQ(page(), kTextFilePage);
        TypeInto(*find<QLineEdit>(QStringLiteral("txtImpFile")), path);
        clickOption(Indexed("optDelim", delimiter));
        if (delimiter == 6) QTest::keyClicks(find<QLineEdit>(QStringLiteral("txtDelim")), other);
        toResults(target);
    }
    // Next on the results page, then the end of the run.
    void run() {
        // Here Next starts the import instead of turning a page. It returns before the run is
        // over, so the checks have to come after the wait.
        next();
        waitForEnd();
    }
    // A separate step for tests that put something between Next and the wait. It returns void
    // because ASSERT_TRUE needs that.
    void waitForEnd() { ASSERT_TRUE(waitForDone(120000)); }
    // A file of the given number of distinct addresses, one a line.
    QString manyAddresses(const QString& name, int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) bytes += "user" + QByteArray::number(i) + "@example.com\n";
        return writeFile(name, bytes);
    }
};

// Each delimiter option hands its delimiter to the scan.
TEST_F(TextFileImportTest, EachDelimiterKindCutsItsCandidates) {
    // These two addresses come back in many of the cases, which is why a case needs a list of its
    // own.
    const QString john = QStringLiteral("john@example.com");
    const QString mary = QStringLiteral("mary@example.net");
    struct Case {
        const char* what;
        int option;
        const char* other;
        QByteArray file;
        QStringList added;
        int candidates;
    };
    const Case cases[] = {
        {"none",
         5,
         "",
         "write to john-smith@example.com today\nName <mary@example.net>\n",
         {QStringLiteral("smith@example.com"), mary},
         2},
        {"tab", 0, "", "john@example.com\tmary@example.net\n", {john, mary}, 2},
        // A Tab does not end an address when Comma is chosen.
        {"comma with a tab", 1, "", "john@example.com\tmary@example.net\n", {}, 2},
        {"comma", 1, "", "john@example.com,mary@example.net\n", {john, mary}, 2},
        {"colon", 2, "", "Name:john@example.com:x\n", {john}, 1},
        {"semicolon", 3, "", "john@example.com;mary@example.net\n", {john, mary}, 2},
        {"space", 4, "", "to john@example.com mary@example.net,x\n", {john}, 2},
        {"other", 6, " ; ", "john@example.com;mary@example.net\n", {john, mary}, 2},
        // Other with an empty box is no delimiter at all.
        {"other empty",
         6,
         "",
         "write to john-smith@example.com today\n",
         {QStringLiteral("smith@example.com")},
         1},
        {"brackets",
         7,
         "",
         "John Smith <john@example.com>, Mary Jones <mary@example.net>\n",
         {john, mary},
         2},
        {"CR, CR LF and LF",
         1,
         "",
         "a@example.com\rb@example.net\r\nc@example.org\nd@example.info",
         {QStringLiteral("a@example.com"), QStringLiteral("b@example.net"),
          QStringLiteral("c@example.org"), QStringLiteral("d@example.info")},
         4},
        // The mark at the start of a file saved as UTF-8 does not stick to
        // the first address.
        {"a byte-order mark",
         1,
         "",
         "\xEF\xBB\xBFjohn@example.com,mary@example.net\n",
         {john, mary},
         2},
        {"UTF-8 names",
         5,
         "",
         "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m <zoe@example.com>\nJos\xc3\xa9 <jose@example.net>\n",
         {QStringLiteral("zoe@example.com"), QStringLiteral("jose@example.net")},
         2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list for each case; in a shared one, addresses added by an earlier case would
        // count as duplicates.
        const QString list = QStringLiteral("List%1").arg(++n);
        prepare(writeFile(QStringLiteral("%1.txt").arg(list), c.file), c.option,
                QString::fromLatin1(c.other), list);
        run();
        EXPECT_EQ(addresses(list), c.added);
        // In these files a refused candidate is malformed, and the first counter leaves those out,
        // so it equals the number added. For a comma with a tab, the counters at 0, 1 and 3 read
        // 0, 2 and 0.
        EXPECT_EQ(figures()[0], QString::number(c.added.size()));
        EXPECT_EQ(figures()[1], QString::number(c.candidates - c.added.size()));
        EXPECT_EQ(figures()[3], QString::number(c.added.size()));
        // The streamed text is evaluated just when the check fails, so front() is called with at
        // least one box present.
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
        closeWizard();
    }
}

// The counters, the end of the run, and a second run of the same file after
// going back: all its addresses are then duplicates.
TEST_F(TextFileImportTest, CountsTheRunAndCountsASecondRunAsDuplicates) {
    const QString path = writeFile(QStringLiteral("Members.txt"),
                                   "a@example.com\nA@EXAMPLE.COM\njohn.smith@example.com\n"
                                   "Bob <b@example.net>\n");
    prepare(path);
    EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
              QStringLiteral("Kestrom is now ready to complete the Import operation. Please click "
                             "on Next to continue."));
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    // Taken after the setup, so the comparison below counts the rebuilds of the run alone.
    const int rebuilds = main_->rebuilds;
    run();
    // The first counter takes in duplicates but not the malformed address: a, A and b make 3. The
    // second takes in both kinds: A and john.smith make 2. The third is the second as a percentage
    // of the first, 2 / 3 = 66.67, and the last is what was added.
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("3"), QStringLiteral("2"),
                                      QStringLiteral("66.67"), QStringLiteral("2")}));
    EXPECT_EQ(addresses(QStringLiteral("Imported")),
              (QStringList{QStringLiteral("a@example.com"), QStringLiteral("b@example.net")}));
    EXPECT_EQ(results(10)->text(), QStringLiteral("MEMBERS.TXT"));
    EXPECT_FALSE(results(9)->isVisible());
    EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
              QStringLiteral("Operation completed. Click on Done to return to the Kestrom main "
                             "window."));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(button(i)->isEnabled()) << i;
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Done"));
    EXPECT_EQ(storedCount(QStringLiteral("Imported")), 2);
    EXPECT_EQ(main_->rebuilds, rebuilds + 1);
    // The run has to let go of the list and end its batch by itself, before the wizard closes.
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    EXPECT_FALSE(dbs_->workspace.inBatch());
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    // Back goes to the target page, and coming forward again must reset the label, the button and
    // the counters. Without the reset, the second run would add to the figures of the first.
    back();
    EXPECT_EQ(page(), kTargetPage);
    next();
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
              QStringLiteral("Kestrom is now ready to complete the Import operation. Please click "
                             "on Next to continue."));
    EXPECT_EQ(figures(), (QStringList(4, QStringLiteral("0"))));
    run();
    // Now a and b are in the list too, so the 4 candidates are all refused while the first counter
    // is 3 again: 4 / 3 = 133.33. A percentage above 100 is expected here.
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("3"), QStringLiteral("4"),
                                      QStringLiteral("133.33"), QStringLiteral("0")}));
    EXPECT_EQ(addresses(QStringLiteral("Imported")).size(), 2);

    next();  // Done
    // The deletion of the wizard is a posted event. No event loop runs at this point to deliver
    // it, so it is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard_.isNull());
}

TEST_F(TextFileImportTest, ANameOfAnExistingListInAnotherCaseMergesIntoIt) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("anne@example.org")});
    prepare(textFile_, 5, {}, QStringLiteral("FRIENDS"));
    run();
    EXPECT_EQ(tables(), QStringList{QStringLiteral("Friends")});
    EXPECT_EQ(addresses(QStringLiteral("Friends")),
              (QStringList{QStringLiteral("anne@example.org"), QStringLiteral("bob@example.net")}));
    EXPECT_EQ(propertiesRows(), 1);
    EXPECT_EQ(storedCount(QStringLiteral("Friends")), 2);
}

// The name typed has 39 + 5 = 44 characters. The first 40 are kept, ending in "c", and "defg" is
// dropped; the table and the stored count must both go by the shortened name.
TEST_F(TextFileImportTest, AFortyCharacterNameNamesTheNewList) {
    const QString name = QStringLiteral("Subscribers_of_the_winter_newsletter_ab");
    ASSERT_EQ(name.size(), 39);
    prepare(textFile_, 5, {}, name + QStringLiteral("cdefg"));
    run();
    EXPECT_EQ(tables(), QStringList{name + u'c'});
    EXPECT_EQ(addresses(name + u'c').size(), 2);
    EXPECT_EQ(storedCount(name + u'c'), 2);
}

// Walks the pages by hand, since prepare() names the target instead of picking it from the list
// box.
TEST_F(TextFileImportTest, AnExistingListChosenFromTheListReceivesTheAddresses) {
    // An empty list that sorts before Friends and takes row 0. An import that ignored the chosen
    // row would be seen to fill the wrong list.
    makeList(QStringLiteral("Clients"), {});
    makeList(QStringLiteral("Friends"), {QStringLiteral("bob@example.net")});
    open();
    next();
    chooseType(kTextFile);
    next();
    satisfy(kTextFilePage);
    next();
    clickOption(Indexed("optTarget", 1));
    auto* lists = find<QListWidget>(Indexed("lstImport", 1));
    lists->setCurrentRow(1);
    ASSERT_EQ(lists->currentItem()->text(), QStringLiteral("Friends"));
    next();
    run();
    EXPECT_EQ(addresses(QStringLiteral("Friends")),
              (QStringList{QStringLiteral("bob@example.net"), QStringLiteral("anne@example.org")}));
    EXPECT_EQ(figures()[1], QStringLiteral("1"));
}

// The path is kept as chosen; the dialog opens in the home folder first and
// in the chosen file's folder after.
TEST_F(TextFileImportTest, BrowseShowsThePathAsChosen) {
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Lists")));
    const QString chosen =
        writeFile(QStringLiteral("Lists/Friends.TXT"), "Amy <amy@example.com>\n");
    open();
    next();
    chooseType(kTextFile);
    next();
    auto* box = find<QLineEdit>(QStringLiteral("txtImpFile"));
    EXPECT_TRUE(box->hasFocus());
    auto* browse = find<QPushButton>(QStringLiteral("cmdImpFile"));
    // The answers of the two dialogs, in order. The first has a blank on each side, which must not
    // reach the box. The second is a null string, as from a cancelled dialog, and must leave the
    // path as it was.
    fakes_.ui.fileNames = {u' ' + chosen + u' ', QString()};
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(box->text(), chosen);
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(box->text(), chosen);
    std::vector<UiEvent> dialogs;
    // Other kinds of event are recorded in the same list, so the file dialogs are picked out
    // first.
    for (const UiEvent& e : fakes_.ui.events) {
        if (e.kind == UiEvent::Kind::OpenFile) dialogs.push_back(e);
    }
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].text, QStringLiteral("Open Text File"));
    EXPECT_EQ(dialogs[0].folder, QDir::homePath());
    EXPECT_EQ(dialogs[1].folder, folder_.filePath(QStringLiteral("Lists")));

    next();
    satisfy(kTargetPage);
    next();
    run();
    // The results page shows the file name in capitals, while the box kept the case of the path.
    EXPECT_EQ(results(10)->text(), QStringLiteral("FRIENDS.TXT"));
    EXPECT_EQ(addresses(QStringLiteral("Imported")),
              QStringList{QStringLiteral("amy@example.com")});
}

// What a file that cannot be read as a list of addresses shows; whatever
// went in before a failure stays in the list.
TEST_F(TextFileImportTest, AFileThatGivesNoAddressesSaysWhy) {
    // 104,857,600 bytes without a line end, after one good line. The good address goes in before
    // the long line stops the scan.
    QByteArray longLine(100 * 1024 * 1024, 'x');
    const QString huge = writeFile(QStringLiteral("huge.txt"), "anne@example.org\n" + longLine);
    // Gives the memory back before the cases run; the file on disk is what they need.
    longLine.clear();
    longLine.squeeze();
    const QString locked = writeFile(QStringLiteral("locked.txt"), "anne@example.org\n");
    // Write permission alone, so that opening the file for reading is refused.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // Holds zero bytes, so its length must come from sizeof, less one for the terminator; taken as
    // a C string it would end at "PK". The address before the zero bytes is added and the one
    // after them is not.
    static const char binary[] = "anne@example.org\nPK\0\0\x03\x04 bob@example.net\n";

    struct Case {
        const char* what;
        QString path;
        QString title;  // of the one box shown
        QString text;
        QStringList added;
    };
    // The title tells where a run stopped: GetFileAddrs() when the file cannot be opened,
    // FileGetAddress() when the scan fails part way, and Text File Import when the content is at
    // fault.
    const Case cases[] = {
        {"missing",
         folder_.filePath(QStringLiteral("gone.txt")),
         QStringLiteral("GetFileAddrs()"),
         QStringLiteral("Error 53: File not found"),
         {}},
        {"a folder",
         folder_.path(),
         QStringLiteral("GetFileAddrs()"),
         QStringLiteral("Error 75: Path/File access error"),
         {}},
        {"no permission",
         locked,
         QStringLiteral("GetFileAddrs()"),
         QStringLiteral("Error 70: Permission denied"),
         {}},
        {"empty",
         writeFile(QStringLiteral("empty.txt"), ""),
         QStringLiteral("Text File Import"),
         QStringLiteral("No Email addresses were found in  \"empty.txt") + kNoAddressesEnd,
         {}},
        {"no at sign, a UTF-8 name",
         writeFile(QStringLiteral("Brief f\u00fcr Zo\u00eb.txt"), "Dear all,\r\nno addresses.\r\n"),
         QStringLiteral("Text File Import"),
         QStringLiteral("No Email addresses were found in  \"Brief f\u00fcr Zo\u00eb.txt") +
             kNoAddressesEnd,
         {}},
        {"binary",
         writeFile(QStringLiteral("archive.zip"), QByteArray(binary, sizeof binary - 1)),
         QStringLiteral("Text File Import"),
         QStringLiteral("\"archive.zip\"  is not a Text File."),
         {QStringLiteral("anne@example.org")}},
        {"a 100 MB line",
         huge,
         QStringLiteral("FileGetAddress()"),
         QStringLiteral("Error 6: Overflow"),
         {QStringLiteral("anne@example.org")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString list = QStringLiteral("List%1").arg(++n);
        prepare(c.path, 5, {}, list);
        {
            // Covers the run alone, as the file is opened there. Without it, root would read
            // locked.txt and that case would show no error. The capabilities are back before the
            // checks and the next case.
            WithoutFileOverride asUser;
            ASSERT_TRUE(asUser.ok());
            run();
        }
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u) << boxTexts().back().toStdString();
        EXPECT_EQ(boxes[0].title, c.title);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
        EXPECT_EQ(addresses(list), c.added);
        // The stored count must match the list after an error too, as in the last two cases, where
        // one address went in first.
        EXPECT_EQ(storedCount(list), c.added.size());
        EXPECT_TRUE(button(2)->isEnabled());
        EXPECT_EQ(results(10)->text(), QFileInfo(c.path).fileName().toUpper());
        fakes_.ui.clear();
        closeWizard();
    }
}

// The long address has 60 + 12 = 72 characters. Unlike a malformed one it enters the first counter
// as well as the second, so the figures are 2 and 1, 1 / 2 = 50.00 percent, with 1 added. It is no
// error and shows no box.
TEST_F(TextFileImportTest, AnAddressTooLongForTheListIsCountedAndTheScanGoesOn) {
    const QByteArray tooLong = QByteArray(60, 'a') + "@example.com";
    prepare(writeFile(QStringLiteral("long.txt"), tooLong + "\nbob@example.net\n"));
    run();
    EXPECT_EQ(figures(), (QStringList{QStringLiteral("2"), QStringLiteral("1"),
                                      QStringLiteral("50.00"), QStringLiteral("1")}));
    EXPECT_EQ(addresses(QStringLiteral("Imported")),
              QStringList{QStringLiteral("bob@example.net")});
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

// A disk that fills during the run, at a commit of the batch in the middle
// of the run or at its last: one error box, and the counters say what
// reached the list.
TEST_F(TextFileImportTest, AFullDiskGivesOneErrorAndCountsWhatTheListHolds) {
    // Written before a small disk is mounted or a limit is set: at 428,890 bytes, the input is
    // itself larger than the 262,144 allowed.
    const QString input = manyAddresses(QStringLiteral("many.txt"), 20000);
    const struct {
        const char* what;
        bool commitEveryWrite;
    } cases[] = {{"a commit in the middle", true}, {"the last commit", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString data = folder_.filePath(QStringLiteral("small%1").arg(++n));
        // Declared inside the loop, so each case has its own disk and the folder is unmounted when
        // the case ends.
        std::unique_ptr<SmallDisk> disk;
        if (!InFileSizeChild()) {
            disk = std::make_unique<SmallDisk>(data, 256 * 1024);
            if (!disk->mounted()) {
                // The child runs this whole test, both cases included, so the parent has nothing
                // left to do and returns.
                EXPECT_TRUE(PassesWithFileSizeLimit(256 * 1024));
                return;
            }
        }
        moveData(data);
        prepare(input);
        if (c.commitEveryWrite) {
            // The time point is shared because the workspace keeps the lambda after this block
            // ends. Each reading is a second later than the last, which makes each write due for a
            // commit, so the disk fills at a commit in mid-run.
            auto now = std::make_shared<std::chrono::steady_clock::time_point>();
            dbs_->workspace.setTimeSource([now] { return *now += std::chrono::seconds(1); });
        }
        // Comes after the data is moved and the pages are filled in, so in the first case the
        // setup is free of the limit. The limit then stays for the rest of the process, and the
        // second case runs under it from the start.
        if (InFileSizeChild()) LimitFileSizes();
        run();
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u) << boxTexts().back().toStdString();
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error ")))
            << boxes[0].text.toStdString();
        EXPECT_FALSE(dbs_->workspace.inBatch());
        const QStringList list = addresses(QStringLiteral("Imported"));
        // Were all 20000 there, the disk would not have filled and the checks around this one
        // would prove nothing.
        EXPECT_LT(list.size(), 20000);
        // Compared with what the list really holds: addresses lost with a failed commit must not
        // be counted as imported.
        EXPECT_EQ(figures()[3], QString::number(list.size()));
        EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
                  QStringLiteral("The import failed. Total addresses imported before it stopped: "
                                 "%1. Click on Done to return to the Kestrom main window.")
                      .arg(list.size()));
        fakes_.ui.clear();
        closeWizard();
        // The databases have their files on the small disk, so they are closed before `disk` is
        // destroyed at the end of the loop body.
        main_.reset();
        database::CloseDatabases(*dbs_);
    }
}

// Truncated between two slices of the run: the scan ends where the file
// now ends, and the list, the counters and the stored count agree.
TEST_F(TextFileImportTest, AFileThatShrinksWhileReadEndsCleanly) {
    const QString path = manyAddresses(QStringLiteral("shrinking.txt"), 20000);
    prepare(path);
    // Not run(), which would wait for the end before the timer could be set.
    next();
    // After the run's first slice, which was queued by Next.
    QTimer::singleShot(0, [&] { QFile::resize(path, 0); });
    waitForEnd();
    const QStringList list = addresses(QStringLiteral("Imported"));
    // The two bounds prove that the file shrank during the run: the first slice had added
    // something, and the rest was never read.
    EXPECT_GT(list.size(), 0);
    EXPECT_LT(list.size(), 20000);
    EXPECT_EQ(figures()[3], QString::number(list.size()));
    EXPECT_EQ(storedCount(QStringLiteral("Imported")), list.size());
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

// A lookup that fails ends the scan with its error: it does not count the
// rest of the file as addresses already in the list.
TEST_F(TextFileImportTest, AFailedLookupEndsTheScanWithItsError) {
    prepare(manyAddresses(QStringLiteral("many.txt"), 20000));
    next();
    // Takes the table away between two slices, so that the next lookup fails with an SQL error.
    QTimer::singleShot(0,
                       [&] { dbs_->ListDb->execute(QStringLiteral("DROP TABLE \"Imported\"")); });
    waitForEnd();
    const auto boxes = fakes_.ui.boxes();
    // More than one box is allowed, since other steps may fail without the table too. The first
    // must be the error of the scan.
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("FileGetAddress()"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error "))) << boxes[0].text.toStdString();
    // The addresses are distinct and the list began empty, so a figure above 0 would mean failed
    // lookups were taken for duplicates.
    EXPECT_EQ(figures()[1], QStringLiteral("0"));
}

// Cancel, by its button or by Escape, stops the run between two slices:
// what went in stays and is counted, and the page says the import was
// cancelled.
TEST_F(TextFileImportTest, CancelStopsTheRunAndKeepsWhatWentIn) {
    const QString path = manyAddresses(QStringLiteral("many.txt"), 20000);
    const struct {
        const char* what;
        std::function<void(TextFileImportTest&)> cancel;
    } ways[] = {
        {"the button",
         [](TextFileImportTest& t) { QTest::mouseClick(t.button(2), Qt::LeftButton); }},
        {"Escape", [](TextFileImportTest& t) { QTest::keyClick(t.wizard_, Qt::Key_Escape); }},
    };
    int n = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // The second way needs a new list as well: in the first one, the addresses already
        // imported would be duplicates and fewer would be added.
        const QString list = QStringLiteral("List%1").arg(++n);
        prepare(path, 5, {}, list);
        const int rebuilds = main_->rebuilds;
        bool onlyCancel = false;
        next();
        QTimer::singleShot(0, [&] {
            // Read before cancelling, as the buttons change once the run stops. It starts as
            // false, so a timer that did not fire fails the test too.
            onlyCancel =
                button(2)->isEnabled() && !button(0)->isEnabled() && !button(1)->isEnabled();
            way.cancel(*this);
        });
        waitForEnd();
        EXPECT_TRUE(onlyCancel);
        // Escape during a run must stop the run and leave the window open to show the result.
        ASSERT_FALSE(wizard_.isNull());
        const QStringList added = addresses(list);
        EXPECT_GT(added.size(), 0);
        EXPECT_LT(added.size(), 20000);
        EXPECT_EQ(figures()[3], QString::number(added.size()));
        EXPECT_EQ(storedCount(list), added.size());
        EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
                  QStringLiteral("The import was cancelled. Total addresses imported before it "
                                 "stopped: %1. Click on Done to return to the Kestrom main "
                                 "window.")
                      .arg(added.size()));
        // A cancelled run has changed the list as well, so it brings the same single rebuild as a
        // completed one.
        EXPECT_EQ(main_->rebuilds, rebuilds + 1);
        EXPECT_FALSE(database::AnyListHeld(*dbs_));
        EXPECT_FALSE(dbs_->workspace.inBatch());
        EXPECT_TRUE(fakes_.ui.boxes().empty());
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(button(i)->isEnabled()) << i;
        closeWizard();
    }
}

// The run answers events between its slices; closing the window then stops
// it, keeps what went in and stores the count.
TEST_F(TextFileImportTest, ClosingTheWindowDuringARunStopsIt) {
    prepare(manyAddresses(QStringLiteral("many.txt"), 20000));
    const int rebuilds = main_->rebuilds;
    next();
    QTimer::singleShot(0, [&] { wizard_->close(); });
    // Waits for the wizard to be destroyed, for at most a minute. The counters go with the window,
    // so the checks below use the list and its stored count.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard_.isNull(); }, 60000));
    const QStringList list = addresses(QStringLiteral("Imported"));
    EXPECT_GT(list.size(), 0);
    EXPECT_LT(list.size(), 20000);
    EXPECT_EQ(storedCount(QStringLiteral("Imported")), list.size());
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    EXPECT_FALSE(dbs_->workspace.inBatch());
    EXPECT_EQ(main_->rebuilds, rebuilds + 1);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

// Asking for the wizard again while it runs brings the same one to the
// front; its run goes on to the end.
TEST_F(TextFileImportTest, ASecondWizardDuringARunIsTheSameOne) {
    // Uses a launcher of its own instead of open(), because what is tested is a second call of
    // Show().
    ImportWizardLauncher launcher(context(), [this](const ImportContext&) { return sources(); });
    wizard_ = &launcher.Show();
    next();
    chooseType(kTextFile);
    next();
    find<QLineEdit>(QStringLiteral("txtImpFile"))
        ->setText(manyAddresses(QStringLiteral("many.txt"), 5000));
    next();
    satisfy(kTargetPage);
    next();
    // Stays null if the timer does not fire, and the comparison with the wizard then fails.
    frmImport* again = nullptr;
    next();
    QTimer::singleShot(0, [&] { again = &launcher.Show(); });
    waitForEnd();
    EXPECT_EQ(again, wizard_.data());
    // The full 5000 show that the second Show() neither stopped the run nor started it afresh.
    EXPECT_EQ(addresses(QStringLiteral("Imported")).size(), 5000);
    EXPECT_EQ(figures()[3], QStringLiteral("5000"));
}

}  // namespace
}  // namespace kestrom::import::test
