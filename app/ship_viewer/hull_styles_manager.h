#pragma once

// The shield colours of the hull styles, the standard shield textures and the per-ship shield
// texture overrides that the blueprint draws shields with, over every installed mod (enabled
// or not) and the game core.

#include "models/merge_source.h"
#include "starsector_json/merge/game_data_merge.h"
#include "utils/json.h"
#include "utils/state/provider_container.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct ShieldStyleColors {
    QColor innerColor = QColor::fromRgba(0x4B7D7DFF);
    QColor ringColor = QColor::fromRgba(0xFFFFFFFF);

    bool operator==(const ShieldStyleColors&) const = default;
};

// [red, green, blue] or [red, green, blue, alpha], each a game number (a numeric text with a
// float suffix too) rounded and clamped to 0..255; none when the list is shorter or an entry
// is no number.
std::optional<QColor> colorFromList(const Json& value);

// The shield colours of the merged hull styles, by style id upper-cased (the view looks a
// ship's style up upper-cased). A style with neither colour is left out; one colour missing
// takes its default.
QHash<QString, ShieldStyleColors> shieldColorsFromHullStyles(const Json& merged);

// The game's four shield textures; without all of them no shield is drawn.
struct ShieldSprites {
    QImage fill64;
    QImage fill128;
    QImage fill256;
    QImage ring;

    bool operator==(const ShieldSprites&) const = default;
};

// Shield fill textures that mods ask for, by hull mod and by hull; game-relative paths.
struct ShieldTextureOverridePaths {
    QHash<QString, QString> byHullmod;
    QHash<QString, QString> byHull;

    // The hull's own entry, else that of the first built-in hull mod that has one.
    std::optional<QString> forShip(const QString& hullId, const QStringList& builtInMods) const;
    bool isEmpty() const { return byHullmod.isEmpty() && byHull.isEmpty(); }
    bool operator==(const ShieldTextureOverridePaths&) const = default;
};

// The "shields" object of a merged "halyx.json": each of "byHullmod" and "byHull" maps an id
// to an object whose "textureInner" names the texture. Other entries are ignored.
ShieldTextureOverridePaths parseShieldTextureOverrides(const Json& mergedConfig);

struct ShieldTextureImages {
    ShieldTextureOverridePaths paths;
    QHash<QString, QImage> images;  // by path as written, only those that loaded

    std::optional<QImage> fillFor(const QString& hullId, const QStringList& builtInMods) const;
    bool operator==(const ShieldTextureImages&) const = default;
};

// Each source's "data/config/<fileName>" that exists, parsed: the game core from its folder,
// a mod from its variant's folder. A file that cannot be read or parsed is logged as
// "Failed to parse <fileName> in <folder>: <error>" and skipped. Reads the disk: not on the
// user-interface thread.
QList<SourceJson> readSourceConfigFiles(const QList<MergeSource>& sources, const std::optional<QString>& gameCoreFolder,
                                        const QString& fileName);

// The texture list that ships with Halyx, as the first source of the shield overrides.
SourceJson builtInShieldTextureSource();

extern const AsyncProvider<QHash<QString, ShieldStyleColors>> hullStyleShieldColorsProvider;
extern const AsyncProvider<std::optional<ShieldSprites>> shieldSpritesProvider;
extern const AsyncProvider<ShieldTextureImages> shieldTextureOverridesProvider;
