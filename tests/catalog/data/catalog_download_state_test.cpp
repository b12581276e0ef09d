/*
 * Checks how one download choice is made from a catalog entry, the installed mod, its version
 * check, the downloads read from the forum thread and the muted flag. Small builders make those
 * inputs, and the table runs them through resolveCatalogDownload and compares the state, the menu
 * and the one-click flag. The last part looks at the links and the target inside the choice, which
 * the table leaves out.
 */
#include "catalog/data/catalog_download_state.h"

#include "mod_manager/version_checker_test_support.h"

#include <gtest/gtest.h>

namespace {

const QString stateCheckerUrl = QStringLiteral("http://127.0.0.1:1/state.version");

// Confidence is high for every download built here, so the rows differ only by kind, order and
// manual step, and two direct files are equal candidates.
ForumLlmDownload stateDownload(const char* url, LlmDownloadKind kind, bool manual = false) {
    ForumLlmDownload download;
    download.url = QString::fromUtf8(url);
    download.kind = kind;
    download.confidence = LlmDownloadConfidence::high;
    download.requiresManualStep = manual;
    return download;
}

// Without links the entry's urls stay unset instead of holding an empty map, which is the form the
// "nothing" row needs. A repeated link type would replace the earlier address, as QMap keeps one
// value per key.
ModRepoEntry stateEntry(std::initializer_list<std::pair<ModUrlType, const char*>> urls) {
    ModRepoEntry entry;
    entry.name = QStringLiteral("Entry");
    QMap<ModUrlType, QString> map;
    for (const auto& [type, url] : urls) map.insert(type, QString::fromUtf8(url));
    if (!map.isEmpty()) entry.urls = map;
    return entry;
}

// An installed mod at 1.0.0 and its comparison with a remote 1.<remoteMinor>.0.
struct StateInstalled {
    Mod mod;
    VersionCheckComparison check;
};
// A remoteMinor of 1 compares 1.0.0 with 1.1.0 and so offers an update; 0 makes both sides equal.
// The mod and the comparison share one variant, so the check really belongs to the installed mod.
StateInstalled stateInstalled(bool enabled, int remoteMinor) {
    const ModVariant variant =
        makeVariant(QStringLiteral("inst"), QStringLiteral("1.0"), checkerInfo(stateCheckerUrl, 1, 0));
    return {Mod(QStringLiteral("inst"), enabled, {variant}),
            VersionCheckComparison(variant, resultFor(variant, checkerInfo(stateCheckerUrl, 1, remoteMinor)))};
}

}  // namespace

TEST(CatalogDownloadState, TheSevenStates) {
    const StateInstalled updated = stateInstalled(true, 1);
    const StateInstalled current = stateInstalled(false, 0);
    ForumLlmMod twoDirect;
    twoDirect.downloads = {stateDownload("https://a.example.org/one.zip", LlmDownloadKind::direct),
                           stateDownload("https://b.example.org/two.zip", LlmDownloadKind::direct)};
    // The install link stands beside an ordinary file on purpose: it has to win outright, giving a
    // one-click install and no menu.
    ForumLlmMod installLink;
    installLink.downloads = {stateDownload("https://quorlink.net/i?mod=x", LlmDownloadKind::halyx),
                             stateDownload("https://a.example.org/one.zip", LlmDownloadKind::direct)};
    // A file that needs a manual step is no direct download even though its kind says direct. It
    // must end up as a page to open.
    ForumLlmMod manualOnly;
    manualOnly.downloads = {stateDownload("https://host.example.org/page", LlmDownloadKind::direct, true)};
    const ModRepoEntry forumOnly = stateEntry({{ModUrlType::Forum, "https://forum.example.org/index.php?topic=5"}});
    const ModRepoEntry direct = stateEntry({{ModUrlType::DirectDownload, "https://files.example.org/mod.zip"}});
    const ModRepoEntry bare = stateEntry({});

    // The rows cover all seven states, and some differ in a single input. The muted row and
    // "update with a file" have the same entry, mod and check, yet muting turns
    // updateDirectDownload into installedEnabled. The update rows for the file and the forum
    // differ only in the entry's link, which decides between a download and a website.
    const struct {
        const char* what;
        ModRepoEntry entry;
        std::optional<Mod> installed;
        std::optional<VersionCheckComparison> check;
        std::optional<ForumLlmMod> llm;
        bool muted;
        CatalogDownloadState state;
        bool menu;
        bool oneClick;
    } cases[] = {
        {"muted update", direct, updated.mod, updated.check, std::nullopt, true, CatalogDownloadState::installedEnabled,
         false, false},
        {"installed, disabled, current", direct, current.mod, current.check, std::nullopt, false,
         CatalogDownloadState::installedDisabled, false, false},
        {"update with a file", direct, updated.mod, updated.check, std::nullopt, false,
         CatalogDownloadState::updateDirectDownload, false, false},
        {"update with only the forum", forumOnly, updated.mod, updated.check, std::nullopt, false,
         CatalogDownloadState::updateWebsite, false, false},
        {"only the forum", forumOnly, std::nullopt, std::nullopt, std::nullopt, false,
         CatalogDownloadState::notInstalledWebsite, false, false},
        {"nothing", bare, std::nullopt, std::nullopt, std::nullopt, false, CatalogDownloadState::noDownloadLink, false,
         false},
        {"install link first", bare, std::nullopt, std::nullopt, installLink, false,
         CatalogDownloadState::notInstalledDirectDownload, false, true},
        {"two equal files", bare, std::nullopt, std::nullopt, twoDirect, false,
         CatalogDownloadState::notInstalledDirectDownload, true, false},
        {"one file", direct, std::nullopt, std::nullopt, std::nullopt, false,
         CatalogDownloadState::notInstalledDirectDownload, false, false},
        {"manual step only", bare, std::nullopt, std::nullopt, manualOnly, false,
         CatalogDownloadState::notInstalledWebsite, false, false},
    };
    // The catalog name must reach the target in every row, including those with no installed mod
    // and no link, so it has to come from the entry itself.
    for (const auto& c : cases) {
        const CatalogDownloadChoice choice = resolveCatalogDownload(c.entry, c.installed, c.check, c.llm, c.muted);
        EXPECT_EQ(choice.state, c.state) << c.what;
        EXPECT_EQ(choice.offersMenu(), c.menu) << c.what;
        EXPECT_EQ(choice.oneClickInstall, c.oneClick) << c.what;
        EXPECT_EQ(choice.target.catalogName, QStringLiteral("Entry")) << c.what;
    }
    // An update that has just a forum link must carry the page to open and still name the
    // installed mod, so that the target stays tied to "inst".
    const CatalogDownloadChoice website =
        resolveCatalogDownload(forumOnly, updated.mod, updated.check, std::nullopt, false);
    // Stops the test here if there is no page, since the next line reads through the optional.
    ASSERT_TRUE(website.browse.has_value());
    EXPECT_EQ(website.browse->url, QStringLiteral("https://forum.example.org/index.php?topic=5"));
    EXPECT_EQ(website.target.modId, QStringLiteral("inst"));
    // The manual download's page comes from the thread's data, as the bare entry has no links of
    // its own. Nothing is offered as the primary download.
    const CatalogDownloadChoice manual = resolveCatalogDownload(bare, std::nullopt, std::nullopt, manualOnly, false);
    EXPECT_EQ(manual.browse->url, QStringLiteral("https://host.example.org/page"));
    EXPECT_FALSE(manual.primary.has_value());
}
