/*
 * Checks which of a mod's images the two selectors pick, and which files get the credit for naming
 * an image. The selector tests hand a mod, a file list and a VramSelectorContext to select() and
 * compare the returned assets, order included. The folder scan works on paths alone, so its list
 * is made up, while the referenced scan gets real files because its parsers read their contents.
 * The remaining tests cover the parts around this: path normalizing, flattening of attribution,
 * the config's equality, hash and JSON form, and the choice of a selector by id.
 */
#include "vram_estimator/selectors/vram_selector.h"

#include "halyx/settings/settings.h"
#include "support/test_support.h"
#include "utils/json/record_mapping.h"
#include "vram_estimator/selectors/references/reference_parsers.h"

#include <gtest/gtest.h>

namespace {

// The id doubles as the name. The default matches the folder used by selectorFiles() and the
// "mod=test_mod" expected in the timing lines.
VramCheckerMod selectorMod(const QString& id = QStringLiteral("test_mod")) {
    ModInfo info;
    info.id = id;
    info.name = id;
    return {info, QStringLiteral("/mods/") + id};
}

// Creates nothing on disk, so the list suits only code that judges a file by its path. The
// relative paths keep their case.
QList<VramModFile> selectorFiles(const QStringList& relativePaths) {
    QList<VramModFile> files;
    for (const QString& path : relativePaths) files.append({QStringLiteral("/mods/test_mod/") + path, path});
    return files;
}

// Keeps the order of the assets, so comparing the result with a list checks the order as well as
// the content.
QStringList selectedPaths(const QList<SelectedAsset>& assets) {
    QStringList paths;
    for (const SelectedAsset& asset : assets) paths.append(asset.file.relativePath);
    return paths;
}

TEST(PathNormalizerTest, NormalizesAndExpandsReferences) {
    // Backslashes become slashes, letters become lower case, and outer spaces and leading slashes
    // go. Doubled slashes inside the path and ".." segments are left alone, as the last pair
    // shows.
    const std::pair<QString, QString> normalized[] = {
        {QStringLiteral("\\Graphics\\Ships\\Foo.PNG "), QStringLiteral("graphics/ships/foo.png")},
        {QStringLiteral("//a"), QStringLiteral("a")},
        // Trimmed before the slashes go, so the space after them stays.
        {QStringLiteral(" / a"), QStringLiteral(" a")},
        {QStringLiteral("graphics//x/../y.png"), QStringLiteral("graphics//x/../y.png")},
    };
    for (const auto& [path, expected] : normalized)
        EXPECT_EQ(PathNormalizer::normalize(path), expected) << path.toStdString();

    // A path without an image extension could mean several files, so it yields six candidates: the
    // normalized path itself and that path with the five extensions, in this order.
    EXPECT_EQ(PathNormalizer::expand(QStringLiteral("graphics/X")),
              (QStringList{QStringLiteral("graphics/x"), QStringLiteral("graphics/x.png"),
                           QStringLiteral("graphics/x.jpg"), QStringLiteral("graphics/x.jpeg"),
                           QStringLiteral("graphics/x.gif"), QStringLiteral("graphics/x.webp")}));
    EXPECT_EQ(PathNormalizer::expand(QStringLiteral("graphics/x.png")), QStringList{QStringLiteral("graphics/x.png")});
    // A blank path normalizes to nothing. Without this case it would still yield bare extensions
    // such as ".png" as candidates.
    EXPECT_TRUE(PathNormalizer::expand(QStringLiteral("   ")).isEmpty());
    // This check ignores case, but hasImageExtension() below does not. A path must therefore be
    // normalized before it goes to hasImageExtension().
    EXPECT_TRUE(isVramImageFile(QStringLiteral("/m/Foo.PNG")));
    EXPECT_FALSE(isVramImageFile(QStringLiteral("/m/foo.tga")));
    EXPECT_FALSE(PathNormalizer::hasImageExtension(QStringLiteral("foo.PNG")));
}

TEST(FolderScanSelectorTest, CountsEveryImageExceptMarkedFolders) {
    // Seven files go in and three come out. The two markers match in exact case, so the lower-case
    // currently_unused folder still counts, and DO_NOT_USE_ also works as the start of a file
    // name. The .ship and .TGA files drop out by extension.
    const QList<VramModFile> files = selectorFiles(
        {QStringLiteral("graphics/a.png"), QStringLiteral("graphics/CURRENTLY_UNUSED/b.png"),
         QStringLiteral("graphics/currently_unused/c.png"), QStringLiteral("DO_NOT_USE_d.jpg"),
         QStringLiteral("data/hulls/x.ship"), QStringLiteral("graphics/e.TGA"), QStringLiteral("graphics/a_n.png")});
    VramSelectorContext context;
    // The entry's path is what ties a_n.png to its map type. The file name alone is not what this
    // test relies on.
    context.graphicsLibEntries = {{QStringLiteral("a"), MapType::Normal, QStringLiteral("graphics/a_n.png")}};
    const QList<SelectedAsset> assets = FolderScanSelector().select(selectorMod(), files, context);
    EXPECT_EQ(selectedPaths(assets),
              (QStringList{QStringLiteral("graphics/a.png"), QStringLiteral("graphics/currently_unused/c.png"),
                           QStringLiteral("graphics/a_n.png")}));
    EXPECT_EQ(assets.last().mapType, MapType::Normal);
    // The folder scan looks for no references: it marks its picks as referenced and leaves the
    // attribution unset, which is different from an empty list.
    for (const SelectedAsset& asset : assets) {
        EXPECT_TRUE(asset.isReferenced);
        EXPECT_FALSE(asset.referencedBy);
    }
    // Cancelled before the first file: nothing.
    context.isCancelled = [] { return true; };
    EXPECT_TRUE(FolderScanSelector().select(selectorMod(), files, context).isEmpty());
}

// The parsers open the files, so this suite needs a temporary folder with real content.
class ReferencedAssetsSelectorFilesTest : public TempFolderTest {};

TEST_F(ReferencedAssetsSelectorFilesTest, SplitsReferencedFromUnreferencedImagesWithTheirAttribution) {
    // Writes the file and pairs its location on disk with the relative path that the selector
    // matches and reports.
    const auto write = [&](const QString& relative, const QByteArray& content) {
        return VramModFile{writeFile(relative, content), relative};
    };
    // Both hulls mean the same sprite, one with its extension and one without. No file names the
    // glow image, so it can only be found through the hull sprite beside it. The braces evaluate
    // left to right, which fixes the order of the list.
    const QList<VramModFile> files{
        write(QStringLiteral("data/hulls/frigate.ship"), R"({"spriteName": "graphics/ships/frigate.png"})"),
        write(QStringLiteral("data/hulls/frigate_b.ship"), R"({"spriteName": "graphics/ships/frigate"})"),
        write(QStringLiteral("data/config/graphicslib_maps.csv"),
              "id,type,map,path\nfrigate,ship,normal,graphics/ships/frigate_n.png\n"),
        write(QStringLiteral("src/Plugin.java"), "class A { String s = \"graphics/ships/frigate.png\"; }"),
        write(QStringLiteral("graphics/ships/frigate.png"), {}),
        write(QStringLiteral("graphics/ships/frigate_n.png"), {}),
        write(QStringLiteral("graphics/ships/frigate_glow.png"), {}),
        write(QStringLiteral("graphics/CURRENTLY_UNUSED/old.png"), {}),
    };
    VramSelectorContext context;
    QStringList log;
    context.verboseOut = [&](const QString& line) { log.append(line); };
    context.graphicsLibEntries = {
        {QStringLiteral("frigate"), MapType::Normal, QStringLiteral("graphics/ships/frigate_n.png")}};

    const QList<SelectedAsset> assets =
        ReferencedAssetsSelector(ReferencedAssetsSelectorConfig::defaults()).select(selectorMod(), files, context);
    // The picks follow the order of the file list. The CURRENTLY_UNUSED image, which the folder
    // scan would drop, stays here as an unreferenced one. This is an ASSERT because the lines
    // below index into the list.
    ASSERT_EQ(selectedPaths(assets),
              (QStringList{QStringLiteral("graphics/ships/frigate.png"), QStringLiteral("graphics/ships/frigate_n.png"),
                           QStringLiteral("graphics/ships/frigate_glow.png"),
                           QStringLiteral("graphics/CURRENTLY_UNUSED/old.png")}));
    // Sorted by parser id, then by source path. Sources are reported normalized, so
    // src/Plugin.java appears in lower case. The second hull counts because "frigate" expands to
    // "frigate.png" among others.
    EXPECT_EQ(assets.at(0).referencedBy, (QStringList{QStringLiteral("java-sources: src/plugin.java"),
                                                      QStringLiteral("ships: data/hulls/frigate.ship"),
                                                      QStringLiteral("ships: data/hulls/frigate_b.ship")}));
    EXPECT_EQ(assets.at(1).referencedBy, QStringList{QStringLiteral("graphicslib: data/config/graphicslib_maps.csv")});
    EXPECT_EQ(assets.at(1).mapType, MapType::Normal);
    // The hull named without an extension anchors the glow under each of the five.
    QStringList glowSources;
    // In alphabetical order, because the flattened attribution is sorted. The sources are
    // candidate paths, so four of the five name files that do not exist.
    for (const QString& extension : {QStringLiteral(".gif"), QStringLiteral(".jpeg"), QStringLiteral(".jpg"),
                                     QStringLiteral(".png"), QStringLiteral(".webp")}) {
        glowSources.append(QStringLiteral("phase-glows: graphics/ships/frigate") + extension);
    }
    EXPECT_EQ(assets.at(2).referencedBy, glowSources);
    EXPECT_FALSE(assets.at(3).isReferenced);
    EXPECT_FALSE(assets.at(3).referencedBy);
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();

    // No parser: everything unreferenced, or nothing when that is suppressed.
    ReferencedAssetsSelectorConfig none{.enabledParserIds = {}};
    // All four images of the list come back, including the three that the parsers had matched
    // before.
    const QList<SelectedAsset> unreferenced = ReferencedAssetsSelector(none).select(selectorMod(), files, context);
    EXPECT_EQ(unreferenced.size(), 4);
    for (const SelectedAsset& asset : unreferenced) EXPECT_FALSE(asset.isReferenced);
    none.suppressUnreferenced = true;
    EXPECT_TRUE(ReferencedAssetsSelector(none).select(selectorMod(), files, context).isEmpty());

    // Cancelled in the parser phase: no failure, an empty or partial list.
    int asked = 0;
    // The first three polls answer no and the fourth answers yes (4 > 3), so the stop lands in the
    // middle of the work. How much is done by then is not fixed, hence only an upper bound.
    context.isCancelled = [&] { return ++asked > 3; };
    EXPECT_LE(ReferencedAssetsSelector(ReferencedAssetsSelectorConfig::defaults())
                  .select(selectorMod(), files, context)
                  .size(),
              4);

    // Timing lines only when asked for.
    context.isCancelled = [] { return false; };
    context.showPerformance = true;
    ReferencedAssetsSelector(ReferencedAssetsSelectorConfig::defaults()).select(selectorMod(), files, context);
    // The log is still empty before this run, so first() is this run's first line. The six paths
    // are the expansion of "graphics/ships/frigate"; the other hull's "frigate.png" is already
    // among them. The prefix stops before the time, which varies.
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("[VramChecker] parser=ships mod=test_mod paths=6 time=")));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("[VramChecker] intersect mod=test_mod referencedPaths=")));
}

TEST(ReferencedAssetsSelectorTest, FlattensAttributionByParserThenSource) {
    // Neither the hash nor its sets have a fixed order, so the flattening has to sort for its
    // result to be repeatable.
    QHash<QString, QSet<QString>> byParser;
    byParser[QStringLiteral("ships")] = {QStringLiteral("data/hulls/b.ship"), QStringLiteral("data/hulls/a.ship")};
    byParser[QStringLiteral("jar-strings")] = {QStringLiteral("jars/mod.jar")};
    // A parser without sources is still listed, by its bare id and with no colon.
    byParser[QStringLiteral("graphicslib")] = {};
    EXPECT_EQ(flattenAttribution(byParser),
              (QStringList{QStringLiteral("graphicslib"), QStringLiteral("jar-strings: jars/mod.jar"),
                           QStringLiteral("ships: data/hulls/a.ship"), QStringLiteral("ships: data/hulls/b.ship")}));
    EXPECT_TRUE(flattenAttribution({}).isEmpty());
}

TEST(ReferencedAssetsSelectorConfigTest, MapsComparesAndHashesAsASet) {
    const ReferencedAssetsSelectorConfig defaults = ReferencedAssetsSelectorConfig::defaults();
    // The settings' default lists the same ids in the same order.
    EXPECT_EQ(defaults.enabledParserIds, settings_defaults::referencedAssetsParserIds());
    EXPECT_EQ(ReferencedAssetsSelectorConfig::fromJson(settings_defaults::referencedAssetsSelectorConfig()), defaults);
    // The debug panel test of the estimator page expects the same number of chips, so a new parser
    // changes both.
    ASSERT_EQ(defaults.enabledParserIds.size(), 12);

    // The first two differ only in the order of the ids and must be equal with equal hashes. The
    // third adds suppression, which changes the result of a scan and so must change the hash.
    const ReferencedAssetsSelectorConfig some{{QStringLiteral("ships"), QStringLiteral("weapons")}, false};
    const ReferencedAssetsSelectorConfig reordered{{QStringLiteral("weapons"), QStringLiteral("ships")}, false};
    const ReferencedAssetsSelectorConfig suppressed{{QStringLiteral("weapons"), QStringLiteral("ships")}, true};
    EXPECT_EQ(some, reordered);
    EXPECT_EQ(some.cacheHash(), reordered.cacheHash());
    EXPECT_NE(some, suppressed);
    EXPECT_NE(some.cacheHash(), suppressed.cacheHash());
    EXPECT_NE(some.cacheHash(), defaults.cacheHash());
    EXPECT_EQ(ReferencedAssetsSelectorConfig::fromJson(suppressed.toJson()), suppressed);
    // Equality ignores the order of the ids, but the JSON keeps it as given.
    EXPECT_EQ(suppressed.toJson(),
              Json::parse(R"({"enabledParserIds":["weapons","ships"],"suppressUnreferenced":true})"));
    // The list of ids is required: leaving it out throws instead of falling back to the defaults.
    EXPECT_THROW(ReferencedAssetsSelectorConfig::fromJson(Json::parse(R"({"suppressUnreferenced":true})")),
                 RecordMappingException);
}

TEST(VramAssetSelectorTest, ChoosesTheSelectorAndNamesItInBothLanguages) {
    // Without a config the referenced selector takes the defaults.
    const auto referenced = VramAssetSelector::fromId(VramSelectorId::referenced, std::nullopt);
    ASSERT_EQ(referenced->id(), VramSelectorId::referenced);
    // The cast is unchecked; the ASSERT on the id above is what makes it valid.
    EXPECT_EQ(static_cast<const ReferencedAssetsSelector&>(*referenced).config(),
              ReferencedAssetsSelectorConfig::defaults());
    EXPECT_EQ(VramAssetSelector::fromId(VramSelectorId::folderScan, std::nullopt)->id(), VramSelectorId::folderScan);
    EXPECT_EQ(decodeEnum<VramSelectorId>(Json("folder-scan")), VramSelectorId::folderScan);
    // An unknown name decodes to the folder scan instead of throwing.
    EXPECT_EQ(decodeEnum<VramSelectorId>(Json("anything")), VramSelectorId::folderScan);
    EXPECT_EQ(vramSelectorWire(VramSelectorId::folderScan), QStringLiteral("folder-scan"));
    {
        // The block ends this language before the Chinese one is set below.
        const ScopedAppLanguage english(QLocale::English);
        const QList<SelectorOption> options = allSelectorOptions();
        ASSERT_EQ(options.size(), 2);
        EXPECT_EQ(options.at(0).label, QStringLiteral("Selective Scan"));
        EXPECT_EQ(options.at(1).label, QStringLiteral("Scan All (deprecated)"));
        EXPECT_EQ(findReferenceParser(QStringLiteral("ships"))->displayName(),
                  QStringLiteral("Ship hulls (.ship + ship_data.csv)"));
    }
    const ScopedAppLanguage chinese(QLocale::Chinese);
    EXPECT_EQ(allSelectorOptions().at(0).label, QStringLiteral("选择性扫描"));
    for (const ReferenceParser* parser : registeredReferenceParsers()) {
        EXPECT_FALSE(parser->displayName().isEmpty());
        EXPECT_FALSE(parser->description().isEmpty());
    }
}

}  // namespace
