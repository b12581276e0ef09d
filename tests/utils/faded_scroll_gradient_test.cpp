/*
 * Checks the two steps behind the fades at the ends of a scrolling list: scrollFadeState turns
 * offset and range into a flag and a progress from 0 to 1, and scrollFadeStops turns that into
 * gradient stops. The last test runs both together for content that has nothing to scroll.
 */
#include "utils/faded_scroll_gradient.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ScrollFadeStateTest, ProgressIsTheClampedShareOfTheScrollRange) {
    struct Case {
        double offset;
        double maxExtent;
        ScrollFadeState expected;
    };
    // A range of zero, below zero or NaN gives the flag false with progress 1, so no division by
    // such a range reaches the result.
    const Case cases[] = {
        {0, 500, {true, 0}},
        {250, 500, {true, 0.5}},
        {500, 500, {true, 1}},
        {-40, 500, {true, 0}},   // overscrolled before the start
        {540, 500, {true, 1}},   // overscrolled past the end
        {0, 0, {false, 1}},      // content that fits
        {10, -5, {false, 1}},
        {0, std::numeric_limits<double>::quiet_NaN(), {false, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrollFadeState(c.offset, c.maxExtent), c.expected) << c.offset << " of " << c.maxExtent;
    }
}

TEST(ScrollFadeStopsTest, FadesOnlyTowardsEdgesWithMoreContent) {
    struct Case {
        const char* name;
        ScrollFadeState state;
        QList<ScrollFadeStop> expected;
    };
    // The start fade is 17.5 % times the progress and the end fade 17.5 % times the rest, each at
    // least 5 % while its edge has more content. At 0.72 the start is 0.126; the end would be
    // 0.049, so it becomes 0.05 and begins at 0.95.
    const Case cases[] = {
        {"fits", {false, 1}, {}},
        {"fits, whatever the progress", {false, 0.5}, {}},
        {"top: only the end fade, 17.5 %", {true, 0}, {{0.825, false}, {1, true}}},
        {"bottom: only the start fade, 17.5 %", {true, 1}, {{0, true}, {0.175, false}}},
        {"1 %: start at its minimum 5 %, end 17.325 %", {true, 0.01}, {{0, true}, {0.05, false}, {0.82675, false}, {1, true}}},
        {"half way", {true, 0.5}, {{0, true}, {0.0875, false}, {0.9125, false}, {1, true}}},
        {"from about 71.4 % the end fade stays at 5 %", {true, 0.72}, {{0, true}, {0.126, false}, {0.95, false}, {1, true}}},
    };
    for (const Case& c : cases) {
        const QList<ScrollFadeStop> stops = scrollFadeStops(c.state);
        // Stops the test on a different count, since the loop below indexes both lists together.
        ASSERT_EQ(stops.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            // The positions are products of fractions, so they are compared with a tolerance; the
            // flags must match exactly.
            EXPECT_NEAR(stops[i].position, c.expected[i].position, 1e-12) << c.name << ", stop " << i;
            EXPECT_EQ(stops[i].opaque, c.expected[i].opaque) << c.name << ", stop " << i;
        }
    }
}

TEST(ScrollFadeStopsTest, ContentThatFitsIsNeverMasked) {
    for (const double offset : {-10.0, 0.0, 10.0}) {
        EXPECT_TRUE(scrollFadeStops(scrollFadeState(offset, 0)).isEmpty()) << offset;
    }
}
