/*
 * Runs the text helpers behind a catalog summary over small tables: changelog cleaning, the
 * licence view, place names, title case and donation icons. A table row holds the arguments and
 * the expected result as one value, so a row is checked with a single comparison. The value
 * streamed after a comparison tells which row failed.
 */
#include "catalog/catalog_summary_text.h"

#include "utils/string_utils.h"

#include <gtest/gtest.h>

// The first line is dropped when it names the version, and a date in it comes back separately.
// "Fixed a crash" names no version and stays as body text, while "V2 release" counts as the title
// of "v2" because case is ignored. Trailing blanks, closing hash marks and the nbsp entity go as
// well.
TEST(CatalogSummaryText, ChangelogEntriesLoseTheirTitleLineAndHeadingMarks) {
    const struct {
        const char* version;
        const char* text;
        CleanedChangelogEntry cleaned;
    } cases[] = {
        {"1.2.0",
         "## 1.2.0 (2024-03-01)\n- Fixed&nbsp;things  \n### Added ###\nmore",
         {QStringLiteral("- Fixed things\nAdded\nmore"), QStringLiteral("2024-03-01")}},
        {"1.2.0", "Fixed a crash\n- and more", {QStringLiteral("Fixed a crash\n- and more"), std::nullopt}},
        {"v2", "V2 release\nbody", {QStringLiteral("body"), std::nullopt}},
        {"3.0", "", {QString(), std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanChangelogEntry(QString::fromUtf8(c.version), QString::fromUtf8(c.text)), c.cleaned) << c.text;
}

// The card cuts 250 characters to 200 plus an ellipsis, while the interactive view keeps them
// whole and cuts 301 to 300. The flag is true just for that interactive cut, not for the card's.
// An address becomes a link with empty text in the interactive view and stays plain text on the
// card.
TEST(CatalogSummaryText, LicensesInTheCardPreviewAndTheFullView) {
    const QString l250(250, QLatin1Char('a'));
    const QString l301(301, QLatin1Char('b'));
    const QString url = QStringLiteral("https://example.org/license");
    const struct {
        QString license;
        std::optional<QString> address;
        bool interactive;
        LicenseView view;
    } cases[] = {
        {l250, std::nullopt, false, {QString(200, QLatin1Char('a')) + QStringLiteral("…"), false, std::nullopt}},
        {l250, std::nullopt, true, {l250, false, std::nullopt}},
        {l301, std::nullopt, true, {QString(300, QLatin1Char('b')) + QStringLiteral("…"), true, std::nullopt}},
        {url, url, true, {QString(), false, url}},
        {url, url, false, {url, false, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogLicenseView(c.license, c.address, c.interactive), c.view) << c.license.size() << c.interactive;
}

TEST(CatalogSummaryText, PlacesTitlesAndDonationIcons) {
    EXPECT_EQ(summaryPlaceName({ModSource::NexusMods}), QStringLiteral("Nexus Mods"));
    EXPECT_EQ(summaryPlaceName({ModSource::Index}), QStringLiteral("the forum mod index"));
    EXPECT_EQ(summaryPlaceName({ModSource::Index, ModSource::Discord}), QStringLiteral("the mod catalog"));
    EXPECT_EQ(summaryPlaceName({}), QStringLiteral("the mod catalog"));
    EXPECT_EQ(toTitleCase(QStringLiteral("ko_fi")), QStringLiteral("Ko Fi"));
    EXPECT_EQ(toTitleCase(QStringLiteral("other")), QStringLiteral("Other"));
    // The lookup tells "KoFi" from "ko_fi": the second spelling gets the same icon as an unknown
    // kind.
    EXPECT_EQ(donationIconName(QStringLiteral("KoFi")), QStringLiteral("coffee"));
    EXPECT_EQ(donationIconName(QStringLiteral("ko_fi")), QStringLiteral("volunteer"));
    EXPECT_EQ(donationIconName(QStringLiteral("other")), QStringLiteral("volunteer"));
}
