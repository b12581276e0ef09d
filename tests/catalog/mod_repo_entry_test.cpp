/*
 * Checks how the mod catalog file is read, queried and written back. ModRepoFile::fromJson builds
 * the entries, and the tests separate two kinds of trouble: an unknown enumeration value or date
 * costs that value alone, while a missing required field or a wrong JSON type throws and fails the
 * whole file. The getters on an entry are checked for absent fields too, and a sample catalog must
 * survive a full round trip.
 */
#include "catalog/mod_repo_entry.h"

#include "support/catalog_test_support.h"
#include "utils/json/record_mapping.h"

#include <gtest/gtest.h>

namespace {

// Wraps the items in the smallest valid document. lastUpdated is required, so leaving it out would
// make every read through this helper throw.
ModRepoFile repoFileOf(const char* items) {
    return ModRepoFile::fromJson(QString::fromUtf8(R"({"lastUpdated": "now", "items": )") + QString::fromUtf8(items) +
                                 QLatin1Char('}'));
}

TEST(ModRepoEntry, GameVersionRequirementsAreReadAsTheCatalogMeansThem) {
    // A requirement such as ".97a" or "97a-RC11" gains the missing "0." in front, and so does
    // "10.0", while "0.98a" and "1.0" stay. Trimming comes with the rewrite: " .96a " loses its
    // spaces, but " 0.96a " needs no change and keeps them.
    const std::pair<const char*, const char*> cases[] = {
        {".97a", "0.97a"},   {"97a-RC11", "0.97a-RC11"}, {"0.98a", "0.98a"}, {"1.0", "1.0"},
        {" .96a ", "0.96a"}, {" 0.96a ", " 0.96a "},     {"", ""},           {"10.0", "0.10.0"},
    };
    for (const auto& [raw, expected] : cases) {
        // constData() points into a temporary that lives until the end of this statement. That is
        // long enough, because repoFileOf copies the text into a QString.
        const ModRepoFile file = repoFileOf(QStringLiteral(R"([{"name": "A", "gameVersionReq": "%1"}])")
                                                .arg(QString::fromUtf8(raw))
                                                .toUtf8()
                                                .constData());
        EXPECT_EQ(file.items[0].gameVersionReq, QString::fromUtf8(expected)) << raw;
    }
    // A number is read as any text field.
    EXPECT_EQ(repoFileOf(R"([{"name": "A", "gameVersionReq": 97}])").items[0].gameVersionReq, QStringLiteral("97"));
}

TEST(ModRepoEntry, DerivedReadsOfAuthorsAndAddresses) {
    const ModRepoFile file = repoFileOf(R"([
        {"name": "A", "authorsList": ["Alex", "alex", "Bea"],
         "urls": {"NexusMods": "https://nexus/1", "Forum": "https://forum/1"}},
        {"name": "B", "urls": {"Discord": "https://discord/1", "DirectDownload": "https://file/1"}},
        {"name": "C"}])");
    // Duplicates are found regardless of letter case, and the first spelling is kept.
    EXPECT_EQ(file.items[0].getAuthorsDeduplicated(), (QStringList{QStringLiteral("Alex"), QStringLiteral("Bea")}));
    // The forum address is preferred to the Nexus one, although the JSON lists it second. Discord
    // and direct downloads do not count as websites, so the second mod has none.
    EXPECT_EQ(file.items[0].getBestWebsiteUrl(), QStringLiteral("https://forum/1"));
    EXPECT_FALSE(file.items[1].getBestWebsiteUrl().has_value());
    EXPECT_TRUE(file.items[2].getUrls().isEmpty());
    EXPECT_FALSE(file.items[2].getBestWebsiteUrl().has_value());
    EXPECT_TRUE(file.items[2].getAuthors().isEmpty());
}

TEST(ModRepoEntry, AnUnknownValueCostsOnlyThatValue) {
    const ModRepoFile file = repoFileOf(R"([
        {"name": "A", "urls": {"Website": "https://w", "Forum": "https://f"}, "sources": ["Reddit", "Index"],
         "dateTimeCreated": "last tuesday", "dateTimeEdited": 1672531200000}])");
    ASSERT_EQ(file.items.size(), 1);
    const ModRepoEntry& entry = file.items[0];
    // "Website" is no known address type, so its pair is dropped and the forum address beside it
    // survives.
    EXPECT_EQ(entry.getUrls(), (QMap<ModUrlType, QString>{{ModUrlType::Forum, QStringLiteral("https://f")}}));
    EXPECT_EQ(entry.getSources(), QList<ModSource>{ModSource::Index});
    EXPECT_FALSE(entry.dateTimeCreated.has_value());
    // A numeric date is read as milliseconds since the epoch.
    EXPECT_EQ(entry.dateTimeEdited, QDateTime::fromMSecsSinceEpoch(1672531200000));
}

TEST(ModRepoEntry, AFileWithoutItsRequiredPartsFails) {
    // Failures reach down into nested records: one download without a url, or one image without an
    // id, rejects the whole document. So does text where a file size must be a number.
    const char* documents[] = {
        "not json",
        R"({"items": []})",
        R"({"lastUpdated": "x"})",
        R"({"lastUpdated": "x", "items": [{"summary": "no name"}]})",
        R"({"lastUpdated": "x", "items": [{"name": "A", "downloadReleases": [{"label": "no url"}]}]})",
        R"({"lastUpdated": "x", "items": [{"name": "A", "images": {"a": {"url": "no id"}}}]})",
        R"({"lastUpdated": "x", "items": [{"name": "A", "authorsList": {"not": "a list"}}]})",
        R"({"lastUpdated": "x", "items": [{"name": "A", "downloadReleases": [{"url": "u", "fileSizeBytes": "big"}]}]})",
    };
    for (const char* document : documents) {
        EXPECT_THROW(ModRepoFile::fromJson(QString::fromUtf8(document)), std::exception) << document;
    }
}

TEST(ModRepoEntry, TheSampleCatalogReadsWholeAndWritesBack) {
    const ModRepoFile file = ModRepoFile::fromJson(catalogSampleText(QStringLiteral("ModRepo.json")));
    // Stops on a wrong count, since the lines below reach up to index 6.
    ASSERT_EQ(file.items.size(), 12);
    const ModRepoEntry& nexerelin = file.items[2];
    ASSERT_TRUE(nexerelin.downloadReleases.has_value());
    EXPECT_EQ(nexerelin.downloadReleases->size(), 2);
    EXPECT_EQ(nexerelin.downloadReleases->at(0).fileSizeBytes, 2500000);
    const ModRepoEntry& starFleet = file.items[6];
    ASSERT_TRUE(starFleet.images.has_value());
    EXPECT_EQ(starFleet.images->first().first, QStringLiteral("b"));
    EXPECT_TRUE(file.toString().startsWith(QStringLiteral("ModRepoFile(items: [ModRepoEntry(name: LazyLib")));
    // Writes the file out, reads it again and compares the two, so a field that is read but not
    // written shows up here if the sample sets it and the comparison covers it.
    EXPECT_EQ(ModRepoFile::fromJson(toJson(file)), file);
}

}  // namespace
