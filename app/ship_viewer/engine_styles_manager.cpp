/*
 * Reads the engine styles and gathers the images that engine glows are drawn with. The styles
 * provider merges engine_styles.json from the sources in the background and parses the result
 * entry by entry. The sprites provider loads six core textures, then awaits those styles and adds
 * the sprites they name, and last a particle texture. The six are required: without one of them
 * there is no result. A missing style sprite is left out, and the particle falls back to a drawn
 * blob.
 */
#include "ship_viewer/engine_styles_manager.h"

#include "compression/archive_by_signature.h"
#include "halyx/state/game_folder_chain.h"
#include "halyx/state/ordered_sources.h"
#include "ship_viewer/hull_styles_manager.h"
#include "starsector_json/merge/game_data_merge.h"
#include "utils/files/decoded_image_cache.h"
#include "utils/logging.h"
#include "utils/state/run_in_background.h"
#include "viewer_cache/graphics_index.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRadialGradient>

#include <qcoro/qcorofuture.h>

#include <cmath>

QHash<QString, EngineStyleSpec> engineStylesFromMerged(const Json& merged) {
    QHash<QString, EngineStyleSpec> styles;
    if (!merged.is_object()) return styles;
    for (auto entry = merged.begin(); entry != merged.end(); ++entry) {
        if (!entry.value().is_object()) continue;
        const QString key = fromStd(entry.key());
        // Each entry is parsed on its own, so one that throws is logged and skipped while the rest
        // are kept.
        try {
            styles.insert(key, EngineStyleSpec::fromJson(entry.value()));
        } catch (const std::exception& error) {
            Fimber::w(QStringLiteral("Skipping engine style \"%1\": %2").arg(key, QString::fromUtf8(error.what())));
        }
    }
    return styles;
}

QImage makeParticleBlob() {
    QImage blob(32, 32, QImage::Format_ARGB32_Premultiplied);
    blob.fill(Qt::transparent);
    QRadialGradient gradient(QPointF(16, 16), 16);
    for (int i = 0; i <= 8; ++i) {
        const double t = i / 8.0;
        // A quadratic fade in nine stops, since the gradient is linear between stops: alpha is 255
        // at the centre, 64 halfway and 0 at the rim, so the blob has no hard edge.
        const int alpha = static_cast<int>(std::lround(255 * (1 - t) * (1 - t)));
        gradient.setColorAt(t, QColor(255, 255, 255, alpha));
    }
    QPainter painter(&blob);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(16, 16), 16, 16);
    return blob;
}

std::optional<QImage> decodeParticleTexture(const QByteArray& bytes) {
    // The limit is on the encoded bytes and is checked before any decoding. Empty, oversized or
    // undecodable data gives nullopt, which in the end makes the sprites provider use
    // makeParticleBlob.
    if (bytes.isEmpty() || bytes.size() > particleTextureMaxBytes) return std::nullopt;
    QImage image;
    if (!image.loadFromData(bytes)) return std::nullopt;
    return image;
}

namespace {

// The parameters are taken by value so that the coroutine's frame keeps them across its
// suspension; references could dangle by the time it resumes.
QCoro::Task<std::optional<QImage>> loadParticleTextureFromJar(std::shared_ptr<ArchiveInterface> archive,
                                                              QString gameCoreFolder) {
    const QString jar = QDir(gameCoreFolder).filePath(QString::fromLatin1(particleTextureJarName));
    if (!archive || !QFileInfo::exists(jar)) co_return std::nullopt;
    try {
        std::function<bool(const ArchiveEntry&)> onlyTheTexture = [](const ArchiveEntry& entry) {
            return !entry.isFolder && entry.path == QLatin1String(particleTextureJarEntry);
        };
        auto reading = archive->readEntriesInArchive(jar, onlyTheTexture);
        const QList<ArchiveReadFile> files = co_await reading;
        if (files.isEmpty()) co_return std::nullopt;
        co_return decodeParticleTexture(files.first().bytes);
    } catch (const std::exception& error) {
        // The exception stops here after the warning, so a jar that cannot be read costs only the
        // particle texture and not all the glow sprites.
        Fimber::w(QStringLiteral("Could not read the contrail particle texture from fs.common_obf.jar: ") +
                  QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QImage>> loadEngineGlowImage(QString file) {
    QFuture<DecodedImage> loading = sharedDecodedImageCache().load(file);
    DecodedImage image = co_await loading;
    co_return image;
}

}  // namespace

const AsyncProvider<QHash<QString, EngineStyleSpec>> engineStylesProvider(
    QStringLiteral("engineStylesProvider"), [](Ref& ref) -> QCoro::Task<QHash<QString, EngineStyleSpec>> {
        const OrderedSources sources = ref.watch(orderedSourcesProvider(false));
        auto coreTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
        const std::optional<QString> gameCore = co_await coreTask;
        // Without sources the list is empty, and the merge still runs with the core folder.
        const QList<MergeSource> sourceList = sources ? *sources : QList<MergeSource>();
        // The lambda copies its inputs, as it runs outside this coroutine.
        auto reading = runInBackground([sourceList, gameCore] {
            return engineStylesFromMerged(
                mergeEngineStyles(readSourceConfigFiles(sourceList, gameCore, QStringLiteral("engine_styles.json")))
                    .merged);
        });
        QHash<QString, EngineStyleSpec> styles = co_await reading;
        co_return styles;
    });

const AsyncProvider<std::optional<EngineGlowSprites>> engineGlowSpritesProvider(
    QStringLiteral("engineGlowSpritesProvider"), [](Ref& ref) -> QCoro::Task<std::optional<EngineGlowSprites>> {
        const std::shared_ptr<GameFileResolver> resolver = ref.watch(gameFileResolverProvider(false));
        auto coreTask = ref.watchFuture(GameFolderChain::gameCoreFolder);
        const std::optional<QString> gameCore = co_await coreTask;
        if (!gameCore || gameCore->isEmpty()) co_return std::nullopt;

        // The game's own textures, never a mod's.
        const QDir fx(QDir(*gameCore).filePath(QStringLiteral("graphics/fx")));
        // Read by index into `images`, then passed by position to EngineGlowSprites: a file moved
        // within this list lands in another field.
        const char* files[] = {"engineglow32.png", "engineglow32s.png", "engineflame32.png",
                               "hit_glow.png",     "smoke32.png",       "contrail64b.png"};
        QImage images[6];
        for (int i = 0; i < 6; ++i) {
            auto loading = loadEngineGlowImage(fx.filePath(QString::fromLatin1(files[i])));
            const std::optional<QImage> image = co_await loading;
            if (!image) co_return std::nullopt;
            images[i] = *image;
        }
        EngineGlowSprites sprites{images[0], images[1], images[2], images[3], images[4], images[5], {}, {}};

        auto stylesTask = ref.watchFuture(engineStylesProvider);
        const QHash<QString, EngineStyleSpec> styles = co_await stylesTask;
        QStringList stylePaths;
        for (const EngineStyleSpec& style : styles) {
            for (const auto& path : {style.glowSprite, style.glowOutline}) {
                // Several styles may name the same sprite, and this keeps each path to one load.
                if (path && !stylePaths.contains(*path)) stylePaths.append(*path);
            }
        }
        for (const QString& path : stylePaths) {
            const std::optional<QString> file = resolver ? resolver->resolve(path) : std::nullopt;
            // A path that does not resolve leaves no key, so a lookup in styleSprites can miss.
            if (!file) continue;
            auto loading = loadEngineGlowImage(*file);
            const std::optional<QImage> image = co_await loading;
            // Keyed by the path as the style writes it, not by the resolved file, so that a
            // style's own path finds its sprite.
            if (image) sprites.styleSprites.insert(path, *image);
        }

        auto archiveTask = ref.watchFuture(archiveProvider);
        const std::shared_ptr<ArchiveInterface> archive = co_await archiveTask;
        auto particleTask = loadParticleTextureFromJar(archive, *gameCore);
        const std::optional<QImage> particle = co_await particleTask;
        // Set either way, so sprites that are returned come with a particle image.
        sprites.particle = particle ? *particle : makeParticleBlob();
        co_return sprites;
    });
