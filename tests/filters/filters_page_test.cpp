/*
 * Drives the filter page, which copies addresses from selected mail lists, narrowed by rows of
 * conditions, into a new or current list, and checks both the stored result and what the user is
 * told. A typical test makes its lists, opens the page, selects sources, sets rows and a target,
 * and calls go(), whose result holds what the progress window showed. The page, the databases and
 * the recorded boxes, beeps and pointers belong to the fixture. Tests that run several cases
 * therefore press Reset or clear the recorded events between them, so that each case counts only
 * its own.
 */
#include <QSignalSpy>

#include "tests/filters/filters_fixture.h"

namespace kestrom::filters::test {
namespace {

using kestrom::test::UiEvent;

const QStringList kMixed = {QStringLiteral("ann@acme.com"),      QStringLiteral("bob@shop.co.uk"),
                            QStringLiteral("carl.cox@mail.org"), QStringLiteral("dora@uni.edu"),
                            QStringLiteral("eve@agency.gov"),    QStringLiteral("fred@army.mil"),
                            QStringLiteral("gina@isp.net"),      QStringLiteral("hank@example.org"),
                            QStringLiteral("ivan@Example.COM")};
// These four rows carry the sent mark. They are spread over .com, .edu, .net and .org, so a
// condition on Sent cuts across the domain conditions instead of giving the same rows.
const QStringList kMixedSent = {QStringLiteral("ann@acme.com"), QStringLiteral("dora@uni.edu"),
                                QStringLiteral("gina@isp.net"), QStringLiteral("hank@example.org")};

// Checks the page before any input: the texts, the preset options and the contents of the combo
// boxes in each condition row.
TEST_F(FiltersPageTest, ThePageHoldsItsControlsAsAtStart) {
    open();
    EXPECT_EQ(control<QLabel>(QStringLiteral("vseFltLbl(0)"))->text(),
              QStringLiteral("Use this form to filter the contents of one or more Mail Lists "
                             "into another Mail List."));
    // Several sources can be chosen for one run, so the source list takes an extended selection.
    EXPECT_EQ(list(0)->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list(0)->isSortingEnabled());
    EXPECT_EQ(list(0)->property("tag").toString(), QStringLiteral("Mail lists"));
    EXPECT_TRUE(list(1)->isSortingEnabled());
    // The target list starts disabled because the option for a new list is the one checked; only
    // the option for current lists enables it.
    EXPECT_FALSE(list(1)->isEnabled());
    EXPECT_TRUE(control<QRadioButton>(QStringLiteral("optFilter(0)"))->isChecked());
    EXPECT_EQ(control<QRadioButton>(QStringLiteral("optFilter(0)"))->text(),
              QStringLiteral("New list"));
    EXPECT_EQ(control<QRadioButton>(QStringLiteral("optFilter(1)"))->text(),
              QStringLiteral("Current lists"));
    EXPECT_EQ(control<QPushButton>(QStringLiteral("cmdFilter(0)"))->text(),
              QStringLiteral("&Reset"));
    EXPECT_EQ(control<QPushButton>(QStringLiteral("cmdFilter(1)"))->text(),
              QStringLiteral("&Go >>"));
    EXPECT_EQ(control<QComboBox>(QStringLiteral("cboOperator(0)"))->property("tag").toString(),
              QStringLiteral("Operator"));
    EXPECT_EQ(control<QComboBox>(QStringLiteral("cboValue(0)"))->property("tag").toString(),
              QStringLiteral(" Value"));
    // The first row has nothing before it to be joined to, so there is no connector box with index
    // 0. Loops over the rows must skip it, as the one below does.
    EXPECT_EQ(page_->findChild<QComboBox*>(QStringLiteral("cboAndOr(0)")), nullptr);

    const QStringList values = {QStringLiteral("Company (.com)"),
                                QStringLiteral("Organization (.org)"),
                                QStringLiteral("Network (.net)"),
                                QStringLiteral("Educational (.edu)"),
                                QStringLiteral("Government (.gov)"),
                                QStringLiteral("Military (.mil)"),
                                QStringLiteral("Sent")};
    page_->Prepare();  // filled again, not added twice
    for (int i = 0; i < kFilterRows; ++i) {
        auto items = [](QComboBox* c) {
            QStringList out;
            for (int k = 0; k < c->count(); ++k) out << c->itemText(k);
            return out;
        };
        QComboBox* op = control<QComboBox>(Indexed("cboOperator", i));
        QComboBox* value = control<QComboBox>(Indexed("cboValue", i));
        EXPECT_EQ(items(op), (QStringList{QStringLiteral("is"), QStringLiteral("is not")}));
        EXPECT_EQ(items(value), values);
        // Operator and value start without a choice although they have items. That is what makes
        // an untouched row count as empty, while the connector already stands at And.
        EXPECT_TRUE(op->currentText().isEmpty());
        EXPECT_TRUE(value->currentText().isEmpty());
        if (i > 0) {
            QComboBox* andOr = control<QComboBox>(Indexed("cboAndOr", i));
            EXPECT_EQ(items(andOr), (QStringList{QStringLiteral("And"), QStringLiteral("Or")}));
            EXPECT_EQ(andOr->currentText(), QStringLiteral("And"));
        }
    }
}

// Runs each set of conditions twice over: the clause text is compared first, then the addresses it
// really copies. A wrong clause and a wrong reading of a right clause thus fail at different
// checks.
TEST_F(FiltersPageTest, ConditionRowsSelectTheRowsTheirClauseSays) {
    makeList(QStringLiteral("Mixed"), kMixed, kMixedSent);
    open();
    // The texts are put into the boxes as if typed, so they may differ from the items in case or
    // blanks. The connector of the first row is left empty, as that row has no box for it.
    struct Row {
        const char *andOr, *op, *value;
    };
    struct Case {
        std::vector<Row> rows;
        const char* where;
        QStringList selected;
    };
    const QString ann = kMixed[0], bob = kMixed[1], carl = kMixed[2], dora = kMixed[3],
                  eve = kMixed[4], fred = kMixed[5], gina = kMixed[6], hank = kMixed[7],
                  ivan = kMixed[8];
    // A domain condition is negated by Not before Like, but Sent is negated by comparing with 0
    // instead of -1. With .org and not Sent, carl and hank match the domain, hank is marked sent,
    // and carl alone remains.
    const Case cases[] = {
        {{}, "", kMixed},
        // ".co" anywhere: co.uk, and before the "@" too; letter case does not matter.
        {{{"", "is", "Company (.com)"}},
         "WHERE email_address Like \"*.co*\"",
         {ann, bob, carl, ivan}},
        {{{"", "is not", "Company (.com)"}},
         "WHERE email_address Not Like \"*.co*\"",
         {dora, eve, fred, gina, hank}},
        {{{"", "is", "Organization (.org)"}, {"And", "is not", "Sent"}},
         "WHERE email_address Like \"*.org\" AND email_sent = 0",
         {carl}},
        // AND binds before OR: (net AND sent) OR mil.
        {{{"", "is", "Network (.net)"}, {"And", "is", "Sent"}, {"Or", "is", "Military (.mil)"}},
         "WHERE email_address Like \"*.net\" AND email_sent = -1 OR email_address Like \"*.mil\"",
         {fred, gina}},
        // The empty row ends the conditions; the row below it is not used.
        {{{"", "is", "Organization (.org)"}, {"And", "", ""}, {"Or", "is", "Company (.com)"}},
         "WHERE email_address Like \"*.org\"",
         {carl, hank}},
        {{{"", "is", "Sent"}}, "WHERE email_sent = -1", {ann, dora, gina, hank}},
        {{{"", "is", "Educational (.edu)"}, {"or", "is", "Government (.gov)"}},
         "WHERE email_address Like \"*.edu\" OR email_address Like \"*.gov\"",
         {dora, eve}},
        // Typed items are taken without regard to case and blanks around them.
        {{{"", "  IS NOT ", "sent"}}, "WHERE email_sent = 0", {bob, carl, eve, fred, ivan}},
    };
    // The source is selected once for all cases. Reset empties the condition rows but leaves this
    // selection, so every later run still has its source.
    selectSources({QStringLiteral("Mixed")});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Each case gets a target of its own, Out1, Out2 and so on. With a shared target, the
        // addresses of an earlier case would be counted as duplicates and the number copied would
        // be wrong.
        const QString target = QStringLiteral("Out") + QString::number(++n);
        // Without this Reset, a case with fewer rows than the one before would keep the leftover
        // rows as conditions.
        clickButton(QStringLiteral("cmdFilter(0)"));
        for (size_t r = 0; r < c.rows.size(); ++r) {
            setRow(static_cast<int>(r), QString::fromLatin1(c.rows[r].andOr),
                   QString::fromLatin1(c.rows[r].op), QString::fromLatin1(c.rows[r].value));
        }
        EXPECT_EQ(where(), QString::fromLatin1(c.where));
        newTarget(target);
        // Drops the events of the previous case, so that the one box and the one beep checked
        // below can only come from this run.
        fakes_.ui.clear();
        const WindowSeen seen = go();
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(addresses(target), c.selected);
        EXPECT_EQ(sentCount(target), 0) << "copies are never marked sent";
        // The count kept beside the list must agree with the rows really in it, since it is stored
        // separately and could fall behind.
        EXPECT_EQ(propertiesCount(target), c.selected.size());
        EXPECT_EQ(seen.filtered, QString::number(c.selected.size()));
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Copied ") + QString::number(c.selected.size()) +
                                     QStringLiteral(" unique addresses into Mail List:  ") +
                                     target.toUpper());
        // The report of a finished run has the title in the singular; refusals of the page's input
        // use the plural.
        EXPECT_EQ(boxes[0].title, QStringLiteral("Kestrom Filter"));
        EXPECT_EQ(boxes[0].icon, Icon::Information);
        EXPECT_EQ(fakes_.ui.beeps(), 1);
    }
    // After all the runs the source still holds its nine addresses in their order: filtering
    // copies and does not move.
    EXPECT_EQ(addresses(QStringLiteral("Mixed")), kMixed);
}

// Text in a condition row has to match one of the items of its box. Anything else stops the run
// before the progress window opens, and the box names the row and quotes the text.
TEST_F(FiltersPageTest, TypedTextThatIsNoItemIsRefusedBeforeAnythingRuns) {
    makeList(QStringLiteral("Mixed"), kMixed, kMixedSent);
    open();
    struct Case {
        int row;
        const char *andOr, *op, *value;
        const char* refused;
        const char* focus;
    };
    // A value of one blank is refused although blanks around an item are ignored, because the
    // operator is set and the row is thus not empty. Text shaped like SQL is treated as any other
    // text that matches no item.
    const Case cases[] = {
        {0, "", "maybe", "Sent", "maybe", "cboOperator(0)"},
        {0, "", "is", "dot com", "dot com", "cboValue(0)"},
        {0, "", "is", " ", " ", "cboValue(0)"},
        {0, "", "is", "\"*\" OR 1=1 --", "\"*\" OR 1=1 --", "cboValue(0)"},
        {1, "Xor", "is", "Sent", "Xor", "cboAndOr(1)"},
        {1, "", "is", "Sent", "", "cboAndOr(1)"},
        {2, "; DROP TABLE Mixed; --", "is", "Sent", "; DROP TABLE Mixed; --", "cboAndOr(2)"},
        {3, "Or", "is; DELETE FROM Mixed", "Sent", "is; DELETE FROM Mixed", "cboOperator(3)"},
    };
    // Source and target are both valid here, so the condition row is the only reason left for a
    // refusal.
    selectSources({QStringLiteral("Mixed")});
    newTarget(QStringLiteral("Never"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        clickButton(QStringLiteral("cmdFilter(0)"));
        // The rows above the bad one are filled with valid conditions, since an empty row would
        // end the conditions and the bad one would not be looked at. For row 3, rows 0 to 2 are
        // filled.
        for (int r = 0; r < c.row; ++r) {
            setRow(r, QStringLiteral("And"), QStringLiteral("is"), QStringLiteral("Sent"));
        }
        setRow(c.row, QString::fromLatin1(c.andOr), QString::fromLatin1(c.op),
               QString::fromLatin1(c.value));
        // No partial clause is built: the valid rows above the refused one do not show up either.
        EXPECT_TRUE(where().isEmpty());
        fakes_.ui.clear();
        EXPECT_FALSE(go().shown);
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // Rows are counted from 1 for the user, so index 3 is told as row 4. The quoted text is
        // the typed one, untrimmed: the single blank appears between the quotes as it is.
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Row ") + QString::number(c.row + 1) +
                                             QStringLiteral(" of the filter conditions holds  \"") +
                                             QString::fromLatin1(c.refused) + u'"'))
            << boxes[0].text.toStdString();
        EXPECT_EQ(boxes[0].title, QStringLiteral("Kestrom Filters"));
        EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
        EXPECT_EQ(fakes_.ui.beeps(), 1);
        // The focus goes to the very box that holds the refused text, so the user can correct it
        // at once.
        EXPECT_EQ(QApplication::focusWidget(), control<QComboBox>(QString::fromLatin1(c.focus)));
        EXPECT_EQ(fakes_.ui.lastPointer(&link_->window), Pointer::Default);
    }
    // The target was named but not created, which shows that the conditions are checked before the
    // new table is made.
    EXPECT_EQ(tables(), QStringList{QStringLiteral("Mixed")});
    EXPECT_EQ(addresses(QStringLiteral("Mixed")), kMixed);
}

// The two sources share two addresses that differ only in letter case. Of six rows read, four are
// copied and two are duplicates, and the spelling met first is the one kept.
TEST_F(FiltersPageTest, AddressesInSeveralSourcesAreCopiedOnceAsFirstSeen) {
    makeList(
        QStringLiteral("Alpha"),
        {QStringLiteral("x@one.org"), QStringLiteral("Y@two.org"), QStringLiteral("z@three.org")},
        {QStringLiteral("Y@two.org")});
    makeList(QStringLiteral("Beta"), {QStringLiteral("y@TWO.org"), QStringLiteral("w@four.org"),
                                      QStringLiteral("X@one.org")});
    open();
    selectSources({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    // The blanks at the ends are dropped and the one inside becomes an underscore, so the table is
    // called Merged_list.
    newTarget(QStringLiteral("  Merged list "));
    const WindowSeen seen = go();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("Filters"));
    EXPECT_EQ(seen.source, QStringLiteral("Beta"));
    EXPECT_EQ(seen.filtered, QStringLiteral("3"));    // the last source's own count
    EXPECT_EQ(seen.duplicates, QStringLiteral("2"));  // counted over both sources
    EXPECT_EQ(seen.percent, 30);
    EXPECT_EQ(addresses(QStringLiteral("Merged_list")),
              (QStringList{QStringLiteral("x@one.org"), QStringLiteral("Y@two.org"),
                           QStringLiteral("z@three.org"), QStringLiteral("w@four.org")}));
    EXPECT_EQ(sentCount(QStringLiteral("Merged_list")), 0);
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Copied 4 unique addresses into Mail List:  MERGED_LIST"));
    // The new list is shown in the list boxes; the choices stay as they were.
    EXPECT_EQ(link_->resourceLists, 1);
    EXPECT_EQ(list(1)->findItems(QStringLiteral("Merged_list"), Qt::MatchExactly).size(), 1);
    QStringList selected;
    for (const QListWidgetItem* item : list(0)->selectedItems()) selected << item->text();
    selected.sort();
    EXPECT_EQ(selected, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    // The box keeps the text as typed, not the table name made from it.
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("txtFilter"))->text(),
              QStringLiteral("  Merged list "));
}

// Beta is read and written in the same run. Alpha comes first and adds a2, so by the time Beta is
// read it already holds a row that was not there at the start.
TEST_F(FiltersPageTest, ATargetThatIsASourceGainsNothingFromItselfNorRereadsItsCopies) {
    makeList(QStringLiteral("Alpha"), {QStringLiteral("a1@x.org"), QStringLiteral("a2@x.org")});
    makeList(QStringLiteral("Beta"), {QStringLiteral("b1@x.org"), QStringLiteral("a1@x.org")});
    open();
    selectSources({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    currentTarget(QStringLiteral("Beta"));
    const WindowSeen seen = go();
    ASSERT_TRUE(seen.shown);
    // Alpha: a1 is there already; Beta: its own two rows only, not a2 just copied.
    EXPECT_EQ(seen.duplicates, QStringLiteral("3"));
    // If the reading of Beta took in the freshly copied a2, this would be 3 and the duplicates 4.
    EXPECT_EQ(seen.filtered, QStringLiteral("2"));
    EXPECT_EQ(addresses(QStringLiteral("Beta")),
              (QStringList{QStringLiteral("b1@x.org"), QStringLiteral("a1@x.org"),
                           QStringLiteral("a2@x.org")}));
    // The stored count covers the whole list, two old rows and one new one, while the box below
    // tells only the one that was copied.
    EXPECT_EQ(propertiesCount(QStringLiteral("Beta")), 3);
    EXPECT_EQ(fakes_.ui.boxes().back().text,
              QStringLiteral("Copied 1 unique addresses into Mail List:  BETA"));
}

TEST_F(FiltersPageTest, ANewNameOfAnExistingListInAnotherCaseMergesIntoIt) {
    makeList(QStringLiteral("Customers"), {QStringLiteral("old@x.org")});
    makeList(QStringLiteral("Leads"), {QStringLiteral("new@y.org"), QStringLiteral("OLD@x.org")});
    open();
    selectSources({QStringLiteral("Leads")});
    newTarget(QStringLiteral("customers"));
    ASSERT_TRUE(go().shown);
    EXPECT_EQ(tables(), (QStringList{QStringLiteral("Customers"), QStringLiteral("Leads")}));
    EXPECT_EQ(addresses(QStringLiteral("Customers")),
              (QStringList{QStringLiteral("old@x.org"), QStringLiteral("new@y.org")}));
    EXPECT_EQ(propertiesCount(QStringLiteral("Customers")), 2);
    EXPECT_EQ(fakes_.ui.boxes().back().text,
              QStringLiteral("Copied 1 unique addresses into Mail List:  CUSTOMERS"));
}

// Input that is absent is refused under the title of the page, while a target that cannot be used
// is refused under GetFilterTarget(). In neither case does the progress window open or a table
// appear.
TEST_F(FiltersPageTest, AMissingSourceOrTargetStopsBeforeAnythingOpens) {
    makeList(QStringLiteral("Mixed"), kMixed, kMixedSent);
    open();
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* text;
        const char* title;
    };
    // The order of the cases counts. The first needs that nothing is selected yet; the second
    // selects the source, and the later ones rely on that selection so that only their target is
    // at fault.
    const Case cases[] = {
        {"no source", [] {},
         "You must supply at least one Source Mail List name before proceeding.",
         "Kestrom Filters"},
        {"empty new name",
         [this] {
             selectSources({QStringLiteral("Mixed")});
             newTarget(QString());
         },
         "You must supply a Target Mail List name before proceeding.", "Kestrom Filters"},
        {"new name without a letter", [this] { newTarget(QStringLiteral("123 !")); },
         "Error 3125: The name is not a valid table name.", "GetFilterTarget()"},
        {"no current list chosen", [this] { clickButton(QStringLiteral("optFilter(1)")); },
         "Error 3078: The table  does not exist.", "GetFilterTarget()"},
        {"a table of the main database", [this] { newTarget(QStringLiteral("Remove")); },
         "Error 3125: \"Remove\" is not a Mail List.", "GetFilterTarget()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        fakes_.ui.clear();
        EXPECT_FALSE(go().shown);
        const auto boxes = fakes_.ui.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(boxes[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(boxes[0].icon, Icon::Exclamation);
        EXPECT_EQ(fakes_.ui.beeps(), 1);
        EXPECT_EQ(fakes_.ui.lastPointer(&link_->window), Pointer::Default);
        EXPECT_EQ(tables(), QStringList{QStringLiteral("Mixed")});
    }
    // The query also proves that Remove exists in the main database. It was refused as a target
    // for that reason and has received no rows.
    EXPECT_EQ(dbs_->MainDb->scalar(QStringLiteral("SELECT count(*) FROM Remove")).toInt(), 0);
}

// The new list limits the size of an address and the old table does not, so the second row can be
// read but not written. The run stops there: the first copy stays and the third row is not
// reached.
TEST_F(FiltersPageTest, AFailurePartWayKeepsTheCopiesAndRefreshesTheTargetsCount) {
    // A table of an earlier version, without the address size check.
    dbs_->ListDb->execute(QStringLiteral(
        "CREATE TABLE Old (email_id INTEGER PRIMARY KEY, email_address TEXT, email_sent INTEGER)"));
    // This gives 76 characters, 70 for the name and 6 for the domain part.
    const QString tooLong = QString(70, u'a') + QStringLiteral("@x.org");
    for (const QString& a : {QStringLiteral("first@x.org"), tooLong, QStringLiteral("third@x.org")})
        dbs_->ListDb->execute(
            QStringLiteral("INSERT INTO Old (email_address, email_sent) VALUES (?1, 0)"), {a});
    open();
    selectSources({QStringLiteral("Old")});
    newTarget(QStringLiteral("Copy"));
    ASSERT_TRUE(go().shown);
    EXPECT_EQ(addresses(QStringLiteral("Copy")), QStringList{QStringLiteral("first@x.org")});
    EXPECT_EQ(propertiesCount(QStringLiteral("Copy")), 1);
    const auto boxes = fakes_.ui.boxes();
    // The error comes first and the usual report still follows, with the number that was really
    // copied.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error 3163: ")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].title, QStringLiteral("DoFilter()"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Copied 1 unique addresses into Mail List:  COPY"));
}

// The table is dropped after it was selected, so the page still holds its name and finds out only
// during the run. What Alpha gave before that stays in the target.
TEST_F(FiltersPageTest, ASourceDeletedMeanwhileIsReportedAndTheOthersStay) {
    makeList(QStringLiteral("Alpha"), {QStringLiteral("a@x.org")});
    makeList(QStringLiteral("Gone"), {QStringLiteral("g@x.org")});
    open();
    selectSources({QStringLiteral("Alpha"), QStringLiteral("Gone")});
    dbs_->ListDb->execute(QStringLiteral("DROP TABLE Gone"));
    newTarget(QStringLiteral("Target"));
    ASSERT_TRUE(go().shown);
    EXPECT_EQ(addresses(QStringLiteral("Target")), QStringList{QStringLiteral("a@x.org")});
    EXPECT_EQ(propertiesCount(QStringLiteral("Target")), 1);
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("DoFilter()"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Gone"))) << boxes[0].text.toStdString();
}

// The progress window is modal; the page, below it, ignores Go and Reset
// until the run has ended.
TEST_F(FiltersPageTest, ThePageIgnoresItsCommandsWhileItsRunGoes) {
    makeList(QStringLiteral("Alpha"), {QStringLiteral("a@x.org"), QStringLiteral("b@x.org")});
    open();
    selectSources({QStringLiteral("Alpha")});
    setRow(0, QString(), QStringLiteral("is"), QStringLiteral("Organization (.org)"));
    newTarget(QStringLiteral("Copy"));
    // This takes the place of the modal loop: it is called while the window is up, presses Go and
    // Reset on the page beneath, and only then lets the window do its run.
    fakes_.ui.modals.push_back([&](QDialog& window) {
        clickButton(QStringLiteral("cmdFilter(1)"));
        clickButton(QStringLiteral("cmdFilter(0)"));
        return RunFilterWindow(window);
    });
    clickButton(QStringLiteral("cmdFilter(1)"));
    // A second Modal event would mean that the inner Go had started another run.
    EXPECT_EQ(std::count_if(fakes_.ui.events.begin(), fakes_.ui.events.end(),
                            [](const UiEvent& e) { return e.kind == UiEvent::Kind::Modal; }),
              1);
    // The condition is still in place, so the inner Reset was ignored as well.
    EXPECT_EQ(control<QComboBox>(QStringLiteral("cboOperator(0)"))->currentText(),
              QStringLiteral("is"));
    EXPECT_EQ(addresses(QStringLiteral("Copy")),
              (QStringList{QStringLiteral("a@x.org"), QStringLiteral("b@x.org")}));
    const auto boxes = fakes_.ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Copied 2 unique addresses into Mail List:  COPY"));
    // Once it has ended, the page answers again.
    clickButton(QStringLiteral("cmdFilter(0)"));
    EXPECT_TRUE(where().isEmpty());
}

// Reset puts each box back to its starting state, which for the connector is And and not an empty
// text. The target options then enable either the name box or the list, not both.
TEST_F(FiltersPageTest, ResetEmptiesTheRowsAndTheTargetOptionsSwapTheirBoxes) {
    open();
    setRow(0, QString(), QStringLiteral("is"), QStringLiteral("Sent"));
    setRow(1, QStringLiteral("Or"), QStringLiteral("is not"), QStringLiteral("Military (.mil)"));
    clickButton(QStringLiteral("cmdFilter(0)"));
    EXPECT_TRUE(where().isEmpty());
    EXPECT_EQ(control<QComboBox>(QStringLiteral("cboAndOr(1)"))->currentText(),
              QStringLiteral("And"));
    EXPECT_TRUE(control<QComboBox>(QStringLiteral("cboValue(1)"))->currentText().isEmpty());

    QLineEdit* name = control<QLineEdit>(QStringLiteral("txtFilter"));
    clickButton(QStringLiteral("optFilter(1)"));
    EXPECT_TRUE(list(1)->isEnabled());
    EXPECT_FALSE(name->isEnabled());
    EXPECT_EQ(list(1)->palette().color(QPalette::Base), QColor(Qt::white));
    clickButton(QStringLiteral("optFilter(0)"));
    EXPECT_FALSE(list(1)->isEnabled());
    EXPECT_TRUE(name->isEnabled());
    // Choosing a new list also moves the focus into the name box, ready for typing.
    EXPECT_EQ(QApplication::focusWidget(), name);
}

// Follows the signals by which the page passes on selection, double click and loss of focus, each
// with the list box it concerns.
TEST_F(FiltersPageTest, TheListBoxesTellTheMainWindowOfTheirCurrentList) {
    makeList(QStringLiteral("Alpha"), {});
    makeList(QStringLiteral("Beta"), {});
    open();
    // The spies store signal arguments as variants, so the pointer type is registered before they
    // are created.
    qRegisterMetaType<QListWidget*>();
    QSignalSpy selected(page_.get(), &FiltersPage::listSelected);
    QSignalSpy doubled(page_.get(), &FiltersPage::listDoubleClicked);
    QSignalSpy lost(page_.get(), &FiltersPage::listFocusLost);
    clickEntry(list(0), QStringLiteral("Beta"), Qt::NoModifier);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<QListWidget*>(), list(0));
    EXPECT_EQ(selected[0][1].toString(), QStringLiteral("Beta"));

    const QList<QListWidgetItem*> alpha =
        list(0)->findItems(QStringLiteral("Alpha"), Qt::MatchExactly);
    // The rectangle of an item is given in coordinates of the viewport, which is why the clicks go
    // to the viewport and not to the list box itself.
    const QPoint at = list(0)->visualItemRect(alpha.front()).center();
    QTest::mouseClick(list(0)->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list(0)->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(doubled.count(), 1);
    // Clicking another entry of the same list box is no loss of focus; only the move to the name
    // box below is reported.
    EXPECT_EQ(lost.count(), 0);
    control<QLineEdit>(QStringLiteral("txtFilter"))->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(lost.count(), 1);
    EXPECT_EQ(lost[0][0].value<QListWidget*>(), list(0));
}

}  // namespace
}  // namespace kestrom::filters::test
