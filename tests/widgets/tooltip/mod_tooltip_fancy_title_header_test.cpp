/*
 * Checks that a mod's title header takes its colours from a palette made from the icon, and from
 * the current theme when there is no icon. The palette is made asynchronously: the header emits
 * `paletteGenerated` when it is ready, and colours are compared only after that signal. Finished
 * palettes are cached by icon path.
 */
#include "widgets/tooltip/mod_tooltip_fancy_title_header.h"

#include "themes/palette_theme.h"
#include "widgets/tooltip/moving_tooltip.h"
#include "support/test_support.h"
#include "widgets/tooltip/tooltip_test_support.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ModTooltipFancyTitleHeaderTest, FramesTheRowInTheIconsColoursOrInTheCurrentTheme) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iconPath = dir.filePath(QStringLiteral("icon.png"));
    // Two flat halves, split at column 32, give the palette two clearly different colours to find.
    QImage icon(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            icon.setPixelColor(x, y, x < 32 ? QColor(0xD0, 0x30, 0x30) : QColor(0x20, 0x40, 0x90));
    }
    ASSERT_TRUE(icon.save(iconPath));

    auto* row = new QLabel(QStringLiteral("Nexerelin"));
    ModTooltipFancyTitleHeader header(iconPath, row);
    int generated = 0;
    QObject::connect(&header, &ModTooltipFancyTitleHeader::paletteGenerated, [&] { ++generated; });
    header.resize(300, 40);
    header.show();
    ASSERT_TRUE(runUntil([&] { return generated > 0; }));
    ASSERT_TRUE(header.hasPalette());
    // The expected theme is derived from the cached palette, which is filled only once the signal
    // has come.
    const std::optional<HalyxTheme> fromIcon =
        toHalyxTheme(ModIconPalettes::cached(iconPath), tooltipThemeData(nullptr).colorScheme);
    ASSERT_TRUE(fromIcon.has_value());
    const HalyxThemeData iconTheme = convertToThemeData(*fromIcon);
    EXPECT_EQ(header.backgroundColor(), iconTheme.colorScheme.surface);
    QColor border = iconTheme.colorScheme.onSurface;
    border.setAlphaF(0.15F);
    EXPECT_EQ(header.borderColor(), border);
    EXPECT_EQ(row->palette().color(QPalette::WindowText), header.textColor()) << "the row draws in the icon's theme";
    EXPECT_EQ(row->geometry().top(), 5) << "the border and 4 above the row";
    // The header is 300 wide, so 299 is its last column and the row reaches the very edge.
    EXPECT_EQ(row->geometry().right(), 299) << "no border on the right";

    // A second card for the same icon finds its palette cached, and still says so once made.
    ModTooltipFancyTitleHeader again(iconPath, nullptr);
    int generatedAgain = 0;
    QObject::connect(&again, &ModTooltipFancyTitleHeader::paletteGenerated, [&] { ++generatedAgain; });
    // The signal is connected after construction, so even a cached palette must be announced
    // later, from the event loop, or this wait would fail.
    ASSERT_TRUE(runUntil([&] { return generatedAgain > 0; }));
    EXPECT_EQ(again.backgroundColor(), iconTheme.colorScheme.surface);

    // Without an icon: the current theme's low surface container.
    generated = 0;
    header.setIconPath(std::nullopt);
    // The old palette is dropped at once, before the signal for the new state arrives.
    EXPECT_FALSE(header.hasPalette());
    ASSERT_TRUE(runUntil([&] { return generated > 0; }));
    EXPECT_FALSE(header.hasPalette());
    EXPECT_EQ(header.backgroundColor(), tooltipThemeData(nullptr).colorScheme.surfaceContainerLow);
}
