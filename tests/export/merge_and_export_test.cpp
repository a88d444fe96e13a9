// A newcomer's round: two lists merged into a new one keeping only the .org
// addresses not yet sent, then exported as LDIF and as comma-delimited text.
#include <QComboBox>

#include "filters/filters_page.h"
#include "tests/export/export_fixture.h"
#include "tests/filters/filter_window_driver.h"

namespace kestrom::exports::test {
namespace {

TEST_F(ExportTest, MergedOrgAddressesNotYetSentReadBackFromBothFiles) {
    // Ann stands in both lists in different case, so the merge must treat the two as one address.
    // Under the filter below bob falls out as a .com address and eve as one already sent, which
    // leaves ann, cid and dee.
    makeList(QStringLiteral("Club"),
             {QStringLiteral("ann@chess.org"), QStringLiteral("bob@mail.com"),
              QStringLiteral("cid@art.org")});
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ANN@chess.org"), QStringLiteral("dee@home.org"),
              QStringLiteral("eve@news.org")});
    // The flag behind the Sent condition is set straight in the table, since no broadcast runs
    // here.
    dbs_->ListDb->execute(
        QStringLiteral("UPDATE Friends SET email_sent = -1 WHERE email_address = 'eve@news.org'"));

    filters::FiltersPage page(*dbs_, fakes_.ui, fakes_.clock, *link_);
    link_->onResourceList = [&] { page.RefreshFilterLists(); };
    page.Prepare();
    page.RefreshFilterLists();
    page.show();
    QListWidget* sources = Find<QListWidget>(page, "lstFilter", 0);
    for (QListWidgetItem* item : sources->findItems(QStringLiteral("*"), Qt::MatchWildcard)) {
        // Control adds the clicked entry to the selection; with a plain click the last list would
        // replace the one before it as the source.
        QTest::mouseClick(sources->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          sources->visualItemRect(item).center());
    }
    auto choose = [&](const char* combo, int row, const char* item) {
        QComboBox* box = Find<QComboBox>(page, combo, row);
        // findText gives -1 for a text the box lacks, which would clear the choice, so the item
        // must match an entry exactly.
        box->setCurrentIndex(box->findText(QString::fromLatin1(item)));
    };
    choose("cboOperator", 0, "is");
    choose("cboValue", 0, "Organization (.org)");
    choose("cboAndOr", 1, "And");
    choose("cboOperator", 1, "is not");
    choose("cboValue", 1, "Sent");
    QTest::keyClicks(Find<QLineEdit>(page, QStringLiteral("txtFilter")), QStringLiteral("Members"));
    // Queued before the click, because the progress window opens as a modal and its handler has to
    // be waiting.
    fakes_.ui.modals.push_back(
        [](QDialog& dialog) { return filters::test::RunFilterWindow(dialog); });
    kestrom::test::Click(page, Indexed("cmdFilter", 1));
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].text,
              QStringLiteral("Copied 3 unique addresses into Mail List:  MEMBERS"));
    // Emptied so that the check after both exports sees just the boxes they raise.
    fakes_.ui.clear();

    const QStringList members = {QStringLiteral("ann@chess.org"), QStringLiteral("cid@art.org"),
                                 QStringLiteral("dee@home.org")};
    const QString ldif = out_ + QStringLiteral("/members");
    // The name is given without an extension, and the file is read back with .ldif added.
    exportLdif(ldif, {QStringLiteral("Members")});
    const QString text = out_ + QStringLiteral("/members.txt");
    exportText(text, 1, {QStringLiteral("Members")});
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    const QJsonArray records = ReadLdif(ldif + QStringLiteral(".ldif"));
    // Three address records come first; the fourth holds the list itself with its three members.
    ASSERT_EQ(records.size(), 4);
    QStringList mails;
    for (int i = 0; i < 3; ++i) {
        for (const QJsonValue& v : records[i]
                                       .toObject()[QStringLiteral("attrs")]
                                       .toObject()[QStringLiteral("mail")]
                                       .toArray())
            mails << v.toString();
    }
    EXPECT_EQ(mails, members);
    EXPECT_EQ(records[3].toObject()[QStringLiteral("members")].toArray().size(), 3);
    // Three addresses fit on one line, and the comma also follows the last one, before the line
    // end.
    EXPECT_EQ(FileBytes(text), members.join(u',').toUtf8() + ",\r\n");
}

}  // namespace
}  // namespace kestrom::exports::test
