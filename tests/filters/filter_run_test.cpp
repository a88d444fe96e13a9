// The filter run without a window.
#include "filters/filter_run.h"

#include "tests/filters/filters_fixture.h"

namespace kestrom::filters::test {
namespace {

using FilterRunTest = FiltersPageTest;

// Cancelled when its second source starts: the first source's copies stay,
// and the target's count says so.
TEST_F(FilterRunTest, ACancelledRunKeepsWhatItCopiedAndCountsIt) {
    makeList(QStringLiteral("Alpha"), {QStringLiteral("a1@x.org"), QStringLiteral("a2@x.org")});
    // Beta has one address new to the target and one it shares with Alpha, so work done on it
    // would show as a third copy or as a duplicate.
    makeList(QStringLiteral("Beta"), {QStringLiteral("b1@x.org"), QStringLiteral("a1@x.org")});
    makeList(QStringLiteral("Target"), {});
    FilterRun run(*dbs_, fakes_.ui, fakes_.clock);
    QStringList started;
    std::optional<FilterOutcome> outcome;
    QObject::connect(&run, &FilterRun::progress, [&](const FilterProgress& p) {
        // Progress can come more than once for a source, so a name is noted the first time.
        if (!started.contains(p.source)) started << p.source;
        if (p.source == u"Beta") run.cancel();
    });
    QObject::connect(&run, &FilterRun::finished, [&](const FilterOutcome& o) { outcome = o; });
    FilterRequest request;
    // Progress must name the second source without its spaces, or the handler above would not
    // cancel.
    request.sources = {QStringLiteral("Alpha"), QStringLiteral(" Beta ")};
    request.target = QStringLiteral("Target");
    run.start(request);
    // start returns with the work still to do; the wait below lets it run.
    EXPECT_TRUE(run.isRunning());
    ASSERT_TRUE(kestrom::test::WaitUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(started, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_TRUE(outcome->cancelled);
    // A cancel is told by its own flag and leaves number at 0.
    EXPECT_EQ(outcome->number, 0);
    EXPECT_EQ(outcome->copied, 2);
    EXPECT_EQ(outcome->duplicates, 0);
    EXPECT_EQ(addresses(QStringLiteral("Target")),
              (QStringList{QStringLiteral("a1@x.org"), QStringLiteral("a2@x.org")}));
    EXPECT_EQ(propertiesCount(QStringLiteral("Target")), 2);
    EXPECT_TRUE(fakes_.ui.boxes().empty());
}

}  // namespace
}  // namespace kestrom::filters::test
