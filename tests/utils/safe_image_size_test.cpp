#include "utils/safe_image_size.h"

#include <gtest/gtest.h>

TEST(SafeImageSizeTest, FitsTheLimitKeepsTheAspectRatioNeverEnlargesNorDropsBelowAPixel) {
    struct Case {
        QSize image;
        int maxWidth;
        int maxHeight;
        QSize expected;
    };
    const Case cases[] = {
        {{4000, 1000}, 64, 64, {64, 16}},
        {{1000, 4000}, 64, 64, {16, 64}},
        {{10, 10}, 64, 64, {10, 10}},      // smaller than the limit: its own size
        {{64, 64}, 64, 64, {64, 64}},
        {{1, 5000}, 64, 64, {1, 64}},      // the narrow side stays one pixel
        {{5000, 1}, 64, 64, {64, 1}},
        {{300, 200}, 100, 50, {75, 50}},   // the tighter side decides
        {{300, 200}, 50, 100, {50, 33}},   // rounded down
        {{128, 128}, 0, 0, {1, 1}},        // a limit of nothing still gives a pixel
        {{0, 0}, 64, 64, {1, 1}},          // an empty image
        {{0, 100}, 64, 64, {1, 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calculateSafeImageSize(c.image, c.maxWidth, c.maxHeight), c.expected)
            << c.image.width() << "x" << c.image.height() << " under " << c.maxWidth << "x" << c.maxHeight;
    }
}
