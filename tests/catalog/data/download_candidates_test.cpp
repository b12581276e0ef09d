/*
 * Checks how download choices for a mod are gathered from its catalog entry, its forum thread and
 * its remote version file, and how they are ranked, labelled and grouped. Small builders make the
 * inputs, and kindsOf flattens a ranked list into text so that order, kind and label are compared
 * together. The later tests cover the choice of a primary download, the cleaning and matching of
 * names, and the order of the groups within one thread.
 */
#include "catalog/data/download_candidates.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The other fields keep their defaults; a test that needs a manual step sets that flag on the
// returned value.
ForumLlmDownload aiDownload(const QString& url, LlmDownloadKind kind, LlmDownloadConfidence confidence) {
    ForumLlmDownload download;
    download.url = url;
    download.kind = kind;
    download.confidence = confidence;
    return download;
}

// The mod's details travel as JSON inside a query parameter, so they are percent-encoded to keep
// quotes, colons and slashes from breaking the address. The encoded bytes are plain ASCII, so
// reading them as Latin-1 loses nothing. The version is pasted in unescaped and must not contain a
// quote or backslash.
QString quorlinkTo(const QString& version) {
    const QString entry = QStringLiteral(R"({"url":"https://example.org/foo.zip","version":"%1"})").arg(version);
    return QStringLiteral("https://quorlink.net/i?mod=") + QString::fromLatin1(QUrl::toPercentEncoding(entry));
}

// The version is split at its dots and the parts are kept as strings, so 1.2.0 becomes "1", "2"
// and "0". Using value() keeps a shorter version from reading past the end of the list.
VersionCheckerInfo remoteAt(const QString& version) {
    VersionCheckerInfo info;
    info.directDownloadURL = QStringLiteral("https://example.org/checker.zip");
    const QStringList parts = version.split(QLatin1Char('.'));
    info.modVersion =
        VersionObject{Json(toStd(parts.value(0))), Json(toStd(parts.value(1))), Json(toStd(parts.value(2)))};
    return info;
}

// Each row reads as kind, colon, label; a candidate without a label therefore ends in the colon.
QStringList kindsOf(const QList<DownloadCandidate>& candidates) {
    QStringList kinds;
    for (const DownloadCandidate& candidate : candidates)
        kinds << enumName(candidate.kind) + QLatin1Char(':') + candidate.label;
    return kinds;
}

// Has both a direct address and a release list, one release with full details and one with only
// its address, so a single entry shows which source wins and how sparse data is labelled.
ModRepoEntry rankedEntry() {
    ModRepoEntry entry;
    entry.name = QStringLiteral("Foo");
    entry.urls =
        QMap<ModUrlType, QString>{{ModUrlType::Forum, QStringLiteral("https://forum/index.php?topic=1")},
                                  {ModUrlType::DirectDownload, QStringLiteral("https://example.org/direct.zip")}};
    ModRepoDownload release;
    release.url = QStringLiteral("https://example.org/r1.zip");
    release.gameVersion = QStringLiteral("0.98a");
    release.fileName = QStringLiteral("r1.zip");
    release.fileSizeBytes = 2048;
    ModRepoDownload bare;
    bare.url = QStringLiteral("https://example.org/r2.zip");
    entry.downloadReleases = QList<ModRepoDownload>{release, bare};
    return entry;
}

TEST(DownloadCandidates, TheRankingOfEverySource) {
    ForumLlmMod mod;
    mod.downloads = {
        aiDownload(QStringLiteral("https://example.org/ai.zip"), LlmDownloadKind::direct,
                   LlmDownloadConfidence::medium),
        aiDownload(quorlinkTo(QStringLiteral("1.2.0")), LlmDownloadKind::halyx, LlmDownloadConfidence::high)};
    const QList<DownloadCandidate> candidates =
        resolveDownloadCandidates(rankedEntry(), mod, remoteAt(QStringLiteral("1.2.0")));
    // The label of a release joins the parts it has, with 2048 bytes shown as 2.00 KB, and the
    // bare release gets an empty one. The entry's direct address adds no row of its own while
    // releases are listed.
    EXPECT_EQ(kindsOf(candidates),
              (QStringList{QStringLiteral("halyxDeepLink:Install with Halyx"),
                           QStringLiteral("versionChecker:Version checker (1.2.0)"),
                           QStringLiteral("catalogDirect:0.98a · r1.zip · 2.00 KB"), QStringLiteral("catalogDirect:"),
                           QStringLiteral("forumDirect:Download"), QStringLiteral("website:Website")}));
    EXPECT_EQ(candidates[1].host, QStringLiteral("example.org"));
    EXPECT_EQ(primaryCandidate(candidates)->kind, DownloadCandidateKind::halyxDeepLink);

    // An install link to an older release than the version file offers gives way to it.
    mod.downloads[1] =
        aiDownload(quorlinkTo(QStringLiteral("1.1.0")), LlmDownloadKind::halyx, LlmDownloadConfidence::high);
    const QList<DownloadCandidate> promoted =
        resolveDownloadCandidates(rankedEntry(), mod, remoteAt(QStringLiteral("1.2.0")));
    // The install link names 1.1.0 and the version file 1.2.0, so the checker moves to the front
    // and the link drops to second place.
    EXPECT_EQ(promoted[0].kind, DownloadCandidateKind::versionChecker);
    EXPECT_EQ(promoted[1].kind, DownloadCandidateKind::halyxDeepLink);
    // Without a remote version there is neither a checker choice nor a promotion.
    EXPECT_EQ(resolveDownloadCandidates(rankedEntry(), mod)[0].kind, DownloadCandidateKind::halyxDeepLink);
    // One current install link ahead keeps the order.
    ForumLlmMod twoLinks = mod;
    // The list now holds install links to both 1.1.0 and 1.2.0; the second equals the remote
    // version, so the checker is not moved ahead.
    twoLinks.downloads.append(
        aiDownload(quorlinkTo(QStringLiteral("1.2.0")), LlmDownloadKind::halyx, LlmDownloadConfidence::high));
    EXPECT_EQ(resolveDownloadCandidates(rankedEntry(), twoLinks, remoteAt(QStringLiteral("1.2.0")))[0].kind,
              DownloadCandidateKind::halyxDeepLink);
}

TEST(DownloadCandidates, FallbacksAndPrimaryChoices) {
    ModRepoEntry direct;
    direct.urls = QMap<ModUrlType, QString>{{ModUrlType::DirectDownload, QStringLiteral("https://example.org/d.zip")}};
    // An empty release list counts as having none, so the direct address is used as the fallback.
    direct.downloadReleases = QList<ModRepoDownload>{};
    EXPECT_EQ(kindsOf(resolveDownloadCandidates(direct, std::nullopt)),
              QStringList{QStringLiteral("catalogDirect:Direct download")});
    const QList<DownloadCandidate> none = resolveDownloadCandidates(ModRepoEntry{}, std::nullopt);
    // With no source at all, the ranking, the primary choice and the tie set are each empty,
    // without an error.
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(primaryCandidate(none).has_value());
    EXPECT_TRUE(primaryTieSet(none).isEmpty());

    ForumLlmMod mod;
    ForumLlmDownload manual =
        aiDownload(QStringLiteral("https://host/page"), LlmDownloadKind::direct, LlmDownloadConfidence::high);
    manual.requiresManualStep = true;
    // The input order is mixed on purpose. The direct link with high confidence ranks first, then
    // the two low-confidence mirrors in their given order, a/2 before a/3, and the mirror of
    // unknown confidence last.
    mod.downloads = {aiDownload(QStringLiteral("https://a/1"), LlmDownloadKind::mirror, LlmDownloadConfidence::unknown),
                     aiDownload(QStringLiteral("https://a/2"), LlmDownloadKind::mirror, LlmDownloadConfidence::low),
                     manual,
                     aiDownload(QStringLiteral("https://a/3"), LlmDownloadKind::mirror, LlmDownloadConfidence::low)};
    const QList<DownloadCandidate> ranked = forumDownloadCandidates(mod);
    EXPECT_EQ(ranked[0].url, QStringLiteral("https://host/page"));
    EXPECT_EQ(ranked[1].url, QStringLiteral("https://a/2"));
    EXPECT_EQ(ranked[3].url, QStringLiteral("https://a/1"));
    // The top-ranked link needs a manual step and so cannot be primary; the choice falls to a/2,
    // and a/3 ties with it, which makes a set of two. If the manual link is the only candidate,
    // there is no primary.
    EXPECT_EQ(primaryCandidate(ranked)->url, QStringLiteral("https://a/2"));
    EXPECT_EQ(primaryTieSet(ranked).size(), 2);
    EXPECT_FALSE(primaryCandidate({ranked[0]}).has_value());
}

TEST(DownloadCandidates, NamesWithoutDecorations) {
    // Tags in brackets, trailing versions, a trailing "Mod" and loose dashes are removed. A name
    // that is nothing but a tag is kept whole, because stripping it would leave nothing to show.
    const std::pair<const char*, const char*> cases[] = {
        {"[0.97a] Star Fleet 2.1b", "Star Fleet"},
        {"Cool Ships Mod (WIP)", "Cool Ships"},
        {"Fleet Tools -", "Fleet Tools"},
        {"[WIP]", "[WIP]"},
        {"  Spaced  ", "Spaced"},
        {"Lib v1.2.3", "Lib"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(cleanModDisplayName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
    // Case is ignored, and a hyphen matches a blank. Names without Latin letters must still be
    // told apart: reducing them to ASCII letters would leave both empty and make any two of them
    // equal.
    EXPECT_TRUE(modNamesMatch(QStringLiteral("Star-Fleet"), QStringLiteral("star fleet")));
    EXPECT_TRUE(modNamesMatch(QStringLiteral("星海"), QStringLiteral("星海")));
    EXPECT_FALSE(modNamesMatch(QStringLiteral("星海"), QStringLiteral("银河")));
}

TEST(DownloadCandidates, GroupsOfAThreadPutTheViewedModAndItsRequirementsFirst) {
    ForumModIndex thread;
    ForumLlmData data;
    // Each mod gets one download, because a mod without any forms no group, as Docs shows below.
    // Requirements stay unset, not empty, when none are passed.
    const auto addMod = [&data](const char* name, LlmModRole role, QStringList requires_ = {}) {
        ForumLlmMod mod;
        mod.name = QString::fromUtf8(name);
        mod.role = role;
        if (!requires_.isEmpty()) mod.requires_ = requires_;
        mod.downloads = {
            aiDownload(QStringLiteral("https://x/") + mod.name, LlmDownloadKind::direct, LlmDownloadConfidence::high)};
        data.mods.append(mod);
    };
    addMod("Extra", LlmModRole::separate);
    addMod("Core", LlmModRole::main, {QStringLiteral("Ships"), QStringLiteral("LazyLib"), QStringLiteral(" ")});
    addMod("Ships", LlmModRole::addon);
    addMod("Music", LlmModRole::addon);
    addMod("Viewed", LlmModRole::addon, {QStringLiteral("Music"), QStringLiteral("Extra")});
    ForumLlmMod noDownloads;
    noDownloads.name = QStringLiteral("Docs");
    data.mods.append(noDownloads);
    thread.llm = data;
    const auto installed = [](const QString& name) { return name == QStringLiteral("LazyLib"); };

    const QList<DownloadGroup> plain =
        buildDownloadGroups(installed, {std::nullopt, std::nullopt, thread, std::nullopt});
    QStringList order;
    for (const DownloadGroup& group : plain) order << *group.name;
    // The main mod leads, followed by Ships, which it requires, then the other addons in thread
    // order, and the separate mod last, although it was added first.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Core"), QStringLiteral("Ships"), QStringLiteral("Music"),
                                  QStringLiteral("Viewed"), QStringLiteral("Extra")}));
    // Ships has a group in this thread and the blank requirement is dropped, so only LazyLib is
    // listed as a dependency, marked as installed by the callback.
    EXPECT_EQ(plain[0].dependencies, (QList<DependencyStatus>{{QStringLiteral("LazyLib"), true}}));
    EXPECT_TRUE(plain[1].dependencies.isEmpty());

    // Index 4 is Viewed. It goes first, and its requirements Music and Extra follow in the order
    // it names them, ahead even of the main mod; Core and Ships come after.
    const QList<DownloadGroup> viewed =
        buildDownloadGroups(installed, {std::nullopt, data.mods[4], thread, std::nullopt});
    order.clear();
    for (const DownloadGroup& group : viewed) order << *group.name;
    EXPECT_EQ(order, (QStringList{QStringLiteral("Viewed"), QStringLiteral("Music"), QStringLiteral("Extra"),
                                  QStringLiteral("Core"), QStringLiteral("Ships")}));
    EXPECT_TRUE(viewed[0].isViewedMod);
    EXPECT_TRUE(viewed[1].isRequired);

    // Without AI data: the post's downloadable links, labelled by their text or file name.
    ForumModIndex bare;
    const QList<ForumLink> links{{QStringLiteral("https://example.org/files/pack.zip"), QString(), true, true},
                                 {QStringLiteral("https://example.org/page"), QStringLiteral("page"), true, false},
                                 {QStringLiteral("https://example.org"), QString(), true, true}};
    const QList<DownloadGroup> scraped = buildDownloadGroups(installed, {std::nullopt, std::nullopt, bare, links});
    ASSERT_EQ(scraped.size(), 1);
    // The link whose last flag is false is left out. The first has no text, so it takes pack.zip
    // from its path; the last has neither text nor a file name and falls back to its whole
    // address.
    EXPECT_EQ(kindsOf(scraped[0].candidates),
              (QStringList{QStringLiteral("forumDirect:pack.zip"), QStringLiteral("forumDirect:https://example.org")}));
}

}  // namespace
