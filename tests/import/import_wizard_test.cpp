/*
 * Drives the import wizard through its own widgets, over the fake sources, store and databases of
 * the WizardTest fixture, and compares pages, message boxes, recorded source calls and held lists
 * with what is expected. A typical test opens the wizard, lets walkTo press Next along the path
 * that kPaths gives for the import type, changes one thing and presses Next or Back. A failure is
 * set on a fake before the step that reaches it. News and download steps end later than the key
 * press that began them, so those tests wait before they look at the buttons.
 */
#include "import/import_wizard.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "config/configuration.h"
#include "platform/window_helpers.h"
#include "tests/import/wizard_fixture.h"

namespace kestrom::import::test {
namespace {

using kestrom::test::UiEvent;

// The pages Next walks through for each import type.
struct PathCase {
    int type;
    std::vector<int> pages;
};
// Page numbers do not rise along a path: an external data source goes from 10 back to 6 and from 7
// to 4. Every path ends on results page 5. Subscriptions skip target page 4, since their list is
// named after the profile.
const PathCase kPaths[] = {
    {kInternetNews, {0, 1, 2, 3, 4, 5}},
    {kExternalDataSource, {0, 1, 10, 6, 7, 4, 5}},
    {kDirectoryServer, {0, 1, 11, 12, 13, 14, 4, 5}},
    {kSubscriptions, {0, 1, 9, 5}},
    {kTextFile, {0, 1, 8, 4, 5}},
};

// A type without an entry gets the first path, so the reference returned is always to an element
// of kPaths and stays valid.
const PathCase& PathOf(int type) {
    for (const PathCase& c : kPaths) {
        if (c.type == type) {
            return c;
        }
    }
    return kPaths[0];
}

// The path walking lives here because it needs the page tables above; opening, pressing and
// filling in pages come from WizardTest.
class ImportWizardTest : public WizardTest {
protected:
    // From the first page to the given page of the type's path, filling in
    // what each page left on the way asks for.
    void walkTo(int type, int target) {
        // The wizard has to stand on the first page. For a text file and the target page, the loop
        // presses Next on 0, 1 and 8, then returns on 4 before that page is filled in, so the
        // caller meets it untouched. A failed ASSERT ends this helper only, not the test that
        // called it.
        for (int p : PathOf(type).pages) {
            if (page() == target) return;
            ASSERT_EQ(page(), p);
            // The pages after this one depend on the type, so it has to be chosen before Next is
            // pressed.
            if (p == kTypePage) chooseType(type);
            satisfy(p);
            next();
        }
        // Reached only if no pass began on the target, as when the target is not on the type's
        // path.
        ASSERT_EQ(page(), target);
    }
    // Button 0 is Back, 1 is Next and 2 is Cancel. All three must agree: in a mixed state both
    // buttonsEnabled(true) and buttonsEnabled(false) return false.
    bool buttonsEnabled(bool enabled) {
        for (int i = 0; i < 3; ++i) {
            if (button(i)->isEnabled() != enabled) return false;
        }
        return true;
    }
};

// Next from every page of every path goes to the next page of the path,
// Back from every page to the one before it.
TEST_F(ImportWizardTest, NextAndBackFollowThePageTablesOfEveryImportType) {
    // The subscription path needs a stored profile: with none its page refuses Next, as the case
    // "no subscription list" below shows.
    ASSERT_EQ(config::PutSubscribeProfile(*store_, QStringLiteral("Friends"),
                                          QStringLiteral("friends"), QStringLiteral("secret")),
              0);
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.type);
        open();
        // No page lies before the first, so Back is disabled here and again at the end of the way
        // back.
        EXPECT_FALSE(button(0)->isEnabled());
        // Starts at 1 because open already shows pages[0]; each pass leaves pages[i - 1] and
        // expects pages[i].
        for (size_t i = 1; i < c.pages.size(); ++i) {
            const int from = page();
            if (from == kTypePage) chooseType(c.type);
            satisfy(from);
            next();
            ASSERT_EQ(page(), c.pages[i]) << "Next from " << from;
            // A page may still be loading when it appears, as the news groups are, so Back is
            // waited for. The results page is left out because a harvest or download keeps the
            // buttons disabled until it ends.
            if (page() != kResultsPage) {
                EXPECT_TRUE(QTest::qWaitFor([this] { return button(0)->isEnabled(); }));
            }
        }
        // A harvest or a download has ended before its buttons come back.
        if (c.type == kInternetNews || c.type == kSubscriptions) {
            ASSERT_TRUE(waitForDone());
        }
        // For a text file i runs from 4 down to 1: Back from 5, 4, 8 and 1 must show 4, 8, 1 and
        // 0.
        for (size_t i = c.pages.size() - 1; i > 0; --i) {
            const int from = page();
            back();
            ASSERT_EQ(page(), c.pages[i - 1]) << "Back from " << from;
        }
        EXPECT_FALSE(button(0)->isEnabled());
        // The streamed text is evaluated only when the expectation fails, so front() is read only
        // if there was a box.
        EXPECT_TRUE(fakes_.ui.boxes().empty()) << boxTexts().front().toStdString();
        closeWizard();
    }
}

// Each check that keeps the user on a page beeps and shows its message.
TEST_F(ImportWizardTest, ChecksKeepThePageWithTheirMessages) {
    const QString invalidName = QStringLiteral("The name is not a valid table name.");
    // The type and page say where walkTo stops. The change then spoils the page or sets up a
    // failing source, and may be empty; text and title are those of the box that must appear.
    struct Case {
        const char* what;
        int type;
        int page;
        std::function<void(ImportWizardTest&)> change;
        QString text;
        QString title;
    };
    // The inner lambda keeps only the pointer, so the name must outlive the case; the string
    // literals passed below do.
    auto targetName = [](const char* name) {
        return [name](ImportWizardTest& t) {
            t.find<QLineEdit>(QStringLiteral("txtTarget"))->setText(QString::fromUtf8(name));
        };
    };
    // A change runs after satisfy, so what it clears or sets is the reason Next refuses. The
    // subscription case needs no change, since this test stores no profile.
    const Case cases[] = {
        {"no news server", kInternetNews, kNewsServerPage,
         [](ImportWizardTest& t) { t.find<QLineEdit>(Indexed("txtImport", 0))->clear(); },
         QStringLiteral("A valid News Server name or IP address is required"),
         QStringLiteral("Connect Error")},
        {"blank file name", kTextFile, kTextFilePage,
         [](ImportWizardTest& t) {
             // Blanks rather than an empty text: a name made of blanks alone counts as missing
             // too.
             t.find<QLineEdit>(QStringLiteral("txtImpFile"))->setText(QStringLiteral("   "));
         },
         QStringLiteral("You must supply an Import Source File name before proceeding."),
         QStringLiteral("Import Text File")},
        {"no target name", kTextFile, kTargetPage, targetName(""),
         QStringLiteral("You must supply a Mail List name or select an\nexisting one from the "
                        "list"),
         QStringLiteral("Set target list")},
        {"a name without a letter", kTextFile, kTargetPage, targetName("123 -"), invalidName,
         QStringLiteral("Set target list")},
        {"a name of a main database table", kTextFile, kTargetPage, targetName("Remove"),
         invalidName, QStringLiteral("Set target list")},
        {"no existing list chosen", kTextFile, kTargetPage,
         [](ImportWizardTest& t) { t.clickOption(Indexed("optTarget", 1)); }, invalidName,
         QStringLiteral("Set target list")},
        {"no subscription list",
         kSubscriptions,
         kSubscriptionPage,
         {},
         QStringLiteral("There are no Subscription Lists configured.  You will need to\n add a "
                        "Subscription List Profile using the  \"Options\"  dialog."),
         QStringLiteral("Subscriptions by Email")},
        {"no data source chosen", kExternalDataSource, kDataSourcesPage,
         [](ImportWizardTest& t) { t.find<QListWidget>(QStringLiteral("lstDataSource"))->clear(); },
         QStringLiteral("You must select an External Data Source before proceeding."),
         QStringLiteral("Mail List Import Wizard")},
        {"no field chosen", kExternalDataSource, kFieldsPage,
         [](ImportWizardTest& t) { t.find<QListWidget>(Indexed("lstImport", 3))->clear(); },
         QStringLiteral("You must select a Source Field before proceeding."),
         QStringLiteral("Kestrom Import")},
        {"no table chosen", kExternalDataSource, kTablesPage,
         [](ImportWizardTest& t) {
             // Next prepares the fields page before showing it, so a failure there keeps the
             // wizard on the tables page. Error 999 is shown as a missing table, without its
             // number.
             t.odbc_->failAt = QStringLiteral("list fields");
             t.odbc_->failWith = 999;
         },
         QStringLiteral("You must select a Table before proceeding."),
         QStringLiteral("Kestrom Import")},
        {"no data sources", kExternalDataSource, kTypePage,
         [](ImportWizardTest& t) {
             // Code 9998 brings the message that there are no sources; 9999, used in a later test,
             // keeps the page without any message.
             t.odbc_->failAt = QStringLiteral("list sources");
             t.odbc_->failWith = 9998;
         },
         QStringLiteral("There are no External Data Sources listed in the ODBC data source "
                        "files. If you think\nyou have received this message in error, notify "
                        "your System Administrator."),
         QStringLiteral("Mail List Import Wizard")},
        {"no group chosen", kInternetNews, kNewsGroupsPage,
         [](ImportWizardTest& t) {
             // The groups stay listed and only the selection goes, so a filled list alone does not
             // let Next pass.
             t.find<QListWidget>(Indexed("lstImport", 0))->clearSelection();
         },
         QStringLiteral("You must select one or more News groups before proceeding."),
         QStringLiteral("Mail List Import Wizard")},
        {"no directory server", kDirectoryServer, kDirServerPage,
         [](ImportWizardTest& t) { t.find<QLineEdit>(QStringLiteral("txtLdapHost"))->clear(); },
         QStringLiteral("A valid Directory Server name or IP address is required"),
         QStringLiteral("Connect Error")},
        {"a port that is no number", kDirectoryServer, kDirServerPage,
         [](ImportWizardTest& t) {
             // The whole text must be a number: the 38 at its front is not taken as the port.
             t.find<QLineEdit>(QStringLiteral("txtLdapPort"))->setText(QStringLiteral("38a9"));
         },
         QStringLiteral("The port must be a number from 1 to 65535; leave it empty for the "
                        "standard port."),
         QStringLiteral("Mail List Import Wizard")},
        {"a bind name without its password", kDirectoryServer, kDirServerPage,
         [](ImportWizardTest& t) {
             // Only the name is filled in here; the page accepts name and password together or
             // neither of them.
             t.find<QLineEdit>(QStringLiteral("txtLdapUser"))
                 ->setText(QStringLiteral("cn=reader,dc=example,dc=com"));
         },
         QStringLiteral("The bind name needs its password. Leave both empty to search the "
                        "directory anonymously."),
         QStringLiteral("Mail List Import Wizard")},
        {"no search base", kDirectoryServer, kDirBasePage,
         [](ImportWizardTest& t) {
             t.find<QLineEdit>(QStringLiteral("txtLdapBase"))->setText(QStringLiteral("  "));
         },
         QStringLiteral("You must supply a Search Base before proceeding. Click on \"Browse\" to "
                        "list the directory's naming contexts."),
         QStringLiteral("Mail List Import Wizard")},
        {"an address attribute with a blank", kDirectoryServer, kDirAttributePage,
         [](ImportWizardTest& t) {
             t.find<QLineEdit>(QStringLiteral("txtLdapAttr"))->setText(QStringLiteral("e mail"));
         },
         QStringLiteral("\"e mail\" is not the name of an attribute."),
         QStringLiteral("Mail List Import Wizard")},
        {"a filter attribute with a blank", kDirectoryServer, kDirFilterPage,
         [](ImportWizardTest& t) {
             // The first row gets a valid name, so the message has to single out the second: index
             // 1 is reported as filter row 2.
             t.find<QComboBox>(Indexed("cboLdapField", 0))->setEditText(QStringLiteral("cn"));
             t.find<QComboBox>(Indexed("cboLdapField", 1))
                 ->setEditText(QStringLiteral("given name"));
         },
         QStringLiteral("The attribute \"given name\" of filter row 2 is not the name of an "
                        "attribute."),
         QStringLiteral("Mail List Import Wizard")},
        {"a failed preparation", kExternalDataSource, kDataSourcesPage,
         [](ImportWizardTest& t) {
             // Unlike 999 and 9998 above, 3026 is shown with its number and text, under a title
             // that names the page switch.
             t.odbc_->failAt = QStringLiteral("list tables");
             t.odbc_->failWith = 3026;
         },
         QStringLiteral("Error 3026: Not enough space on disk."),
         QStringLiteral("vstImport_Switch()")},
    };
    // Each case gets a newly opened wizard, so fields spoiled by one case do not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        walkTo(c.type, c.page);
        // walkTo stops before it fills in its target, so when that is the type page the type is
        // still to be chosen; otherwise Next would follow the one selected at the start.
        if (c.page == kTypePage) chooseType(c.type);
        satisfy(c.page);
        if (c.change) c.change(*this);
        // Drops what the walk recorded, so that the events checked below come from this one Next.
        fakes_.ui.clear();
        next();
        EXPECT_EQ(page(), c.page);
        const auto& events = fakes_.ui.events;
        auto box = std::find_if(events.begin(), events.end(),
                                [](const UiEvent& e) { return e.kind == UiEvent::Kind::Box; });
        ASSERT_NE(box, events.end());
        // The beep is looked up at box - 1, which exists only if the box is not the first event.
        ASSERT_NE(box, events.begin());
        EXPECT_EQ((box - 1)->kind, UiEvent::Kind::Beep);
        EXPECT_EQ(box->text, c.text);
        EXPECT_EQ(box->title, c.title);
        EXPECT_EQ(box->icon, Icon::Exclamation);
        EXPECT_EQ(fakes_.ui.boxes().size(), 1u);
        // Preparing a page may change the pointer, so a refusal has to set it back to the default
        // as well.
        EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
        closeWizard();
    }
}

// Here the fields stay listed and only the selection is cleared, whereas the table above empties
// the list. After the refusal a field is chosen and the import run without a visit to the advanced
// options, so the condition is only that the field is not null.
TEST_F(ImportWizardTest, AMissingSourceFieldEmptiesTheFilterClause) {
    open();
    walkTo(kExternalDataSource, kFieldsPage);
    find<QListWidget>(Indexed("lstImport", 3))->clearSelection();
    next();
    EXPECT_EQ(page(), kFieldsPage);

    satisfy(kFieldsPage);
    next();
    EXPECT_EQ(page(), kTargetPage);
    satisfy(kTargetPage);
    // This Next enters the results page and the one after it starts the import, whereas a news
    // harvest starts as soon as the results page is entered.
    next();
    next();  // the import
    ASSERT_TRUE(waitForDone());
    EXPECT_EQ(odbc_->lastRequest.conditions.text, QStringLiteral("WHERE Contacts IS NOT NULL"));
    EXPECT_EQ(odbc_->lastRequest.field, QStringLiteral("Contacts"));
    EXPECT_EQ(odbc_->lastRequest.table, QStringLiteral("Contacts"));
    EXPECT_EQ(odbc_->lastRequest.dataSource, QStringLiteral("Contacts"));
}

// A source that has reported its failure itself: the page stays without a
// message, and the next attempt prepares the page again.
TEST_F(ImportWizardTest, AReportedDataSourceFailureRefusesQuietlyAndListsAgain) {
    open();
    walkTo(kExternalDataSource, kTypePage);
    chooseType(kExternalDataSource);
    // The Next that leaves the type page lists the sources, so the failure has to be set before
    // it.
    odbc_->failAt = QStringLiteral("list sources");
    odbc_->failWith = 9999;
    next();
    EXPECT_EQ(page(), kTypePage);
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    // An empty failAt lets the listing succeed. The refused attempt was recorded too, so the count
    // below is 2 after one failure and one success.
    odbc_->failAt.clear();
    next();
    EXPECT_EQ(page(), kDataSourcesPage);
    EXPECT_EQ(odbc_->names().count(QStringLiteral("list sources")), 2);
    // Listed now: not again on the next visit.
    back();
    next();
    EXPECT_EQ(odbc_->names().count(QStringLiteral("list sources")), 2);
}

// Pages 3, 6 and 10 are prepared once; page 6 again after another data
// source is chosen, page 7 on every entry.
TEST_F(ImportWizardTest, PagesArePreparedOnceOrAsOftenAsTheirSourceNeeds) {
    // The walk lists sources, tables and fields once each. Going back two pages and forward again
    // repeats only the fields, since the source is the same; the change of row then brings the
    // second listing of the tables.
    open();
    walkTo(kExternalDataSource, kFieldsPage);
    back();
    back();
    EXPECT_EQ(page(), kDataSourcesPage);
    next();
    next();
    EXPECT_EQ(page(), kFieldsPage);
    back();
    back();
    // Another data source, chosen with the keyboard.
    auto* sources = find<QListWidget>(QStringLiteral("lstDataSource"));
    sources->setFocus();
    QTest::keyClick(sources, Qt::Key_Down);
    EXPECT_EQ(sources->currentRow(), 1);
    next();

    // Only the listings and their order matter here, so the unload calls recorded between them are
    // taken out.
    QStringList prepared = odbc_->names();
    prepared.removeAll(QStringLiteral("unload"));
    EXPECT_EQ(prepared, (QStringList{QStringLiteral("list sources"), QStringLiteral("list tables"),
                                     QStringLiteral("list fields"), QStringLiteral("list fields"),
                                     QStringLiteral("list tables")}));
    // The last call carries the row of the newly chosen source, so the tables were not listed for
    // the old one.
    EXPECT_EQ(odbc_->calls.back().detail, QStringLiteral("1"));
}

// The group list is asked for once while the wizard is open, and again
// after an attempt that failed.
TEST_F(ImportWizardTest, TheGroupPageIsPreparedUntilItsListHasLoaded) {
    open();
    news_->loadFails = true;
    walkTo(kInternetNews, kNewsGroupsPage);
    // The load ends after the page has appeared. The buttons come back whether it failed or not,
    // so they mark the end of either attempt.
    ASSERT_TRUE(QTest::qWaitFor([this] { return buttonsEnabled(true); }));
    EXPECT_EQ(find<QListWidget>(Indexed("lstImport", 0))->count(), 0);
    back();
    news_->loadFails = false;
    next();
    ASSERT_TRUE(QTest::qWaitFor([this] { return buttonsEnabled(true); }));
    EXPECT_EQ(find<QListWidget>(Indexed("lstImport", 0))->count(), 2);
    back();
    next();
    // The page was entered three times but loaded twice: the failed attempt, the one that filled
    // the list, and none on the last visit.
    EXPECT_EQ(news_->names().count(QStringLiteral("load")), 2);
    EXPECT_EQ(find<QListWidget>(Indexed("lstImport", 0))->count(), 2);
}

// A harvest that could not start says why and gives the buttons back;
// Next then asks for it again.
TEST_F(ImportWizardTest, AHarvestThatDidNotStartGivesTheButtonsBack) {
    open();
    walkTo(kInternetNews, kTargetPage);
    // Only the Next that leaves the target page asks for the harvest, so setting the failure after
    // the walk is early enough.
    news_->harvestFailure =
        ImportFailure{KestromError(11001, QStringLiteral("unknown")),
                      QStringLiteral("Kestrom Import"), QStringLiteral("not known")};
    satisfy(kTargetPage);
    next();
    EXPECT_EQ(page(), kResultsPage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttonsEnabled(true); }));
    EXPECT_EQ(lastBox().text, QStringLiteral("not known"));
    EXPECT_EQ(lastBox().title, QStringLiteral("Kestrom Import"));
    // The time-out timer must stop with the failed start, or its ticks would go on to report a
    // time-out for a connection that is not there.
    EXPECT_FALSE(netTimer()->isActive());
    // The button keeps its Next text because pressing it here repeats the harvest.
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);
    EXPECT_EQ(news_->lastHarvest.groups, QStringList{QStringLiteral("Contacts")});
    EXPECT_EQ(news_->lastHarvest.server.host, QStringLiteral("news.example.com"));

    news_->harvestFailure.reset();
    next();
    ASSERT_TRUE(waitForDone());
    EXPECT_EQ(news_->names().count(QStringLiteral("harvest")), 2);
    // The target list is released when the harvest ends, while the wizard is still open.
    EXPECT_FALSE(database::IsListHeld(*dbs_, QStringLiteral("Imported")));
}

// The sixteenth tick reports the time-out; the counter is never reset, so a
// second attempt times out at its first tick.
TEST_F(ImportWizardTest, TheNewsConnectionTimesOutAtTheSixteenthTick) {
    open();
    walkTo(kInternetNews, kTargetPage);
    // The fake harvest now stays open after it starts, so the ticks alone move the test on.
    news_->endAtOnce = false;
    satisfy(kTargetPage);
    next();
    ASSERT_EQ(page(), kResultsPage);
    EXPECT_TRUE(netTimer()->isActive());
    EXPECT_EQ(netTimer()->interval(), 1000);
    EXPECT_TRUE(buttonsEnabled(false));
    EXPECT_TRUE(results(9)->isVisible());
    EXPECT_EQ(results(9)->text(), QStringLiteral("Newsgroup: "));

    // Ticks 1 to 15 stay silent and the next one shows the box; at an interval of 1000 ms that is
    // 16 seconds.
    for (int i = 0; i < 15; ++i) tick();
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    tick();
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(lastBox().title, QStringLiteral("Connection timed out"));
    EXPECT_EQ(lastBox().text,
              QStringLiteral("Kestrom is unable to connect to the Network Server at this\n"
                             "time. If you use a modem to connect to the network, try\n"
                             "re-dialing, then run the Import Mail List Wizard again.\n"
                             "You should also make sure that the server name on the\n"
                             "Options->Servers Tab is valid."));
    EXPECT_FALSE(netTimer()->isActive());
    // The connection was closed first, and the buttons are back.
    EXPECT_EQ(news_->names().last(), QStringLiteral("timed out"));
    EXPECT_TRUE(buttonsEnabled(true));

    // Restarting the timer stands in for the second attempt. The count is already past the limit,
    // so one tick takes the boxes from 1 to 2.
    netTimer()->start();
    tick();
    EXPECT_EQ(fakes_.ui.boxes().size(), 2u);
}

TEST_F(ImportWizardTest, ASubscriptionDownloadRunsOnTheSourcesOwnTicks) {
    // The name contains a blank on purpose: the profile and the label keep it, while the table
    // name cannot.
    ASSERT_EQ(config::PutSubscribeProfile(*store_, QStringLiteral("Club News"),
                                          QStringLiteral("club"), QStringLiteral("secret")),
              0);
    open();
    walkTo(kSubscriptions, kSubscriptionPage);
    // Keeps the download running, so the disabled buttons, the held list and the ticks can be
    // observed.
    subscriptions_->endAtOnce = false;
    EXPECT_EQ(find<QComboBox>(QStringLiteral("cboSubscribe"))->currentText(),
              QStringLiteral("Club News"));
    next();
    ASSERT_EQ(page(), kResultsPage);
    EXPECT_EQ(results(9)->text(), QStringLiteral("Subscription List: "));
    EXPECT_EQ(results(10)->text(), QStringLiteral("Club News"));
    EXPECT_TRUE(results(10)->isVisible());
    // The same timer serves both kinds of import: every 1 ms to move a download on, every 1000 ms
    // to count towards the news time-out.
    EXPECT_EQ(netTimer()->interval(), 1);
    EXPECT_TRUE(buttonsEnabled(false));
    EXPECT_EQ(subscriptions_->lastRequest.profile, QStringLiteral("Club News"));
    // Club News becomes the table Club_News. The list is already held during the download, and the
    // lower-case name in the next check finds it too.
    EXPECT_TRUE(tables().contains(QStringLiteral("Club_News")));
    EXPECT_TRUE(database::IsListHeld(*dbs_, QStringLiteral("club_news")));

    // The ticks are the download's, not the news connection's time-out.
    for (int i = 0; i < 20; ++i) tick();
    // Twenty ticks are more than the sixteen that end a news connection, so the missing box shows
    // that the time-out count is not at work here.
    EXPECT_EQ(subscriptions_->ticks, 20);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

// While a news conversation runs the wizard takes no command: the page
// stays, neither checked nor prepared.
TEST_F(ImportWizardTest, ABusySourceLeavesTheWizardAlone) {
    open();
    walkTo(kInternetNews, kNewsServerPage);
    // With the name empty, a Next that checked the page would show the Connect Error box. The call
    // list is emptied below so that any new call to the source would show as well.
    find<QLineEdit>(Indexed("txtImport", 0))->clear();
    news_->busy = true;
    news_->calls.clear();
    next();
    back();
    EXPECT_EQ(page(), kNewsServerPage);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
    EXPECT_TRUE(news_->calls.empty());
    // Escape acts as Cancel and must be ignored too. The visibility check also catches a wizard
    // that was closed and only awaits its deletion.
    QTest::keyClick(wizard_, Qt::Key_Escape);
    EXPECT_FALSE(wizard_.isNull());
    EXPECT_TRUE(wizard_->isVisible());
}

TEST_F(ImportWizardTest, LeavingTheServerPageSavesTheTrimmedNameEvenWhenEmpty) {
    ASSERT_EQ(config::PutNewsHost(*store_, QStringLiteral("old.example.com")), 0);
    open();
    walkTo(kInternetNews, kNewsServerPage);
    auto* server = find<QLineEdit>(Indexed("txtImport", 0));
    EXPECT_EQ(server->text(), QStringLiteral("old.example.com"));
    EXPECT_TRUE(server->hasFocus());
    server->setText(QStringLiteral("  news.example.com "));
    next();
    EXPECT_EQ(config::GetNewsHost(*store_), QStringLiteral("news.example.com"));
    // The group load gets the trimmed name, the same one that was stored.
    EXPECT_EQ(news_->calls.front().detail, QStringLiteral("news.example.com"));
    // Back is disabled while the groups load, so the test has to wait before it can return to the
    // server page.
    ASSERT_TRUE(QTest::qWaitFor([this] { return button(0)->isEnabled(); }));
    back();
    // An empty name stops Next but not Back: leaving backwards skips the check and stores the
    // empty name over the old one.
    server->clear();
    back();
    EXPECT_EQ(page(), kTypePage);
    EXPECT_EQ(config::GetNewsHost(*store_), QString());
}

TEST_F(ImportWizardTest, TheTargetPageOffersANewOrAnExistingList) {
    // Friends is made first, yet Clients has to come first in the wizard's list.
    makeList(QStringLiteral("Friends"), {});
    makeList(QStringLiteral("Clients"), {});
    open();
    walkTo(kTextFile, kTargetPage);
    auto* name = find<QLineEdit>(QStringLiteral("txtTarget"));
    auto* lists = find<QListWidget>(Indexed("lstImport", 1));
    auto* newList = find<QRadioButton>(Indexed("optTarget", 0));
    auto* existing = find<QRadioButton>(Indexed("optTarget", 1));
    EXPECT_TRUE(newList->isChecked());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_FALSE(lists->isEnabled());
    EXPECT_EQ(lists->count(), 2);
    EXPECT_EQ(lists->item(0)->text(), QStringLiteral("Clients"));

    clickOption(Indexed("optTarget", 1));
    EXPECT_FALSE(name->isEnabled());
    EXPECT_TRUE(lists->isEnabled());
    // The base colour follows the enabled state: white while lists can be chosen, the button
    // colour once the new-list option is back.
    EXPECT_EQ(lists->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
    // The arrow keys choose as a click does.
    existing->setFocus();
    QTest::keyClick(existing, Qt::Key_Up);
    EXPECT_TRUE(newList->isChecked());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_FALSE(lists->isEnabled());
    EXPECT_EQ(lists->palette().color(QPalette::Base), lists->palette().color(QPalette::Button));

    name->clear();
    name->setFocus();
    // Typed keys are subject to the field's length limit: of 45 characters the first 40 stay and
    // the last 5 are dropped.
    QTest::keyClicks(name, QString(45, u'x'));
    EXPECT_EQ(name->text().size(), 40);
}

TEST_F(ImportWizardTest, TheFieldsPageOffersAdvancedOptionsOnceAFieldIsClicked) {
    open();
    walkTo(kExternalDataSource, kFieldsPage);
    auto* advanced = find<QPushButton>(QStringLiteral("cmdAdv"));
    auto* fields = find<QListWidget>(Indexed("lstImport", 3));
    EXPECT_FALSE(advanced->isEnabled());
    // An item view receives its mouse events in the viewport, so the click goes there, at the
    // centre of the second row.
    const QRect row = fields->visualItemRect(fields->item(1));
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(advanced->isEnabled());
    fakes_.ui.clear();
    QString shown;
    // This handler answers the modal dialog: it notes the dialog's name and returns 0 as the
    // result. It has to be queued before the click that opens the dialog.
    fakes_.ui.modals.push_back([&](QDialog& d) {
        shown = d.objectName();
        return 0;
    });
    QTest::mouseClick(advanced, Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("frmOdbcOpts"));
    EXPECT_EQ(fakes_.ui.lastPointer(wizard_.data()), Pointer::Default);

    // The fields page is prepared anew on each entry, so the earlier click no longer counts and
    // the button is disabled again.
    back();
    next();
    EXPECT_FALSE(advanced->isEnabled());
}

TEST_F(ImportWizardTest, ClosingUnloadsEverySourceAndStoresANewTargetsProperties) {
    open();
    walkTo(kTextFile, kResultsPage);
    EXPECT_TRUE(database::IsListHeld(*dbs_, QStringLiteral("Imported")));
    // Taken just before closing, so that only the rebuild caused by the close is counted.
    const int rebuilds = main_->rebuilds;
    QTest::mouseClick(button(2), Qt::LeftButton);
    // The wizard is deleted through a posted DeferredDelete event. No event loop runs here to
    // deliver it, so it is sent by hand before wizard_ is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard_.isNull());
    // Four unloads are expected although only the text file import was visited: closing does not
    // depend on which source was used.
    EXPECT_EQ(unloads_, 4);
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    // No import was run, so the new list is stored with a count of 0. An existing, unchanged list
    // gets no such entry, as a later test shows.
    EXPECT_EQ(storedCount(QStringLiteral("Imported")), 0);
    EXPECT_EQ(main_->rebuilds, rebuilds + 1);
}

TEST_F(ImportWizardTest, EscapeIsTheCancelButton) {
    open();
    next();
    // Escape must have the full effect of the Cancel button, including the unloads, even though no
    // import was started.
    QTest::keyClick(wizard_, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard_.isNull());
    EXPECT_EQ(unloads_, 4);
}

TEST_F(ImportWizardTest, GoingBackFromTheResultsPageClosesTheTargetList) {
    makeList(QStringLiteral("Friends"), {QStringLiteral("anne@example.org")});
    open();
    walkTo(kTextFile, kTargetPage);
    clickOption(Indexed("optTarget", 1));
    // The existing-list option passes Next only with a row chosen; row 0 is Friends, the one list
    // there is.
    find<QListWidget>(Indexed("lstImport", 1))->setCurrentRow(0);
    next();
    ASSERT_EQ(page(), kResultsPage);
    EXPECT_TRUE(database::IsListHeld(*dbs_, QStringLiteral("Friends")));
    // The list is held from entering the results page, and Back has to release it so that another
    // target can be chosen.
    back();
    EXPECT_FALSE(database::AnyListHeld(*dbs_));
    // An existing list that the wizard did not change keeps its properties.
    EXPECT_EQ(propertiesRows(), 0);
}

TEST_F(ImportWizardTest, MovingTheMouseOverTheWizardClearsTheToolbarHighlight) {
    open();
    QWidget* face = find(Indexed("vseTabFace", 0));
    // The move goes to a child widget with no button pressed, so the wizard has to notice movement
    // over its children and not only over itself.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), face->mapToGlobal(QPointF(10, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(face, &move);
    EXPECT_EQ(main_->highlightsCleared, 1);
}

TEST_F(ImportWizardTest, TheWizardIsCentredOverTheMainWindowWithItsPages) {
    open();
    EXPECT_EQ(wizard_->windowTitle(), QStringLiteral(" Mail List Import Wizard"));
    EXPECT_FALSE(wizard_->isModal());
    const QRect main = main_->window.frameGeometry();
    // The halves are whole numbers: a main window 1000 wide at 100 and a wizard 601 wide give 100
    // + 399 / 2 = 299. The same holds for the height.
    EXPECT_EQ(wizard_->x(), main.left() + (main.width() - wizard_->width()) / 2);
    EXPECT_EQ(wizard_->y(), main.top() + (main.height() - wizard_->height()) / 2);
    EXPECT_EQ(find<QStackedWidget>(QStringLiteral("vstImport"))->count(), kWizardPages);
    EXPECT_EQ(button(1)->text(), QStringLiteral("&Next >"));
    EXPECT_EQ(find<QLabel>(Indexed("vseWizLabel", 6))->text(),
              QStringLiteral("Operation completed. Click on  \"Done\"  to return to the main "
                             "window."));
    // Internet News is chosen at start once its import is there.
    EXPECT_TRUE(find<QRadioButton>(Indexed("optImportType", kInternetNews))->isChecked());
    EXPECT_TRUE(find<QRadioButton>(Indexed("optDelim", 5))->isChecked());
    // The field for a delimiter of one's own cannot be edited while delimiter option 5 is the one
    // chosen.
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("txtDelim"))->isEnabled());
}

// The launcher: one wizard at a time, the options of imports still to come
// disabled.
TEST_F(ImportWizardTest, TheLauncherKeepsOneWizardWithTheImportsThatAreThere) {
    ImportWizardLauncher launcher(context());
    frmImport& first = launcher.Show();
    // The launcher makes the wizard here instead of open, so wizard_ is set by hand for the
    // fixture's find to search in it.
    wizard_ = &first;
    EXPECT_EQ(fakes_.ui.lastPointer(&main_->window), Pointer::Default);
    // Compared by address: a second Show has to return the open wizard and must not build another.
    EXPECT_EQ(&launcher.Show(), &first);
    EXPECT_TRUE(first.isVisible());
    for (int type = 0; type < kImportTypes; ++type) {
        // The context used here offers every import type but subscriptions, so that option alone
        // is expected to be disabled.
        const bool there = type != kSubscriptions;
        EXPECT_EQ(find<QRadioButton>(Indexed("optImportType", type))->isEnabled(), there) << type;
    }
    EXPECT_TRUE(find<QRadioButton>(Indexed("optImportType", kInternetNews))->isChecked());

    launcher.Close();
    // Close leaves the deletion to a posted event. Once that is delivered the launcher must hold
    // no wizard, or the next Show would return one that is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(launcher.wizard(), nullptr);
    frmImport& second = launcher.Show();
    wizard_ = &second;
    EXPECT_NE(launcher.wizard(), nullptr);
}

}  // namespace
}  // namespace kestrom::import::test
