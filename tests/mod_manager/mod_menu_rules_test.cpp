/*
 * Checks the rules that turn a mod's variants, version file data and stored metadata into menu
 * entries, links, colours and delete choices. The helpers in the unnamed namespace build small
 * variants in memory, a rule function receives them, and its result is compared whole, so order
 * counts as much as content. Rules with many branches are driven by tables of named rows. The
 * tests share no state and can run in any order; only the last one touches the disk, in a
 * temporary folder.
 */
#include "mod_manager/mod_menu_rules.h"

#include "mod_manager/version_checker.h"
#include "support/test_support.h"
#include "utils/constants.h"
#include "version_checker_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each variant gets the id menu_mod, so several of them can sit in one Mod and differ only by
// version, the inPlace flag and the version file data. Without a checker argument the variant
// carries no version file data at all, which the rules must tell apart from data with absent
// fields.
ModVariant menuVariant(const QString& version, bool inPlace = true, std::optional<VersionCheckerInfo> checker = {}) {
    return makeVariant(QStringLiteral("menu_mod"), version, std::move(checker), inPlace);
}

// Absent and empty are different inputs here: {} leaves the field unset, while QString() sets it
// to an empty string. The link target rows depend on that difference, so keep the parameters
// optional.
VersionCheckerInfo linkInfo(std::optional<QString> master, std::optional<QString> direct,
                            std::optional<QString> thread = {}, std::optional<QString> nexus = {}) {
    VersionCheckerInfo info;
    info.masterVersionFile = std::move(master);
    info.directDownloadURL = std::move(direct);
    info.modThreadId = std::move(thread);
    info.modNexusId = std::move(nexus);
    return info;
}

// Keeps the order of the list, so comparing the texts also checks how a rule sorted its result.
QStringList versionTexts(const QList<ModVariant>& variants) {
    QStringList texts;
    for (const auto& variant : variants) {
        texts.append(variantVersionText(variant));
    }
    return texts;
}

}  // namespace

TEST(ModMenuRulesTest, ForumPageCountsOnlyDigitIds) {
    struct Case {
        const char* name;
        // nullopt stands for a variant without version file data, not for data whose ids are all
        // missing.
        std::optional<VersionCheckerInfo> info;
        ForumPageTarget::Kind kind;
        QString url;
    };
    // An id becomes part of the address, so one stray character spoils it: 123&evil=1 would add a
    // second query parameter. Such an id is refused whole, not cut down to 123, and the Nexus id
    // gets its turn. Surrounding spaces are tolerated: " 77 " ends as /mods/77.
    const Case cases[] = {
        {"thread and Nexus id: the thread wins", linkInfo({}, {}, QStringLiteral("12345"), QStringLiteral("77")),
         ForumPageTarget::Kind::forumThread, QStringLiteral(HALYX_FORUM_BASE_URL "/forum/index.php?topic=12345")},
        {"only a Nexus id", linkInfo({}, {}, {}, QStringLiteral(" 77 ")), ForumPageTarget::Kind::nexusPage,
         QStringLiteral(HALYX_NEXUS_BASE_URL "/starsector/mods/77")},
        {"a thread id with more than digits falls to the Nexus id",
         linkInfo({}, {}, QStringLiteral("123&evil=1"), QStringLiteral("77")), ForumPageTarget::Kind::nexusPage,
         QStringLiteral(HALYX_NEXUS_BASE_URL "/starsector/mods/77")},
        {"a Nexus path is no id", linkInfo({}, {}, {}, QStringLiteral("../../x")), ForumPageTarget::Kind::none, {}},
        {"empty ids", linkInfo({}, {}, QString(), QString()), ForumPageTarget::Kind::none, {}},
        {"no version file", std::nullopt, ForumPageTarget::Kind::none, {}},
    };
    // The checks are EXPECT, so one failing row does not stop the others, and the streamed name
    // tells which row it was.
    for (const Case& c : cases) {
        const ForumPageTarget target = forumPageTarget(menuVariant(QStringLiteral("1.0"), true, c.info));
        EXPECT_EQ(target.kind, c.kind) << c.name;
        EXPECT_EQ(target.url, c.url) << c.name;
    }
}

TEST(ModMenuRulesTest, InstallLinkTargetPrefersThePresentMasterFile) {
    struct Case {
        const char* name;
        std::optional<VersionCheckerInfo> info;
        QString target;
    };
    const Case cases[] = {
        {"master file", linkInfo(QStringLiteral("https://a/v.version"), QStringLiteral("https://a/m.zip")),
         QStringLiteral("https://a/v.version")},
        {"an empty master file hides the download", linkInfo(QString(), QStringLiteral("https://a/m.zip")), QString()},
        {"no master file field", linkInfo({}, QStringLiteral("https://a/m.zip")), QStringLiteral("https://a/m.zip")},
        {"neither", linkInfo({}, {}), QString()},
        {"no version file", std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(installLinkTarget(menuVariant(QStringLiteral("1.0"), true, c.info)), c.target) << c.name;
    }
}

TEST(ModMenuRulesTest, InstallLinkEncodesTheWholeJson) {
    // The JSON object is encoded as one value, so the address's own ? and & become %3F and %26 and
    // cannot split the outer link's query. The text is compared exactly, so url must come before
    // id and no spaces may appear between the JSON parts.
    EXPECT_EQ(buildInstallLink(QStringLiteral("https://ex.com/my mod.version?a=1&b=2"), QStringLiteral("my_mod")),
              QStringLiteral("starsector-mod://install?mod=%7B%22url%22%3A%22https%3A%2F%2Fex.com%2Fmy%20mod.version"
                             "%3Fa%3D1%26b%3D2%22%2C%22id%22%3A%22my_mod%22%7D"));
    // Letters outside ASCII go as their UTF-8 bytes; the unreserved marks stay; quotes in values stay escaped JSON.
    EXPECT_EQ(
        buildInstallLink(QStringLiteral("https://e/(x)!~*'-_."), QStringLiteral("模\"")),
        QStringLiteral("starsector-mod://install?mod=%7B%22url%22%3A%22https%3A%2F%2Fe%2F(x)!~*'-_.%22%2C%22id%22%3A"
                       "%22%E6%A8%A1%5C%22%22%7D"));
}

TEST(ModMenuRulesTest, MuteEntryFollowsMetadataAndTheComparison) {
    // The baseline for the table: version 1.0 is installed, so a remote 2.0 is an update, 1.0 is
    // none and 0.9 is older.
    const ModVariant installed =
        menuVariant(QStringLiteral("1.0"), true, checkerInfo(QStringLiteral("https://a/v.version"), 1, 0));
    // Pairs the installed variant with a remote answer of the given version. The remote text has
    // three parts, so comparisonWith(2, 0) must be matched against a muted version of 2.0.0, not
    // 2.0.
    const auto comparisonWith = [&](int major, int minor) {
        return std::optional<VersionCheckComparison>(
            VersionCheckComparison(installed, resultFor(installed, checkerInfo(QStringLiteral("x"), major, minor))));
    };
    const auto metadata = [](bool allMuted, std::optional<QString> mutedVersion) {
        ModMetadata entry;
        entry.areUpdatesMuted = allMuted;
        entry.mutedUpdateVersion = std::move(mutedVersion);
        return std::optional<ModMetadata>(entry);
    };
    using K = MuteUpdatesChoice::Kind;
    struct Case {
        const char* name;
        std::optional<ModMetadata> metadata;
        std::optional<VersionCheckComparison> comparison;
        K kind;
        QString remote;
    };
    // The rows fix the precedence. Muting everything comes first and reports no remote version.
    // Next, a remote version equal to the muted one offers unmuting, even for 0.9.0 against the
    // installed 1.0. Only then does a newer remote version offer muting that update; everything
    // else offers muting all. Missing metadata counts as nothing muted.
    const Case cases[] = {
        {"all muted wins over an update", metadata(true, {}), comparisonWith(2, 0), K::unmuteAll, {}},
        {"no comparison", std::nullopt, std::nullopt, K::muteAll, {}},
        {"no update", metadata(false, {}), comparisonWith(1, 0), K::muteAll, {}},
        {"an update", std::nullopt, comparisonWith(2, 0), K::muteThisUpdate, QStringLiteral("2.0.0")},
        {"the update is muted", metadata(false, QStringLiteral("2.0.0")), comparisonWith(2, 0), K::unmuteThisUpdate,
         QStringLiteral("2.0.0")},
        {"a muted version no longer newer stays unmutable", metadata(false, QStringLiteral("0.9.0")),
         comparisonWith(0, 9), K::unmuteThisUpdate, QStringLiteral("0.9.0")},
    };
    for (const Case& c : cases) {
        const MuteUpdatesChoice choice = muteUpdatesChoice(c.metadata, c.comparison);
        EXPECT_EQ(choice.kind, c.kind) << c.name;
        EXPECT_EQ(choice.remoteVersion, c.remote) << c.name;
    }
}

TEST(ModMenuRulesTest, DeleteChoicesKeepTheReferenceOrTheHighest) {
    // The variants are listed as 1.1, 2.0, 1.0 on purpose out of order, so the descending order
    // expected below has to come from the rule. The enabled variant is the lowest one, which
    // separates keeping the highest from keeping the enabled.
    const Mod three(QStringLiteral("menu_mod"), true,
                    {menuVariant(QStringLiteral("1.1"), false), menuVariant(QStringLiteral("2.0"), false),
                     menuVariant(QStringLiteral("1.0"), true)});
    const QList<DeleteChoice> choices = deleteChoicesForMod(three);
    // Three single variants plus the two group choices make five. This is an ASSERT because the
    // indexing below would run past the end of a shorter list.
    ASSERT_EQ(choices.size(), 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(choices[i].kind, DeleteChoice::Kind::oneVariant);
        EXPECT_EQ(choices[i].variants.size(), 1);
    }
    EXPECT_EQ(choices[0].versionText, QStringLiteral("2.0"));
    EXPECT_EQ(choices[2].versionText, QStringLiteral("1.0"));
    EXPECT_EQ(choices[3].kind, DeleteChoice::Kind::allButHighest);
    // For this choice the version text names the variant that stays, while the variants list holds
    // those to be deleted: 2.0 stays, 1.1 and 1.0 go.
    EXPECT_EQ(choices[3].versionText, QStringLiteral("2.0"));
    EXPECT_EQ(versionTexts(choices[3].variants), (QStringList{QStringLiteral("1.1"), QStringLiteral("1.0")}));
    EXPECT_EQ(choices[4].kind, DeleteChoice::Kind::allVersions);
    EXPECT_EQ(versionTexts(choices[4].variants),
              (QStringList{QStringLiteral("2.0"), QStringLiteral("1.1"), QStringLiteral("1.0")}));

    // Across mods the enabled variant stays, not the highest; single-variant mods give nothing.
    const Mod single(QStringLiteral("other"), false, {makeVariant(QStringLiteral("other"), QStringLiteral("3.0"))});
    // The enabled 1.0 stays here, so 2.0 is on the list although it is the highest.
    EXPECT_EQ(versionTexts(allButReferenceVariants({three, single})),
              (QStringList{QStringLiteral("2.0"), QStringLiteral("1.1")}));
    EXPECT_TRUE(allButReferenceVariants({single}).isEmpty());
    EXPECT_EQ(allVariantsOf({three, single}).size(), 4);
}

TEST(ModMenuRulesTest, ColourSelectionNeedsOneSharedPresetValue) {
    const QColor sky = QColor::fromRgba(0xFF42A5F5);
    const QColor custom = QColor::fromRgba(0xFF123456);
    struct Case {
        const char* name;
        QList<std::optional<QColor>> colors;
        std::optional<int> selected;
    };
    const Case cases[] = {
        {"Sky and Sky", {sky, sky}, 5},
        {"Sky and none", {sky, std::nullopt}, std::nullopt},
        {"none and none", {std::nullopt, std::nullopt}, std::nullopt},
        {"a custom colour", {custom}, std::nullopt},
        {"no mods", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The result has two levels: the outer optional says whether the mods agree, the inner one
        // holds the shared colour or none. The outer level must be checked before it is
        // dereferenced, since mixed colours leave it empty.
        const auto common = commonModColor(c.colors);
        EXPECT_EQ(common ? selectedPresetIndex(*common) : std::nullopt, c.selected) << c.name;
    }
    // Both without a colour share "none"; mixed colours share nothing.
    EXPECT_EQ(commonModColor({std::nullopt, std::nullopt}),
              std::optional<std::optional<QRgb>>(std::in_place, std::nullopt));
    // Comparing with std::nullopt tests the outer level, no agreement. The check above needs
    // std::in_place to build the other case, an outer value that holds an empty inner one.
    EXPECT_EQ(commonModColor({sky, std::nullopt}), std::nullopt);
    // The position in the preset list is what a selection reports, so reordering the presets
    // changes results: Sky is expected at index 5 of 0 to 7.
    EXPECT_EQ(modColorPresets().first().argb, 0xFFE53935u);
    EXPECT_EQ(modColorPresets().size(), 8);
}

TEST(ModMenuRulesTest, SingleModMenuOrderAndWhatHidesWhileTheGameRuns) {
    using E = ModMenuEntry;
    EXPECT_EQ(modMenuEntries({.isGameRunning = false, .isGameVersionIncorrect = true, .hasSidePanelCallback = true}),
              (QList<E>{E::changeVersion, E::openFolder, E::openModInfo, E::openForumPage, E::viewChangelog,
                        E::copyInstallLink, E::categories, E::modColor, E::forceGameVersion, E::deleteMod,
                        E::halyxHeader, E::openInSidePanel, E::estimateVram, E::muteUpdates, E::viewInViewer,
                        E::modSources, E::troubleshoot}));
    // changeVersion, forceGameVersion and deleteMod are gone here even though the game version is
    // still marked as incorrect, so a running game outweighs the mismatch. Entries that only open,
    // copy or show something remain.
    EXPECT_EQ(
        modMenuEntries({.isGameRunning = true, .isGameVersionIncorrect = true, .isVramScanRunning = true}),
        (QList<E>{E::openFolder, E::openModInfo, E::openForumPage, E::viewChangelog, E::copyInstallLink, E::categories,
                  E::modColor, E::halyxHeader, E::muteUpdates, E::viewInViewer, E::modSources, E::troubleshoot}));
    // The dashboard's list never offers the VRAM estimate.
    EXPECT_FALSE(modMenuEntries({.showEstimateVram = false}).contains(E::estimateVram));
}

TEST(ModMenuRulesTest, BulkMenuOffersWhatTheSelectionNeeds) {
    using E = BulkMenuEntry;
    ModVariant oldGame = makeVariant(QStringLiteral("old"), QStringLiteral("1.0"));
    oldGame.modInfo.gameVersion = QStringLiteral("0.95.1a-RC6");
    ModVariant current = makeVariant(QStringLiteral("cur"), QStringLiteral("1.0"));
    current.modInfo.gameVersion = QStringLiteral("0.97a-RC11");
    const Mod enabledOld(QStringLiteral("old"), true, {oldGame});
    const Mod enabledCurrent(QStringLiteral("cur"), true, {current});
    // Same id and variant as enabledCurrent; only the enabled flag differs, so any change in the
    // entries comes from that flag.
    const Mod disabledCurrent(QStringLiteral("cur"), false, {current});
    const std::optional<QString> game = QStringLiteral("0.97a-RC11");
    // The block expected in every bulk menu. Entries that depend on the selection go before it,
    // except forceGameVersion, which comes after.
    const QList<E> common{E::checkVram, E::checkForUpdates, E::copyToClipboard,
                          E::modColor,  E::changeCategory,  E::deleteMods};

    EXPECT_EQ(bulkMenuEntries({enabledCurrent, enabledCurrent}, game, false),
              (QList<E>{E::header, E::disable} + common));
    EXPECT_EQ(bulkMenuEntries({enabledCurrent, disabledCurrent}, game, false),
              (QList<E>{E::header, E::enable, E::disable} + common));
    // One mod made for another game version is enough: 0.95.1a-RC6 against 0.97a-RC11 adds
    // forceGameVersion for the whole selection.
    EXPECT_EQ(bulkMenuEntries({enabledOld, disabledCurrent}, game, false),
              (QList<E>{E::header, E::enable, E::disable} + common + QList<E>{E::forceGameVersion}));
    // The same selection with the last argument true loses enable, disable and forceGameVersion
    // together.
    EXPECT_EQ(bulkMenuEntries({enabledOld, disabledCurrent}, game, true), (QList<E>{E::header} + common));
    // Without a known game version there is nothing to compare with, so even the old mod brings no
    // forceGameVersion.
    EXPECT_EQ(bulkMenuEntries({enabledOld}, std::nullopt, false), (QList<E>{E::header, E::disable} + common));
}

TEST(ModMenuRulesTest, BulkMenuCountsOnlyDisplayedCheckedMods) {
    const auto mod = [](const char* id) {
        return Mod(QString::fromLatin1(id), false, {makeVariant(QString::fromLatin1(id), QStringLiteral("1"))});
    };
    // The id a is displayed twice, yet the first row expects it once, so a repeated row must not
    // raise the count.
    const QList<Mod> displayed{mod("a"), mod("b"), mod("c"), mod("a")};
    const auto ids = [](const QList<Mod>& mods) {
        QStringList result;
        for (const auto& m : mods) {
            result.append(m.id());
        }
        return result;
    };
    struct Case {
        const char* name;
        QSet<QString> checked;
        QStringList targets;
        bool bulk;
    };
    // The checked ids are a set without order, so the order of the targets can only come from the
    // displayed list. The bulk menu needs at least two targets: b and hidden are both checked, but
    // only b is displayed, which leaves one.
    const Case cases[] = {
        {"two checked, in display order",
         {QStringLiteral("c"), QStringLiteral("a")},
         {QStringLiteral("a"), QStringLiteral("c")},
         true},
        {"a checked mod the search hides is not counted",
         {QStringLiteral("b"), QStringLiteral("hidden")},
         {QStringLiteral("b")},
         false},
        {"nothing checked", {}, {}, false},
    };
    for (const Case& c : cases) {
        const QList<Mod> targets = bulkMenuTargets(displayed, c.checked);
        EXPECT_EQ(ids(targets), c.targets) << c.name;
        EXPECT_EQ(opensBulkMenu(targets), c.bulk) << c.name;
    }
}

TEST(ModMenuRulesTest, RedownloadTakesOnlyWebAddresses) {
    VersionCheckerInfo direct = linkInfo({}, QStringLiteral("https://dl.example/mod.zip"));
    VersionCheckerInfo local = linkInfo({}, QStringLiteral("file:///etc/passwd"));
    const ModVariant lowWithDirect = menuVariant(QStringLiteral("1.0"), false, direct);
    const ModVariant high = menuVariant(QStringLiteral("2.0"), false);
    ModsMetadata metadata;
    ModMetadata entry;
    ModVariantMetadata variantEntry;
    variantEntry.downloadedFrom = QStringLiteral("https://from.example/mod.7z");
    // A recorded download is found through two keys, first the mod id and then the variant's
    // zuliId, so both must match the variant under test.
    entry.variantsMetadata.insert(high.zuliId(), variantEntry);
    metadata.userMetadata.insert(QStringLiteral("menu_mod"), entry);

    // The direct link of the lower 1.0 wins over the address recorded for the higher 2.0. The
    // variant is returned with the address, so the caller knows which version it would fetch.
    const auto fromDirect = redownloadAddress(Mod(QStringLiteral("menu_mod"), false, {high, lowWithDirect}), metadata);
    ASSERT_TRUE(fromDirect.has_value());
    EXPECT_EQ(fromDirect->address, QStringLiteral("https://dl.example/mod.zip"));
    EXPECT_EQ(variantVersionText(fromDirect->variant), QStringLiteral("1.0"));
    const auto recorded = redownloadAddress(Mod(QStringLiteral("menu_mod"), false, {high}), metadata);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->address, QStringLiteral("https://from.example/mod.7z"));
    EXPECT_FALSE(redownloadAddress(Mod(QStringLiteral("menu_mod"), false, {high}), ModsMetadata{}).has_value());
    // The file: address is dropped, and with no recorded download to fall back on the result is
    // empty.
    EXPECT_FALSE(
        redownloadAddress(Mod(QStringLiteral("menu_mod"), false, {menuVariant(QStringLiteral("1.0"), false, local)}),
                          ModsMetadata{})
            .has_value());
}

TEST(ModMenuRulesTest, OnlyWebAddressesAndExistingLocalPaths) {
    EXPECT_TRUE(isWebAddress(QStringLiteral("https://a.example/x")));
    EXPECT_TRUE(isWebAddress(QStringLiteral("HTTP://a.example")));
    // Besides other schemes, this covers an address with no scheme and one with a scheme but no
    // host.
    for (const char* bad : {"file:///etc", "javascript:alert(1)", "ftp://a.example", "a.example/x", "", "https://"}) {
        EXPECT_FALSE(isWebAddress(QString::fromLatin1(bad))) << bad;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("mod_info.json"));
    // Opening for writing creates the file; it stays empty because only its existence matters to
    // the check.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    EXPECT_EQ(existingLocalFileUrl(file), QUrl::fromLocalFile(file));
    EXPECT_EQ(existingLocalFileUrl(dir.filePath(QStringLiteral("gone"))), std::nullopt);
    EXPECT_EQ(existingLocalFileUrl(QString()), std::nullopt);
}
