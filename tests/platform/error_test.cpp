/*
 * Checks how errors are shown and how they survive being passed on as a bare number. A fake user
 * interface records what ReportError() does, and the second test takes an error through StatusOf()
 * and back through RaiseIfFailed().
 */
#include <gtest/gtest.h>

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "tests/support/fakes.h"

namespace kestrom {
namespace {

TEST(ErrorReport, BeepsThenShowsNumberAndDescription) {
    test::FakeUi ui;
    ReportError(ui, 3022, QStringLiteral("duplicate"), QStringLiteral("AddRecord()"));
    ASSERT_EQ(ui.events.size(), 2u);
    EXPECT_EQ(ui.events[0].kind, test::UiEvent::Kind::Beep);
    EXPECT_EQ(ui.events[1].text, QStringLiteral("Error 3022: duplicate"));
    EXPECT_EQ(ui.events[1].title, QStringLiteral("AddRecord()"));
    EXPECT_EQ(ui.events[1].icon, Icon::Exclamation);
}

TEST(ErrorStatus, RaisingAStatusAgainKeepsTheOriginalDescription) {
    int status = 0;
    try {
        throw KestromError(3043, QStringLiteral("disk I/O error"));
    } catch (const KestromError& e) {
        status = StatusOf(e);
    }
    try {
        // The status is just an int, so the text thrown here must have been kept aside when
        // StatusOf() was called.
        RaiseIfFailed(status);
        FAIL() << "no error raised";
    } catch (const KestromError& e) {
        EXPECT_EQ(e.number(), 3043);
        EXPECT_EQ(e.description(), QStringLiteral("disk I/O error"));
    }
    // A different number takes the catalogue's text.
    try {
        RaiseIfFailed(err::TableExists);
        FAIL() << "no error raised";
    } catch (const KestromError& e) {
        EXPECT_EQ(e.description(), ErrorDescription(err::TableExists));
    }
    // Zero means success and raises nothing, even after earlier failures.
    EXPECT_NO_THROW(RaiseIfFailed(0));
}

}  // namespace
}  // namespace kestrom
