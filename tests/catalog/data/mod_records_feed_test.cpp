/*
 * Runs the catalog feed on sample data and checks that entries, forum threads and installed mods
 * end up joined in the right merged mods. The sources load independently, so each test pumps until
 * the providers it needs have settled before it takes a copy of the lists. The second fixture
 * serves a much larger catalog to show that order and pairing hold across hundreds of entries.
 */
#include "catalog/data/catalog_matching.h"
#include "catalog/data/catalog_mods.h"
#include "catalog/data/forum_data_manager.h"

#include "halyx/app_state.h"
#include "catalog/catalog_samples_fixture.h"
#include "mod_manager/mod_manager_test_support.h"
#include "mod_records/mod_records_store.h"
#include "support/catalog_test_support.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

class CatalogRecordsFeedTest : public CatalogSamplesFixture {};

TEST_F(CatalogRecordsFeedTest, EntriesNamedAfterInstalledModsLinkToThemAndReachTheRecords) {
    // Links appear only once both the catalog and the installed mods are in, so the test waits for
    // the four it is about to check.
    ASSERT_TRUE(runUntil([&] { return container->read(catalogLinksProvider).size() >= 4; }));
    const CatalogLinks links = container->read(catalogLinksProvider);
    // Entry names and mod ids need not be equal: LazyLib belongs to lw_lazylib, and V.I.C. to vic.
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
        // The store has no value while it is loading, and the record may exist before its catalog
        // part does; each of these means waiting another round, not failing.
        if (!records.hasValue()) return false;
        const ModRecord* lazy = records.valueOrNull()->records.find(QStringLiteral("lw_lazylib"));
        return lazy != nullptr && lazy->catalog() && lazy->catalog()->name == QStringLiteral("LazyLib");
    }));

    // The merged mods carry their installed mod and their thread, once the bundle is in.
    ASSERT_TRUE(runUntil([&] { return container->read(forumDataByTopicId).contains(5444); }));
    const QList<CatalogMod> mods = container->read(catalogModsProvider);
    const auto lazy = std::find_if(mods.cbegin(), mods.cend(),
                                   [](const CatalogMod& mod) { return mod.name == QStringLiteral("LazyLib"); });
    // Stops the test before the iterator is dereferenced if the entry is not there.
    ASSERT_NE(lazy, mods.cend());
    EXPECT_EQ(lazy->installedMod->id(), QStringLiteral("lw_lazylib"));
    EXPECT_EQ(lazy->views, 90000);
    EXPECT_EQ(lazy->aiSentence, QStringLiteral("A library other mods build on."));
}

// A catalog of hundreds of entries, the sample's own among generated ones: the merged mods keep
// the file's order, each its own entry, thread and installed mod.
class LargeCatalogFeedTest : public CatalogSamplesFixture {
protected:
    // The larger body is put on the catalog's route ahead of the start, so the feed reads this one
    // and not the plain sample. The document's other keys are kept; only its items are replaced.
    void beforeStart() override {
        QJsonDocument sample = QJsonDocument::fromJson(catalogSampleText(QStringLiteral("ModRepo.json")).toUtf8());
        QJsonObject root = sample.object();
        QJsonArray items;
        for (int i = 0; i < 700; ++i) {
            // The sample's items go in just before Generated 500, so positions 0 to 499 are
            // generated entries and the sample begins at 500.
            if (i == 500) {
                for (const QJsonValue& item : root.value(QStringLiteral("items")).toArray()) items.append(item);
            }
            QJsonObject generated;
            generated.insert(QStringLiteral("name"), QStringLiteral("Generated %1").arg(i));
            // The number is wrapped in bold marks, so the plain text expected later shows that the
            // markup was removed and that each summary stayed with its own entry.
            generated.insert(QStringLiteral("summary"), QStringLiteral("Summary **%1**").arg(i));
            generated.insert(QStringLiteral("sources"), QJsonArray{QStringLiteral("Index")});
            items.append(generated);
        }
        root.insert(QStringLiteral("items"), items);
        const QByteArray body = QJsonDocument(root).toJson(QJsonDocument::Compact);
        // The handler is called after this function has returned, so it holds its own copy of the
        // body.
        server.route(QStringLiteral("/ModRepo.json"),
                     [body](const LocalHttpRequest&) { return LocalHttpResponse::json(body); });
    }
};

TEST_F(LargeCatalogFeedTest, HundredsOfEntriesKeepTheirOrderAndTheirOwnParts) {
    // All three conditions are needed, since the sources finish in no fixed order. More than 700
    // mods means that the generated entries cannot be all there is.
    const auto settled = [&] {
        return container->read(forumDataByTopicId).contains(5444) &&
               container->read(catalogLinksProvider).size() >= 4 && container->read(catalogModsProvider).size() > 700;
    };
    ASSERT_TRUE(runUntil(settled));
    const QList<CatalogMod> mods = container->read(catalogModsProvider);
    // The generated entries in the file's order, the sample's twelve (and what they bring) between.
    QList<qsizetype> generatedAt;
    for (qsizetype i = 0; i < mods.size(); ++i) {
        if (!mods[i].name.startsWith(QStringLiteral("Generated "))) continue;
        // The count found so far is the number expected next, so a lost, repeated or swapped entry
        // fails at the first place it shows.
        const int number = static_cast<int>(generatedAt.size());
        ASSERT_EQ(mods[i].name, QStringLiteral("Generated %1").arg(number));
        ASSERT_EQ(mods[i].catalogSummary, QStringLiteral("Summary %1").arg(number));
        ASSERT_FALSE(mods[i].installedMod.has_value()) << number;
        generatedAt.append(i);
    }
    ASSERT_EQ(generatedAt.size(), 700);
    // The 500th generated entry sits at index 499, so nothing was moved in front of it, and the
    // sample's first entry must be next.
    EXPECT_EQ(generatedAt[499], 499);
    const CatalogMod& lazy = mods[500];
    EXPECT_EQ(lazy.name, QStringLiteral("LazyLib"));
    ASSERT_TRUE(lazy.installedMod.has_value());
    EXPECT_EQ(lazy.installedMod->id(), QStringLiteral("lw_lazylib"));
    EXPECT_EQ(lazy.views, 90000);
}

}  // namespace
