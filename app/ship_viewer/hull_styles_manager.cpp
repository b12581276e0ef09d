/*
 * Gathers what the blueprint needs to draw shields: colours by hull style, the four standard
 * textures, and the fill textures asked for per hull or hull mod. Config files are parsed source
 * by source into a list, merged, and then turned into plain lookup tables by functions that need
 * no provider. The providers at the end drive this: they watch the ordered sources and the game
 * core folder, read the files in the background and load the images through the shared decoded
 * image cache. Bad entries, files and textures are skipped, so one broken mod does not cost the
 * others their shields.
 */
#include "ship_viewer/hull_styles_manager.h"

#include "halyx/state/game_folder_chain.h"
#include "halyx/state/ordered_sources.h"
#include "starsector_json/game_csv.h"
#include "starsector_json/log_collapser.h"
#include "starsector_json/starsector_json_reader.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/files/file_helpers.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "viewer_cache/graphics_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

// Entries without a usable path are dropped here rather than stored empty, so a lookup that misses
// falls through to the next hull mod. A member that is no object, including the null used for an
// absent one, gives an empty map.
QHash<QString, QString> shieldOverrideMap(const Json& member) {
    QHash<QString, QString> paths;
    if (!member.is_object()) return paths;
    for (auto entry = member.begin(); entry != member.end(); ++entry) {
        if (!entry.value().is_object()) continue;
        const auto texture = entry.value().find("textureInner");
        if (texture == entry.value().end() || !texture->is_string()) continue;
        const QString path = fromStd(texture->get<std::string>());
        if (!path.isEmpty()) paths.insert(fromStd(entry.key()), path);
    }
    return paths;
}

// Both arguments are taken by value so that the coroutine frame owns them while it is suspended. A
// null resolver, an unresolved path and a failed decode all end as none.
QCoro::Task<std::optional<QImage>> loadResolvedShieldImage(std::shared_ptr<GameFileResolver> resolver,
                                                           QString gamePath) {
    const std::optional<QString> file = resolver ? resolver->resolve(gamePath) : std::nullopt;
    if (!file) co_return std::nullopt;
    QFuture<DecodedImage> loading = sharedDecodedImageCache().load(*file);
    DecodedImage image = co_await loading;
    co_return image;
}

}  // namespace

std::optional<QColor> colorFromList(const Json& value) {
    if (!value.is_array() || value.size() < 3) return std::nullopt;
    // Alpha starts opaque, so a list of three needs no special case: [75, 125, 300] becomes 75,
    // 125, 255 with alpha 255.
    int channels[4] = {0, 0, 0, 255};
    // Entries after the fourth are ignored.
    const size_t count = value.size() >= 4 ? 4 : 3;
    for (size_t i = 0; i < count; ++i) {
        const std::optional<double> number = doubleFromGameJson(value[i]);
        // This has to come before the rounding, since lround has no defined result for infinity or
        // NaN.
        if (!number || !std::isfinite(*number)) return std::nullopt;
        channels[i] = std::clamp(static_cast<int>(std::lround(*number)), 0, 255);
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

QHash<QString, ShieldStyleColors> shieldColorsFromHullStyles(const Json& merged) {
    QHash<QString, ShieldStyleColors> colors;
    if (!merged.is_object()) return colors;
    for (auto entry = merged.begin(); entry != merged.end(); ++entry) {
        if (!entry.value().is_object()) continue;
        // An absent key becomes a null value, which colorFromList refuses just as it does a
        // malformed list.
        const auto inner = colorFromList(entry.value().value("shieldInnerColor", Json()));
        const auto ring = colorFromList(entry.value().value("shieldRingColor", Json()));
        if (!inner && !ring) continue;
        ShieldStyleColors style;
        if (inner) style.innerColor = *inner;
        if (ring) style.ringColor = *ring;
        // Ids that differ in case alone share one key after upper-casing, and the entry visited
        // last replaces the earlier one.
        colors.insert(fromStd(entry.key()).toUpper(), style);
    }
    return colors;
}

std::optional<QString> ShieldTextureOverridePaths::forShip(const QString& hullId,
                                                           const QStringList& builtInMods) const {
    // Ids are compared exactly, case included, unlike the upper-cased style ids. With the mods
    // "a", "b" and "c" and entries for "b" and "c", the path of "b" is returned.
    if (const auto hull = byHull.constFind(hullId); hull != byHull.cend()) return *hull;
    for (const QString& hullmod : builtInMods) {
        if (const auto path = byHullmod.constFind(hullmod); path != byHullmod.cend()) return *path;
    }
    return std::nullopt;
}

ShieldTextureOverridePaths parseShieldTextureOverrides(const Json& mergedConfig) {
    ShieldTextureOverridePaths paths;
    if (!mergedConfig.is_object()) return paths;
    const auto shields = mergedConfig.find("shields");
    if (shields == mergedConfig.end() || !shields->is_object()) return paths;
    // A missing map is passed on as null and comes back empty, so a config may give either map
    // alone.
    paths.byHullmod = shieldOverrideMap(shields->value("byHullmod", Json()));
    paths.byHull = shieldOverrideMap(shields->value("byHull", Json()));
    return paths;
}

// The search ends at the path that forShip picks. If that texture did not load, the result is
// none, even when a later hull mod has one that did.
std::optional<QImage> ShieldTextureImages::fillFor(const QString& hullId, const QStringList& builtInMods) const {
    const std::optional<QString> path = paths.forShip(hullId, builtInMods);
    if (!path) return std::nullopt;
    const auto image = images.constFind(*path);
    if (image == images.cend()) return std::nullopt;
    return *image;
}

QList<SourceJson> readSourceConfigFiles(const QList<MergeSource>& sources, const std::optional<QString>& gameCoreFolder,
                                        const QString& fileName) {
    // Results keep the order of the sources, which is the order the merge receives them in.
    QList<SourceJson> parsed;
    for (const MergeSource& source : sources) {
        const QString folder = source.isVanilla ? gameCoreFolder.value_or(QString())
                               : source.modVariant ? source.modVariant->modFolder
                                                   : QString();
        // An empty folder must not reach QDir, which would take it as the current directory. This
        // covers the game core when its folder is unknown and a source that has no variant.
        if (folder.isEmpty()) continue;
        const QString path = QDir(folder).filePath(QStringLiteral("data/config/") + fileName);
        if (!QFileInfo::exists(path)) continue;
        // The try sits inside the loop, so a file that fails costs that source alone.
        try {
            parsed.append(SourceJson{parseStarsectorJson(readAsStringUtf8OrLatin1(path)), source});
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to parse %1 in %2: %3").arg(fileName, folder, QString::fromUtf8(error.what())),
                      error);
        }
    }
    return parsed;
}

// Throws when the resource cannot be opened or parsed; the caller has to catch it to go on without
// the list.
SourceJson builtInShieldTextureSource() {
    MergeSource source{QStringLiteral("halyx_built_in_shield_textures"), QStringLiteral("Halyx"), std::nullopt, false};
    QFile file(QStringLiteral(":/assets/common/shield_textures.json"));
    if (!file.open(QIODevice::ReadOnly)) throw HalyxException(QStringLiteral("The resource is missing"));
    return SourceJson{parseStarsectorJson(QString::fromUtf8(file.readAll())), std::move(source)};
}

namespace {

// The merge of one style file over every installed mod and the game core.
QCoro::Task<Json> mergedStyleFile(Ref& ref, QString fileName, DeepMergeResult (*merge)(const QList<SourceJson>&)) {
    const OrderedSources sources = ref.watch(orderedSourcesProvider(false));
    auto coreTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
    const std::optional<QString> gameCore = co_await coreTask;
    const QList<MergeSource> sourceList = sources ? *sources : QList<MergeSource>();
    // The job captures copies, as it runs on another thread while this coroutine is suspended.
    // Only reading and parsing happen there; the merge follows after the await.
    auto reading = runInBackground(
        [sourceList, gameCore, fileName] { return readSourceConfigFiles(sourceList, gameCore, fileName); });
    const QList<SourceJson> files = co_await reading;
    Json merged = merge(files).merged;
    co_return merged;
}

}  // namespace

const AsyncProvider<QHash<QString, ShieldStyleColors>> hullStyleShieldColorsProvider(
    QStringLiteral("hullStyleShieldColorsProvider"), [](Ref& ref) -> QCoro::Task<QHash<QString, ShieldStyleColors>> {
        auto merging = mergedStyleFile(ref, QStringLiteral("hull_styles.json"), &mergeHullStyles);
        const Json merged = co_await merging;
        co_return shieldColorsFromHullStyles(merged);
    });

const AsyncProvider<std::optional<ShieldSprites>> shieldSpritesProvider(
    QStringLiteral("shieldSpritesProvider"), [](Ref& ref) -> QCoro::Task<std::optional<ShieldSprites>> {
        const std::shared_ptr<GameFileResolver> resolver = ref.watch(gameFileResolverProvider(false));
        // The order matches the fields of ShieldSprites, which is filled by position below: three
        // fills by rising size, then the ring.
        const QString paths[] = {QStringLiteral("graphics/fx/shields64.png"), QStringLiteral("graphics/fx/shields128c.png"),
                                 QStringLiteral("graphics/fx/shields256.png"), QStringLiteral("graphics/hud/line8x8.png")};
        QImage images[4];
        for (int i = 0; i < 4; ++i) {
            auto loading = loadResolvedShieldImage(resolver, paths[i]);
            const std::optional<QImage> image = co_await loading;
            // The first texture that fails ends the load, so a partly filled set is never
            // returned.
            if (!image) co_return std::nullopt;
            images[i] = *image;
        }
        co_return ShieldSprites{images[0], images[1], images[2], images[3]};
    });

const AsyncProvider<ShieldTextureImages> shieldTextureOverridesProvider(
    QStringLiteral("shieldTextureOverridesProvider"), [](Ref& ref) -> QCoro::Task<ShieldTextureImages> {
        const std::shared_ptr<GameFileResolver> resolver = ref.watch(gameFileResolverProvider(false));
        const OrderedSources sources = ref.watch(orderedSourcesProvider(false));
        auto coreTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
        const std::optional<QString> gameCore = co_await coreTask;

        QList<SourceJson> configs;
        // A failure here is logged and leaves the list without the built-in entries; the overrides
        // of the mods still load.
        try {
            configs.append(builtInShieldTextureSource());
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Failed to read Halyx's built-in shield texture list: ") +
                      QString::fromUtf8(error.what()));
        }
        const QList<MergeSource> sourceList = sources ? *sources : QList<MergeSource>();
        auto reading = runInBackground([sourceList, gameCore] {
            return readSourceConfigFiles(sourceList, gameCore, QStringLiteral("halyx.json"));
        });
        // Appended after the built-in list, which therefore stays the first source in the merge.
        configs.append(co_await reading);
        if (configs.isEmpty()) co_return ShieldTextureImages{};

        ShieldTextureImages result;
        result.paths = parseShieldTextureOverrides(mergeHalyxModConfig(configs).merged);
        if (result.paths.isEmpty()) co_return ShieldTextureImages{};

        // Each path is listed once, however many hulls and hull mods name it, so a shared texture
        // is loaded and reported a single time.
        QStringList texturePaths;
        for (const auto* map : {&result.paths.byHullmod, &result.paths.byHull}) {
            for (const QString& path : *map) {
                if (!texturePaths.contains(path)) texturePaths.append(path);
            }
        }
        // Problems are collected over the whole loop and flushed once after it, rather than logged
        // texture by texture.
        LogCollapser problems;
        for (const QString& path : texturePaths) {
            const std::optional<QString> file = resolver ? resolver->resolve(path) : std::nullopt;
            if (!file) {
                problems.add(QStringLiteral("No file found for shield texture \"%1\".").arg(path));
                continue;
            }
            QFuture<DecodedImage> loading = sharedDecodedImageCache().load(*file);
            const DecodedImage image = co_await loading;
            if (!image) {
                problems.add(QStringLiteral("Could not read shield texture \"%1\".").arg(path));
                continue;
            }
            // Keyed by the path as written, not by the resolved file, because fillFor looks images
            // up with the string that forShip returns. A texture that failed keeps its entry in
            // the paths but has no image.
            result.images.insert(path, *image);
        }
        problems.flush(QStringLiteral("Loading mod shield textures"));
        co_return result;
    });
