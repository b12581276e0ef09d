/*
 * Tests the cards that describe a mod's versions for debugging. A mod is built from variants in
 * memory and given to debugInfoCards together with cached remote checks and metadata, both of
 * which may be empty. The tests then look up rows by label and check the order of the cards, the
 * values matched to each variant and the text shown where there is no data.
 */
#include "mod_manager/debug_info.h"

#include <gtest/gtest.h>

namespace {

// The folder is just a made-up path, and the tests expect an empty icon value for it.
ModVariant debugVariant(const QString& version, bool withChecker) {
    ModVariant variant;
    variant.modInfo.id = QStringLiteral("dbg");
    variant.modInfo.name = QStringLiteral("Debug Mod");
    variant.modInfo.version = Version::parse(version);
    variant.modFolder = QStringLiteral("/nowhere/dbg-") + version;
    if (withChecker) {
        VersionCheckerInfo checker;
        checker.masterVersionFile = QStringLiteral("https://example.org/dbg.version");
        // Differs from the mod versions used here on purpose of telling the two apart: the card
        // shows it as "1.9.a" beside the mod's own "1.2.0".
        checker.modVersion = VersionObject{Json(1), Json(9), Json("a")};
        variant.versionCheckerInfo = checker;
    }
    return variant;
}

// Finds the first row whose label matches exactly, including the colon and the space after it, or
// gives null. The pointer leads into the list passed in, so it is valid only while that list lives
// unchanged.
const DebugInfoRow* debugRow(const QList<DebugInfoRow>& rows, const QString& label) {
    for (const DebugInfoRow& row : rows) {
        if (row.label == label) return &row;
    }
    return nullptr;
}

// The variants are given out of order. Version parts compare as numbers, so 1.10.0 comes before
// 1.2.0, which comparing them as text would turn round.
TEST(DebugInfoCards, OneCardPerVersionHighestFirst) {
    const Mod mod(QStringLiteral("dbg"), true,
                  {debugVariant(QStringLiteral("1.2.0"), true), debugVariant(QStringLiteral("1.10.0"), false),
                   debugVariant(QStringLiteral("0.9"), false)});
    const QList<DebugInfoCard> cards = debugInfoCards(mod, {}, std::nullopt);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].title, QStringLiteral("Debug Mod 1.10.0"));
    EXPECT_EQ(cards[1].title, QStringLiteral("Debug Mod 1.2.0"));
    EXPECT_EQ(cards[2].title, QStringLiteral("Debug Mod 0.9"));

    // Without a version-checker file: "(none)" and the word null.
    EXPECT_EQ(debugRow(cards[0].identity, QStringLiteral("Version: "))->value,
              QStringLiteral("1.10.0 • Version Checker: null"));
    EXPECT_EQ(cards[0].versionCheckerLocal, QStringLiteral("(none)"));
    EXPECT_EQ(debugRow(cards[1].identity, QStringLiteral("Version: "))->value,
              QStringLiteral("1.2.0 • Version Checker: 1.9.a"));
    EXPECT_NE(cards[1].versionCheckerLocal, QStringLiteral("(none)"));
    EXPECT_EQ(debugRow(cards[1].identity, QStringLiteral("id: "))->value, QStringLiteral("dbg"));
    EXPECT_EQ(debugRow(cards[1].identity, QStringLiteral("Internal id: "))->value,
              createZuliId(QStringLiteral("dbg"), Version::parse(QStringLiteral("1.2.0"))));
    EXPECT_EQ(debugRow(cards[1].identity, QStringLiteral("Mod Folder: "))->value, QStringLiteral("/nowhere/dbg-1.2.0"));
    // In Qt a null string equals an empty one, so this accepts either.
    EXPECT_EQ(debugRow(cards[1].identity, QStringLiteral("Icon: "))->value, QString());

    // Metadata not loaded and no cached remote check.
    EXPECT_EQ(debugRow(cards[0].metadata, QStringLiteral("Whole mod: "))->value, QStringLiteral("(none)"));
    EXPECT_EQ(debugRow(cards[0].metadata, QStringLiteral("This version: "))->value, QStringLiteral("(none)"));
    EXPECT_EQ(cards[0].versionCheckerRemote, QStringLiteral("(none)"));
    // Search terms with their penalties, no decimals.
    EXPECT_TRUE(cards[0].searchTags.contains(QStringLiteral("(-"))) << cards[0].searchTags.toStdString();
}

TEST(DebugInfoCards, MetadataAndCachedChecksAreShownForTheirVariant) {
    const ModVariant high = debugVariant(QStringLiteral("2.0"), true);
    const ModVariant low = debugVariant(QStringLiteral("1.0"), false);
    // The lower version is passed first, yet the cards put 2.0 at index 0 and 1.0 at index 1.
    const Mod mod(QStringLiteral("dbg"), true, {low, high});
    ModsMetadata metadata;
    ModMetadata entry;
    entry.firstSeen = 5;
    // Per-version metadata is keyed by the variant's zuliId, while the entry around it is keyed by
    // the mod's id. Only the higher version gets one, so the lower card has to show "(none)".
    entry.variantsMetadata.insert(high.zuliId(), ModVariantMetadata{7, QStringLiteral("https://example.org/dl.zip")});
    metadata.baseMetadata.insert(QStringLiteral("dbg"), entry);
    QMap<QString, RemoteVersionCheckResult> results;
    // Cached checks are also keyed by zuliId, so this result belongs to version 2.0 and must not
    // appear on the card for 1.0.
    results.insert(high.zuliId(), RemoteVersionCheckResult(high.versionCheckerInfo, std::nullopt, QStringLiteral("u")));

    const QList<DebugInfoCard> cards = debugInfoCards(mod, results, metadata);
    ASSERT_EQ(cards.size(), 2);
    const QString whole = debugRow(cards[0].metadata, QStringLiteral("Whole mod: "))->value;
    // The whole mod's entry without its per-version entries.
    EXPECT_FALSE(whole.contains(QStringLiteral("dl.zip"))) << whole.toStdString();
    EXPECT_NE(whole, QStringLiteral("(none)"));
    EXPECT_TRUE(debugRow(cards[0].metadata, QStringLiteral("This version: "))->value.contains(QStringLiteral("dl.zip")));
    EXPECT_EQ(debugRow(cards[1].metadata, QStringLiteral("This version: "))->value, QStringLiteral("(none)"));
    // Compared with the result's own toString(), so the test holds if that wording changes.
    EXPECT_EQ(cards[0].versionCheckerRemote, results.value(high.zuliId()).toString());
    EXPECT_EQ(cards[1].versionCheckerRemote, QStringLiteral("(none)"));
}

}  // namespace
