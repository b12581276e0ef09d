/*
 * Pins the enum facts that other code can come to depend on: the text form of a mod source, the
 * order and labels of the sort keys, and the relative order of the link types.
 */
#include "catalog/catalog_mod.h"
#include "catalog/mod_repo_entry.h"

#include <gtest/gtest.h>

TEST(CatalogTypes, ModSourceTextFormNamesTheTypeAndMember) {
    const std::pair<ModSource, const char*> cases[] = {
        {ModSource::Index, "ModSource.Index"},
        {ModSource::ModdingSubforum, "ModSource.ModdingSubforum"},
        {ModSource::Discord, "ModSource.Discord"},
        {ModSource::NexusMods, "ModSource.NexusMods"},
    };
    for (const auto& [source, text] : cases) EXPECT_EQ(toString(source), QString::fromLatin1(text));
    EXPECT_EQ(modSourceName(ModSource::NexusMods), QStringLiteral("NexusMods"));
}

TEST(CatalogTypes, SortKeysKeepTheirMemberOrderAndLabels) {
    const std::pair<CatalogSortKey, const char*> cases[] = {
        {CatalogSortKey::name, "Name"},          {CatalogSortKey::date, "Newest"},
        {CatalogSortKey::version, "Game Version"}, {CatalogSortKey::mostViewed, "Popular"},
        {CatalogSortKey::mostReplies, "Most Discussed"}, {CatalogSortKey::lastActivity, "Recently Active"},
    };
    // The table lists the keys in declaration order, so the running position catches a key that
    // was moved or inserted in between, such as date no longer being 1.
    int position = 0;
    for (const auto& [key, label] : cases) {
        EXPECT_EQ(static_cast<int>(key), position++);
        EXPECT_EQ(catalogSortKeyLabel(key), QString::fromLatin1(label));
    }
    // Link types serve as QMap keys, so their declaration order is also the order in which a map
    // of links is walked.
    EXPECT_LT(ModUrlType::Forum, ModUrlType::Discord);
    EXPECT_LT(ModUrlType::NexusMods, ModUrlType::DirectDownload);
    EXPECT_LT(ModUrlType::DirectDownload, ModUrlType::DownloadPage);
}
