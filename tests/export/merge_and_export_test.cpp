// A newcomer's round: two lists merged into a new one keeping only the .org
// addresses not yet sent, then exported as LDIF and as comma-delimited text.
#include <QComboBox>

#include "filters/filter_window.h"
#include "filters/filters_page.h"
#include "tests/export/export_fixture.h"

namespace kestrom::exports::test {
namespace {

TEST_F(ExportTest, MergedOrgAddressesNotYetSentReadBackFromBothFiles) {
    makeList(QStringLiteral("Club"),
             {QStringLiteral("ann@chess.org"), QStringLiteral("bob@mail.com"),
              QStringLiteral("cid@art.org")});
    makeList(QStringLiteral("Friends"),
             {QStringLiteral("ANN@chess.org"), QStringLiteral("dee@home.org"),
              QStringLiteral("eve@news.org")});
    dbs_->ListDb->execute(
        QStringLiteral("UPDATE Friends SET email_sent = -1 WHERE email_address = 'eve@news.org'"));

    filters::FiltersPage page(*dbs_, fakes_.ui, fakes_.clock, *link_);
    link_->onResourceList = [&] { page.RefreshFilterLists(); };
    page.Prepare();
    page.RefreshFilterLists();
    page.show();
    for (QListWidgetItem* item :
         page.lstFilter[0]->findItems(QStringLiteral("*"), Qt::MatchWildcard)) {
        QTest::mouseClick(page.lstFilter[0]->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          page.lstFilter[0]->visualItemRect(item).center());
    }
    auto choose = [](QComboBox* combo, const char* item) {
        combo->setCurrentIndex(combo->findText(QString::fromLatin1(item)));
    };
    choose(page.cboOperator[0], "is");
    choose(page.cboValue[0], "Organization (.org)");
    choose(page.cboAndOr[1], "And");
    choose(page.cboOperator[1], "is not");
    choose(page.cboValue[1], "Sent");
    QTest::keyClicks(page.txtFilter, QStringLiteral("Members"));
    fakes_.ui.modals.push_back([](QDialog& dialog) {
        static_cast<filters::frmFilter&>(dialog).tmrFilter_Timer();
        return dialog.result();
    });
    QTest::mouseClick(page.cmdFilter[1], Qt::LeftButton);
    ASSERT_EQ(fakes_.ui.boxes().size(), 1u);
    EXPECT_EQ(fakes_.ui.boxes()[0].text,
              QStringLiteral("Copied 3 unique addresses into Mail List:  MEMBERS"));
    fakes_.ui.clear();

    const QStringList members = {QStringLiteral("ann@chess.org"), QStringLiteral("cid@art.org"),
                                 QStringLiteral("dee@home.org")};
    const QString ldif = out_ + QStringLiteral("/members");
    exportLdif(ldif, {QStringLiteral("Members")});
    const QString text = out_ + QStringLiteral("/members.txt");
    exportText(text, 1, {QStringLiteral("Members")});
    EXPECT_TRUE(fakes_.ui.boxes().empty());

    const QJsonArray records = ReadLdif(ldif + QStringLiteral(".ldif"));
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
    EXPECT_EQ(FileBytes(text), members.join(u',').toUtf8() + ",\r\n");
}

}  // namespace
}  // namespace kestrom::exports::test
