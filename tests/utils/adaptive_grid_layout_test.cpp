#include "utils/adaptive_grid_layout.h"

#include <gtest/gtest.h>

TEST(AdaptiveGridLayoutTest, MostColumnsOfAtLeastTheMinimumElseOneOfTheWholeWidth) {
    struct Case {
        double width;
        double spacing;
        double minimum;
        AdaptiveGridLayout expected;
    };
    const Case cases[] = {
        {1000, 8, 240, {4, 244}},
        {200, 8, 240, {1, 200}},     // narrower than the minimum: one column anyway
        {240, 8, 240, {1, 240}},
        {488, 8, 240, {2, 240}},     // two exactly fit
        {487, 8, 240, {1, 487}},     // a pixel short of two
        {1000, 0, 250, {4, 250}},
        {0, 8, 240, {1, 0}},
        {-50, 8, 240, {1, 0}},       // the padding ate more than the width
        {100, 0, 0, {1, 100}},       // no minimum and no spacing: no endless columns
    };
    for (const Case& c : cases) {
        const AdaptiveGridLayout layout = calculateAdaptiveLayout(c.width, c.spacing, c.minimum);
        EXPECT_EQ(layout.columns, c.expected.columns) << c.width << " " << c.spacing << " " << c.minimum;
        EXPECT_DOUBLE_EQ(layout.itemWidth, c.expected.itemWidth) << c.width << " " << c.spacing << " " << c.minimum;
    }
}

TEST(AdaptiveGridLayoutTest, RowsOfTheItems) {
    struct Case {
        qsizetype items;
        int columns;
        qsizetype rows;
    };
    const Case cases[] = {
        {0, 4, 0},
        {1, 4, 1},
        {4, 4, 1},
        {10, 4, 3},  // the last row holds 2
        {10, 1, 10},
        {3, 0, 3},   // no columns count as one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adaptiveGridRowCount(c.items, c.columns), c.rows) << c.items << " in " << c.columns;
    }
}
