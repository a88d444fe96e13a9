/*
 * Checks the text DuplicatesPercentage makes of the counters: refused entries as a percentage of
 * those found, with two decimals.
 */
#include "import/import_counters.h"

#include <gtest/gtest.h>

namespace kestrom::import {
namespace {

TEST(DuplicatesPercentage, IsRefusedOverFoundWithTwoDecimals) {
    struct Case {
        int found;
        int refused;
        const char16_t* text;
    };
    // With nothing found, 3 refused give 100.00 and none give 0.00; 1 of 32 is exactly 3.125 and
    // rounds up to 3.13.
    const Case cases[] = {
        {0, 0, u"0.00"},   {0, 3, u"100.00"}, {3, 2, u"66.67"},
        {3, 1, u"33.33"},  {8, 1, u"12.50"},  {32, 1, u"3.13"},
        {1, 5, u"500.00"}, {7, 0, u"0.00"},   {2000000000, 1999999999, u"100.00"},
    };
    for (const Case& c : cases) {
        const ImportCounters counters{c.found, c.refused, 0};
        EXPECT_EQ(DuplicatesPercentage(counters), QString::fromUtf16(c.text))
            << c.found << " " << c.refused;
    }
}

}  // namespace
}  // namespace kestrom::import
