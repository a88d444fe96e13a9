// The progress windows of the Internet News import.
#include "import/news_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include "tests/support/controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/fakes.h"

namespace kestrom::import {
namespace {

// windows_ is given ui_ and a pointer to owner_, so it is declared after both: members are built
// in order and destroyed in reverse, and the windows go before what they refer to.
class NewsWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The owner needs a known place and size, and must be shown, before a window is centred
        // over it. The width is odd: over a frame 411 wide, a window 200 wide starts 105 in, as
        // the integer division drops the half.
        owner_.setGeometry(100, 80, 411, 288);
        owner_.show();
    }
    // The window is centred over the owner.
    static void ExpectCentred(const QWidget& window, const QWidget& owner) {
        // frameGeometry() counts the owner's title bar and borders, while width() and height() of
        // the window leave its own out; the expected position follows that mix.
        const QRect o = owner.frameGeometry();
        EXPECT_EQ(window.x(), o.x() + (o.width() - window.width()) / 2);
        EXPECT_EQ(window.y(), o.y() + (o.height() - window.height()) / 2);
    }

    QWidget owner_;
    test::FakeUi ui_;
    NewsProgressWindows windows_{ui_, &owner_};
};

TEST_F(NewsWindowsTest, GetNewsShowsBothCountsFromZero) {
    windows_.ShowGetNews();
    frmGetNews* w = windows_.getNews();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Contacting News Server..."));
    ExpectCentred(*w, owner_);
    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"lblMessage",
         "Updating default newsgroups list. This will take several minutes. Please wait..."},
        {"lblGetNews(0)", "New Newsgroups"},
        {"lblGetNews(1)", "0"},
        {"lblGetNews(2)", "Server Newsgroups"},
        {"lblGetNews(3)", "0"},
    };
    for (const auto& l : labels) {
        auto* label = w->findChild<QLabel*>(QString::fromLatin1(l.name));
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->text(), QString::fromLatin1(l.text)) << l.name;
    }
    // The server total comes first and the count of new groups second, so 120000 lands in label 3
    // and 35 in label 1.
    windows_.ShowGetNewsCounts(120000, 35);
    EXPECT_EQ(test::Find<QLabel>(*w, "lblGetNews", 3)->text(), QStringLiteral("120000"));
    EXPECT_EQ(test::Find<QLabel>(*w, "lblGetNews", 1)->text(), QStringLiteral("35"));

    // The accessor turns null at once, but the window object may be deleted only when events run,
    // so a QPointer watches for its end.
    QPointer<frmGetNews> closed = w;
    windows_.CloseGetNews();
    EXPECT_EQ(windows_.getNews(), nullptr);
    EXPECT_TRUE(test::WaitUntil([&] { return closed.isNull(); }));
    windows_.ShowGetNewsCounts(1, 1);  // nothing to show it in: no harm
}

TEST_F(NewsWindowsTest, DefNewsShowsProgressUnderTheHourglassAndCannotBeClosedByHand) {
    windows_.ShowDefNews();
    frmDefNews* w = windows_.defNews();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Loading News Groups..."));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(test::Find<QLabel>(*w, QStringLiteral("lblMessage"))->text(),
              QStringLiteral("Retrieving the default list of News Groups. Please wait..."));
    ExpectCentred(*w, owner_);
    EXPECT_EQ(ui_.lastPointer(w), Pointer::Hourglass);
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("pbLoad"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);
    // 130 is a percentage past the end: the bar must stop at 100.
    for (const int percent : {1, 57, 100, 130}) {
        windows_.SetDefNewsProgress(percent);
        EXPECT_EQ(bar->value(), std::min(percent, 100));
    }
    // Escape dismisses an ordinary QDialog, so the window has to hold out against the key as well
    // as lack the close button.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());

    windows_.CloseDefNews();
    EXPECT_EQ(windows_.defNews(), nullptr);
    EXPECT_EQ(ui_.lastPointer(w), Pointer::Default);
}

}  // namespace
}  // namespace kestrom::import
