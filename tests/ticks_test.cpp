#include "ticks.h"

#include <gtest/gtest.h>

namespace {
struct tick_case {
    int before, after;
};
// Pending ticks are capped at 2; a counter left at -1 by the menu climbs back.
const tick_case tick_cases[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 2}};
}  // namespace

TEST(ticks, each_callback_keeps_at_most_two_ticks_pending) {
    for (const tick_case& c : tick_cases) {
        counter = c.before;
        szamlalo();
        EXPECT_EQ(counter, c.after) << "counter from " << c.before;
        loves = c.before;
        lo();
        EXPECT_EQ(loves, c.after) << "loves from " << c.before;
    }
    counter = 0;
    for (int n = 0; n < 10; ++n) szamlalo();
    EXPECT_EQ(counter, 2);
}
