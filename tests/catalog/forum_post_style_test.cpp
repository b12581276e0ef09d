/*
 * Checks the helpers that turn inline CSS text into post styles: colours, font sizes,
 * declarations, contrast and font families. The parsers take one raw value and answer with an
 * empty optional when they do not accept it, so the tables pair accepted spellings with refused
 * ones. contrastSafeColor instead always gives a colour back, replacing one that is too close to
 * the theme's surface.
 */
#include "catalog/forum_post_style.h"

#include "utils/color_utils.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ForumPostStyle, ColoursFromHexFunctionsAndNames) {
    // Results are written as alpha, red, green, blue. "#abc" doubles its digits to AABBCC, and
    // eight digits carry alpha first. An alpha of 0.5 is 127.5 of 255 and rounds up to 0x80, while
    // 300 is clamped to 255. Both function names take three or four numbers. Digits outside ASCII
    // are refused.
    const struct {
        const char* value;
        std::optional<QRgb> argb;
    } cases[] = {
        {"#abc", 0xFFAABBCC},
        {"#80ff0000", 0x80FF0000},
        {"#A0B1C2", 0xFFA0B1C2},
        {"#12345", std::nullopt},
        {"#ggg", std::nullopt},
        {"#١٢٣", std::nullopt},
        {"rgba(255, 0, 0, 0.5)", 0x80FF0000},
        {"rgb(255, 0, 0)", 0xFFFF0000},
        {"rgb(300, 0, 0)", 0xFFFF0000},
        {"rgba(0,0,255)", 0xFF0000FF},
        {"rgb(0, 0, 255, 0)", 0x000000FF},
        {"rgb(50%, 0, 0)", std::nullopt},
        {"Red", 0xFFFF0000},
        {"  RED ", 0xFFFF0000},
        {"red !important", std::nullopt},
        {"grey", 0xFF808080},
        {"rebeccapurple", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto colour = parseCssColor(QString::fromUtf8(c.value));
        // Stops at a mismatch, so that the expected value is not dereferenced while empty.
        ASSERT_EQ(colour.has_value(), c.argb.has_value()) << c.value;
        if (colour) {
            EXPECT_EQ(colour->rgba(), *c.argb) << c.value;
        }
    }
}

TEST(ForumPostStyle, FontSizesRelativeToTheBaseAndClamped) {
    // With a base of 14, ten points equal the base, so 14pt gives 14 * 14 / 10 = 19.6 and 1.5em
    // gives 21. Pixels are taken directly. A size out of range is clamped, but an unsupported or
    // missing unit gives nothing.
    const struct {
        const char* value;
        std::optional<double> size;
    } cases[] = {
        {"14pt", 19.6},
        {"10pt", 14},
        {"12px", 12},
        {"1.5em", 21},
        {" 12 PX ", 12},
        {"150%", std::nullopt},
        {"large", std::nullopt},
        {"2rem", std::nullopt},
        {"12", std::nullopt},
        {"1.2.3px", std::nullopt},
        {"99999px", maxPostFontSize},
        {"0px", minPostFontSize},
    };
    for (const auto& c : cases) {
        const auto size = parseFontSize(QString::fromUtf8(c.value), 14);
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.value;
        if (size) {
            EXPECT_NEAR(*size, *c.size, 1e-9) << c.value;
        }
    }
}

TEST(ForumPostStyle, DeclarationsSplitTrimmedAndLaterOnesWin) {
    // "nothing" has no colon and ":x" has no name, so both are dropped. Names are lowercased, and
    // the second colour replaces the first. "!important" stays in the value, which parseCssColor
    // then refuses.
    const QHash<QString, QString> declarations =
        parseInlineStyle(QStringLiteral(" COLOR : Red ; nothing; :x; font-size:12px;color: blue !important"));
    EXPECT_EQ(declarations.size(), 2);
    EXPECT_EQ(declarations.value(QStringLiteral("color")), QStringLiteral("blue !important"));
    EXPECT_EQ(declarations.value(QStringLiteral("font-size")), QStringLiteral("12px"));
}

TEST(ForumPostStyle, ColoursThatContrastTooLittleBecomeTheBodyColour) {
    const PostTheme dark{QColor(0x12, 0x12, 0x12), QColor(Qt::white), QColor(0xE0, 0xE0, 0xE0), QColor(Qt::cyan)};
    // Navy falls back to the body colour, or to the theme's white when no body colour is set.
    EXPECT_EQ(contrastSafeColor(dark, QColor(0x00, 0x00, 0x80)), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(contrastSafeColor(dark, QColor(Qt::yellow)), QColor(Qt::yellow));
    PostTheme noBody = dark;
    noBody.bodyText.reset();
    EXPECT_EQ(contrastSafeColor(noBody, QColor(0x00, 0x00, 0x80)), QColor(Qt::white));

    // A grey whose ratio against black reaches exactly 2.5 stays.
    const PostTheme black{QColor(Qt::black), QColor(Qt::white), std::nullopt, QColor(Qt::cyan)};
    const double wanted = 2.5 * 0.05 - 0.05;  // luminance where (L + 0.05) / 0.05 == 2.5
    // Climbs from black to the first grey that reaches the limit, so the grey one step darker is
    // known to miss it. The two checks below thus pin both sides of the threshold.
    int grey = 0;
    while (relativeLuminance(QColor(grey, grey, grey)) < wanted) ++grey;
    const QColor atLimit(grey, grey, grey);
    ASSERT_GE(contrastRatio(atLimit, black.surface), 2.5);
    EXPECT_EQ(contrastSafeColor(black, atLimit), atLimit);
    EXPECT_EQ(contrastSafeColor(black, QColor(grey - 1, grey - 1, grey - 1)), QColor(Qt::white));
    EXPECT_NEAR(contrastRatio(QColor(Qt::white), QColor(Qt::black)), 21.0, 1e-9);
}

TEST(ForumPostStyle, FontFamilyListsPickTheFirstKnownName) {
    // Unknown and empty names are skipped until one matches, so "Unlisted Font, serif" ends at
    // serif. Quotes are removed, but spaces inside them count as part of the name, which is why "'
    // arial'" finds nothing.
    const struct {
        const char* value;
        std::optional<PostFontFamily> font;
    } cases[] = {
        {"'Comic Sans MS', cursive", PostFontFamily{QStringLiteral("Comic Neue"), {QStringLiteral("cursive")}}},
        {"Unlisted Font, serif", PostFontFamily{QStringLiteral("serif"), {}}},
        {"Unlisted Font", std::nullopt},
        {"georgia", PostFontFamily{QStringLiteral("Merriweather"), {QStringLiteral("serif")}}},
        {"\"Source Sans Pro\"", PostFontFamily{QStringLiteral("Source Code Pro"), {QStringLiteral("monospace")}}},
        {"'arial'", PostFontFamily{QStringLiteral("Roboto"), {QStringLiteral("sans-serif")}}},
        {"' arial'", std::nullopt},
        {"' arial '", std::nullopt},
        {",, ,monospace", PostFontFamily{QStringLiteral("monospace"), {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(resolvePostFont(QString::fromUtf8(c.value)), c.font) << c.value;
}
