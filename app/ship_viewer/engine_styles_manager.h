#pragma once

// The engine styles and the engine glow textures that the blueprint draws exhaust with.

#include "ship_viewer/models/ship_engine_slot.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

// The styles of the merged "engine_styles.json" by style id as written; an entry that is no
// object is skipped, one that fails to read is skipped with a warning.
QHash<QString, EngineStyleSpec> engineStylesFromMerged(const Json& merged);

struct EngineGlowSprites {
    QImage flame;
    QImage smokeFlame;
    QImage outline;
    QImage bloom;
    QImage smokeParticle;
    QImage contrail;
    QImage particle;
    QHash<QString, QImage> styleSprites;  // the styles' glow sprites and outlines, by path as written

    bool operator==(const EngineGlowSprites&) const = default;
};

// A soft white disc, 32 by 32, for particle contrails when the game's own texture is missing.
QImage makeParticleBlob();

// The game keeps its particle texture inside this jar of the game core folder.
inline constexpr const char* particleTextureJarName = "fs.common_obf.jar";
inline constexpr const char* particleTextureJarEntry = "graphics/particlealpha32sq.png";
// The texture is 32 by 32: anything much larger is no such texture.
inline constexpr qint64 particleTextureMaxBytes = 4 * 1024 * 1024;

// The entry's bytes decoded; none for bytes over the cap or no image.
std::optional<QImage> decodeParticleTexture(const QByteArray& bytes);

extern const AsyncProvider<QHash<QString, EngineStyleSpec>> engineStylesProvider;
extern const AsyncProvider<std::optional<EngineGlowSprites>> engineGlowSpritesProvider;
