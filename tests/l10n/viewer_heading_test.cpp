/*
 * Runs viewerHeadingText() over a table of titles and counts in English and Chinese and compares
 * each whole heading. The shown count is expected only where it differs from the total: 1204 of
 * 1204 and 0 of 0 leave it out, while 0 of 12 keeps it.
 */
#include "l10n/viewer_heading.h"

#include <gtest/gtest.h>

TEST(ViewerHeadingTest, CountsTheItemsAndTheShownOnesOnlyWhileFiltersHideSome) {
    const AppLocalizationsEn english;
    const AppLocalizationsZh chinese;
    struct Case {
        const AppLocalizations& texts;
        const char* title;
        int total;
        int shown;
        const char* expected;
    };
    const Case cases[] = {
        {english, "Ships", 1204, 56, "1204 Ships (56 shown)"},
        {english, "Ships", 1204, 1204, "1204 Ships"},
        {english, "Ships", 0, 0, "0 Ships"},
        {english, "Weapons", 12, 0, "12 Weapons (0 shown)"},
        // The noun comes first in Chinese.
        {chinese, "舰船", 1204, 56, "舰船 1204（显示 56 项）"},
        {chinese, "舰船", 1204, 1204, "舰船 1204"},
        {chinese, "舰船", 0, 0, "舰船 0"},
        // A noun that looks like a placeholder stays as it is.
        {english, "%2 Mods", 3, 1, "3 %2 Mods (1 shown)"},
    };
    for (const Case& c : cases) {
        // The expected text is added to the message to tell which row failed.
        EXPECT_EQ(viewerHeadingText(c.texts, QString::fromUtf8(c.title), c.total, c.shown),
                  QString::fromUtf8(c.expected))
            << c.expected;
    }
}
