/*
 * Checks how a cell's value becomes the text to show and the value to sort by. A missing value is
 * followed through both: its text is empty and it sorts before the others. In the mod column a
 * missing name stands for the game itself, whose label depends on the loaded language, so that
 * test loads two languages in turn.
 */
#include "widgets/filter_engine/viewer_grid_values.h"

#include "l10n/app_localizations.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(ViewerValueText, WholeNumbersLoseTheirDecimalsOthersKeepTwoAndMissingIsEmpty) {
    // 1.005 gives "1.00" because the nearest double lies just below 1.005 and so rounds down.
    const struct {
        std::optional<double> value;
        const char* text;
    } cases[] = {{50.0, "50"}, {0.8, "0.80"},   {12.3, "12.30"},   {-5.0, "-5"},
                 {0.0, "0"},   {1.005, "1.00"}, {std::nullopt, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(viewerValueText(c.value), QString::fromLatin1(c.text)) << c.text;
    }
    EXPECT_EQ(viewerValueText(std::optional<qint64>(12)), "12");
    EXPECT_EQ(viewerValueText(std::optional<qint64>()), "");
    // Text passes through unchanged, underscore and capitals included.
    EXPECT_EQ(viewerValueText(std::optional<QString>("HIGH_EXPLOSIVE")), "HIGH_EXPLOSIVE");
    EXPECT_EQ(viewerValueText(std::optional<QString>()), "");
}

TEST(ViewerSortValue, NumbersCompareByValueAndMissingComesFirst) {
    const SortValueLess less;
    const SortValue missing = viewerSortValue(std::optional<qint64>());
    const SortValue two = viewerSortValue(std::optional<qint64>(2));
    // A double against the integer above: the two kinds must compare with each other.
    const SortValue ten = viewerSortValue(std::optional<double>(10.0));
    EXPECT_TRUE(missing.isNone());
    EXPECT_TRUE(less(missing, two));
    // By value, not by the text "10" before "2".
    EXPECT_TRUE(less(two, ten));
    // Case counts: "B" is code 66 and "a" is 97, so capitals come first. An order blind to case
    // would put "a" before "B".
    EXPECT_TRUE(less(viewerSortValue(std::optional<QString>("B")), viewerSortValue(std::optional<QString>("a"))));
}

TEST(ViewerNameSortKey, KeepsOnlyAsciiLettersAndDigitsWithTheirCase) {
    const struct {
        const char16_t* name;
        const char16_t* key;
    } cases[] = {{u"Onslaught (XIV)", u"OnslaughtXIV"},
                 {u"Heavy Mauler", u"HeavyMauler"},
                 {u"IR Pulse Laser-2", u"IRPulseLaser2"},
                 {u"Ölfass", u"lfass"},
                 {u"破城锤 Mk.II", u"MkII"},
                 {u"", u""}};
    for (const auto& c : cases) {
        // Letters outside ASCII are dropped, not replaced by a relative: "Ölfass" becomes "lfass",
        // not "Olfass". A name without any ASCII letter or digit would thus give an empty key.
        EXPECT_EQ(viewerNameSortKey(QString::fromUtf16(c.name)), QString::fromUtf16(c.key));
    }
}

TEST(ViewerModColumn, TheGameItselfShowsVanillaInTheActiveLanguageAndSortsBeforeEveryMod) {
    const SortValueLess less;
    EXPECT_EQ(viewerModCellText(QStringLiteral("Nexerelin")), "Nexerelin");
    EXPECT_TRUE(viewerModSortValue(std::nullopt).isNone());
    // Before a name that begins with a blank or a symbol too.
    EXPECT_TRUE(less(viewerModSortValue(std::nullopt), viewerModSortValue(QStringLiteral(" !Aa"))));

    // The label is looked up in the language loaded last, so each load must come before its check.
    SyncAppLocalizationsDelegate::load(QLocale(QLocale::English));
    EXPECT_EQ(viewerModCellText(std::nullopt), "Vanilla");
    SyncAppLocalizationsDelegate::load(QLocale(QLocale::Chinese));
    EXPECT_EQ(viewerModCellText(std::nullopt), QString::fromUtf16(u"原版"));
    // The loaded language outlives this test; without the reset, later tests in the same process
    // would start in Chinese.
    AppLocalizationsSync::resetForTests();
}
