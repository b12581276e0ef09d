/*
 * Covers the path from the fossic index to catalog data. FossicMod::parseList reads the JSON, and
 * convertFossicMods turns the mods into repo entries plus a forum index keyed by thread id. Two
 * helpers are checked on their own: one takes a thread id out of an address, the other decodes
 * HTML entities. The large test runs a sample file through both steps and follows single mods by
 * their position, so the order of the sample matters.
 */
#include "catalog/fossic_catalog.h"

#include "support/catalog_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(FossicCatalog, ThreadIdsOfFossicAddresses) {
    // The host must be fossic.org or a subdomain of it, in any letter case; "notfossic.org" merely
    // ends in the same letters and is refused. The id comes from the tid parameter or from the
    // first number of a thread-N page. An address without a scheme gives nothing.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"https://bbs.fossic.org/forum.php?mod=viewthread&tid=42", 42},
        {"https://www.fossic.org/thread-12345-1-1.html", 12345},
        {"https://FOSSIC.org/forum.php?tid=7", 7},
        {"https://example.org/forum.php?tid=42", std::nullopt},
        {"https://notfossic.org/thread-1-1-1.html", std::nullopt},
        {"bbs.fossic.org/forum.php?tid=42", std::nullopt},
        {"https://bbs.fossic.org/forum.php?tid=abc", std::nullopt},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(fossicThreadIdFromUrl(QString::fromUtf8(address)), expected) << address;
    }
    EXPECT_FALSE(fossicThreadIdFromUrl(std::nullopt).has_value());
}

TEST(FossicCatalog, EntitiesDecodeOnce) {
    // Decoding is a single pass: "&amp;quot;" becomes "&quot;" and stops there. Replacing &amp;
    // first and the others afterwards would decode it twice and yield a bare quote. Entities that
    // are not known, such as &copy;, stay as written.
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;quot;", "&quot;"},   {"&quot;a&quot; &#39;b&apos;", "\"a\" 'b'"},
        {"a&nbsp;b&nbsp;", "a b "}, {"&lt;b&gt;", "<b>"},
        {"&amp;lt;", "&lt;"},       {"&copy; stays", "&copy; stays"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(decodeFossicText(QString::fromUtf8(text)), QString::fromUtf8(expected));
}

TEST(FossicCatalog, TheSampleIndexConverts) {
    const QList<FossicMod> mods = FossicMod::parseList(catalogSampleText(QStringLiteral("fossic_mods.json")));
    // The checks below index into the result, so a wrong count has to stop the test here.
    ASSERT_EQ(mods.size(), 3);  // without an id and without a name are skipped
    FossicMeta meta;
    // Gives the category key "faction" its display label. A key without a label, like "odd_key"
    // further down, is passed on unchanged.
    meta.categories.insert(QStringLiteral("faction"), QStringLiteral("派系"));
    // A fixed UTC time is passed in, so the lastUpdated text can be compared exactly on any
    // machine.
    const QDateTime now(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    const FossicCatalogData data = convertFossicMods(mods, meta, now);
    ASSERT_EQ(data.repoFile.items.size(), 3);
    EXPECT_EQ(data.repoFile.lastUpdated, QStringLiteral("2026-12-01T08:00:00.000Z"));

    const ModRepoEntry& xinghai = data.repoFile.items[0];
    EXPECT_EQ(xinghai.name, QStringLiteral("星海 &quot;Stars&quot;"));
    EXPECT_EQ(xinghai.summary, QStringLiteral("Stars and sea"));
    EXPECT_EQ(xinghai.modVersion, QStringLiteral("1.2"));
    EXPECT_EQ(xinghai.gameVersionReq, QStringLiteral("0.98a"));
    EXPECT_EQ(xinghai.authorsList,
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C（汉化）")}));
    EXPECT_EQ(xinghai.categories,
              (QStringList{QStringLiteral("原创"), QStringLiteral("派系"), QStringLiteral("中文")}));
    const QMap<ModUrlType, QString> urls = xinghai.getUrls();
    EXPECT_EQ(urls.value(ModUrlType::Forum),
              QStringLiteral("https://bbs.fossic.org/forum.php?mod=viewthread&tid=12345"));
    EXPECT_EQ(urls.value(ModUrlType::NexusMods), QStringLiteral("https://www.nexusmods.com/starsector/mods/9"));
    EXPECT_EQ(urls.value(ModUrlType::Discord), QStringLiteral("https://discord.gg/xh"));
    // The 0.98a release comes first although the older one was uploaded later.
    ASSERT_TRUE(xinghai.downloadReleases.has_value());
    ASSERT_EQ(xinghai.downloadReleases->size(), 2);  // the release without an attachment is dropped
    EXPECT_EQ(xinghai.downloadReleases->at(0).url, QStringLiteral("https://bbs.fossic.org/dl/2"));
    EXPECT_EQ(xinghai.downloadReleases->at(0).label, QStringLiteral("星海 1.2"));
    EXPECT_EQ(xinghai.downloadReleases->at(1).fileName, QStringLiteral("xh-1.1.zip"));
    // The direct download is the address of the first release, so the sorting of releases also
    // decides what this link offers.
    EXPECT_EQ(urls.value(ModUrlType::DirectDownload), xinghai.downloadReleases->at(0).url);

    // The thread's first mod keeps the thread entry; the second still gets its catalog entry.
    ASSERT_EQ(data.forumIndex.size(), 1);
    // value() returns a default entry for an absent id, so a missing thread would show up as
    // failing fields rather than a crash.
    const ForumModIndex& thread = data.forumIndex.value(12345);
    EXPECT_EQ(thread.title, xinghai.name);
    EXPECT_EQ(thread.author, QStringLiteral("A, B, C（汉化）"));
    EXPECT_EQ(thread.category, QStringLiteral("派系"));
    EXPECT_EQ(thread.replies, 12);
    EXPECT_EQ(thread.views, 500);
    // Thread times are seconds since the epoch. Equality compares the moments, so the local time
    // zone does not affect the result.
    EXPECT_EQ(thread.createdDate, QDateTime::fromSecsSinceEpoch(1700000000));
    EXPECT_EQ(thread.lastPostDate, QDateTime::fromSecsSinceEpoch(1700000500));

    const ModRepoEntry& addon = data.repoFile.items[1];
    EXPECT_EQ(addon.categories, (QStringList{QStringLiteral("汉化"), QStringLiteral("odd_key")}));
    // Without a usable release the list is unset rather than empty, and no direct download address
    // is made up.
    EXPECT_FALSE(addon.downloadReleases.has_value());
    EXPECT_FALSE(addon.getUrls().contains(ModUrlType::DirectDownload));
    // No thread meta (a null tid): the forum address is the first publish address.
    EXPECT_EQ(data.repoFile.items[2].getUrls().value(ModUrlType::Forum),
              QStringLiteral("https://fractalsoftworks.com/forum/index.php?topic=5444"));
}

TEST(FossicCatalog, IndexesOfAnotherShape) {
    // Text that is not JSON, or not an array at the top, gives an empty list, and an entry lacking
    // its id or name is skipped quietly.
    EXPECT_TRUE(FossicMod::parseList(QStringLiteral(R"({"mods": []})")).isEmpty());
    EXPECT_TRUE(FossicMod::parseList(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(FossicMod::parseList(QStringLiteral(R"([{"mod_id": "a"}, {"mod_name_cn": "b"}])")).isEmpty());
    // These entries have both id and name, but a field of the wrong type. That is not skipped: it
    // throws, and the whole list is lost.
    for (const char* index : {R"([{"mod_id": "a", "mod_name_cn": "b", "mod_update_date": "soon"}])",
                              R"([{"mod_id": "a", "mod_name_cn": "b", "mod_releases": {}}])",
                              R"([{"mod_id": "a", "mod_name_cn": "b", "thread_meta": {"tid": 1, "views": "many"}}])"}) {
        EXPECT_THROW(FossicMod::parseList(QString::fromUtf8(index)), std::exception) << index;
    }
}

}  // namespace
