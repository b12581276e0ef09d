#include "catalog/data/catalog_matching.h"
#include "catalog/data/catalog_mods.h"
#include "catalog/data/forum_data_manager.h"

#include "halyx/app_state.h"
#include "catalog/catalog_samples_fixture.h"
#include "mod_manager/mod_manager_test_support.h"
#include "mod_records/mod_records_store.h"
#include "support/catalog_test_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

class CatalogRecordsFeedTest : public CatalogSamplesFixture {};

TEST_F(CatalogRecordsFeedTest, EntriesNamedAfterInstalledModsLinkToThemAndReachTheRecords) {
    ASSERT_TRUE(runUntil([&] { return container->read(catalogLinksProvider).size() >= 4; }));
    const CatalogLinks links = container->read(catalogLinksProvider);
    const std::pair<const char*, const char*> expected[] = {
        {"LazyLib", "lw_lazylib"}, {"MagicLib", "MagicLib"}, {"Nexerelin", "nexerelin"}, {"V.I.C.", "vic"}};
    for (const auto& [entry, modId] : expected) {
        const std::optional<CatalogLink> link = links.linkForName(QString::fromLatin1(entry));
        ASSERT_TRUE(link.has_value()) << entry;
        EXPECT_EQ(link->mod.id(), QString::fromLatin1(modId)) << entry;
    }

    // The mod records learn the catalog entries of the installed mods.
    ASSERT_TRUE(runUntil([&] {
        const auto& records = container->read(AppState::modRecordsStore);
        if (!records.hasValue()) return false;
        const ModRecord* lazy = records.valueOrNull()->records.find(QStringLiteral("lw_lazylib"));
        return lazy != nullptr && lazy->catalog() && lazy->catalog()->name == QStringLiteral("LazyLib");
    }));

    // The merged mods carry their installed mod and their thread, once the bundle is in.
    ASSERT_TRUE(runUntil([&] { return container->read(forumDataByTopicId).contains(5444); }));
    const QList<CatalogMod> mods = container->read(catalogModsProvider);
    const auto lazy = std::find_if(mods.cbegin(), mods.cend(),
                                   [](const CatalogMod& mod) { return mod.name == QStringLiteral("LazyLib"); });
    ASSERT_NE(lazy, mods.cend());
    EXPECT_EQ(lazy->installedMod->id(), QStringLiteral("lw_lazylib"));
    EXPECT_EQ(lazy->views, 90000);
    EXPECT_EQ(lazy->aiSentence, QStringLiteral("A library other mods build on."));
}

}  // namespace
