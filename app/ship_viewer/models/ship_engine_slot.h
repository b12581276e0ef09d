#pragma once

#include "utils/json.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// How an engine style draws its contrail.
enum class ContrailMode { particles, quadStrip, none };

// "ContrailMode." and the member name.
QString toString(ContrailMode mode);

// One engine style: colours, glow sprites and contrail settings, from an engine slot's inline
// "styleSpec" or from an entry of the engine styles file. Read leniently: an odd value falls
// back to its default rather than losing the style.
struct EngineStyleSpec {
    std::optional<QColor> engineColor;
    std::optional<QColor> glowAlternateColor;
    double glowSizeMult = 1.0;
    bool isSmoke = false;
    std::optional<QString> glowSprite;
    std::optional<QString> glowOutline;
    bool omegaMode = false;
    ContrailMode contrailMode = ContrailMode::particles;
    std::optional<QColor> contrailColor;
    double contrailDuration = 0;
    double contrailWidthMult = 0;
    double contrailEndScale = 0.5;
    double contrailMaxSpeedMult = 0;
    double contrailSpawnDistMult = 0.7;

    static EngineStyleSpec fromJson(const Json& style);

    bool operator==(const EngineStyleSpec&) const = default;

private:
    static std::optional<double> _toDouble(const Json& value);
    static std::optional<QColor> _color(const Json& value);
    static std::optional<QString> _path(const Json& value);
};

// One engine of a hull, read from a raw entry of the ".ship" file's "engineSlots".
struct ShipEngineSlot {
    std::vector<double> location;  // at least x and y
    double angle = 180;
    double length = 0;
    double width = 0;
    std::optional<QString> style;
    std::optional<QString> styleId;
    std::optional<EngineStyleSpec> styleSpec;

    // None for an entry that is no map or has no usable location.
    static std::optional<ShipEngineSlot> fromRaw(const Json& raw);

    bool operator==(const ShipEngineSlot&) const = default;
};
