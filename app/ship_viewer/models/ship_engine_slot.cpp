/*
 * Turns raw JSON for engine styles and engine slots into typed values, forgiving odd input field
 * by field. Lookups go through one helper that gives a JSON null for an absent key, so the small
 * converters for words, numbers, colours and paths treat absent and wrongly typed values alike. A
 * slot is dropped only when it is no map or lacks two usable coordinates. A style is never
 * dropped: each bad field takes its default. The style's mode is settled before its contrail
 * numbers, because it decides which keys those come from.
 */
#include "ship_viewer/models/ship_engine_slot.h"

#include "starsector_json/game_csv.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Returns a reference to a shared null for an absent key, so callers can test the type without
// checking presence first. A found entry is a reference into `map` and lives only as long as `map`
// does.
const Json& engineEntry(const Json& map, const char* key) {
    static const Json none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

// A style word; a value that is not text reads as absent, like any other odd value of a style,
// so a mod's typo never breaks a paint later on.
std::optional<QString> engineWord(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return fromStd(value.get_ref<const std::string&>());
}

// Absent or non-text values become an empty string, which equals none of the words the callers
// compare with.
QString upperTrimmedWord(const Json& value) { return engineWord(value).value_or(QString()).trimmed().toUpper(); }

const QRegularExpression& floatSuffixPattern() {
    // _floatSuffix: the game writes floats as "1.5f".
    static const QRegularExpression pattern(QStringLiteral("[fF]$"));
    return pattern;
}

}  // namespace

QString toString(ContrailMode mode) {
    switch (mode) {
    case ContrailMode::particles: return QStringLiteral("ContrailMode.particles");
    case ContrailMode::quadStrip: return QStringLiteral("ContrailMode.quadStrip");
    case ContrailMode::none: return QStringLiteral("ContrailMode.none");
    }
    // Reached only by a value outside the enum; each named mode returns above.
    return {};
}

std::optional<double> EngineStyleSpec::_toDouble(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    QString text = fromStd(value.get_ref<const std::string&>());
    text.remove(floatSuffixPattern());
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return number;
}

// Needs at least red, green and blue; a shorter list gives no colour at all. Alpha is the optional
// fourth entry and stays 255 without one; further entries are ignored. For example, [255, "128f",
// 300] gives 255, 128, 255 with alpha 255.
std::optional<QColor> EngineStyleSpec::_color(const Json& value) {
    if (!value.is_array() || value.size() < 3) return std::nullopt;
    int channels[4] = {0, 0, 0, 255};
    const std::size_t count = std::min<std::size_t>(value.size(), 4);
    for (std::size_t i = 0; i < count; ++i) {
        const double number = _toDouble(value[i]).value_or(0);
        // Not finite has no defined channel: read it as 0 rather than cast undefined.
        const double truncated = std::isfinite(number) ? std::trunc(number) : 0;
        // The clamp comes before the cast, since casting a double outside the range of int is
        // undefined. Fractions are cut, not rounded: 127.9 gives 127, -5 gives 0 and 300 gives
        // 255.
        channels[i] = static_cast<int>(std::clamp(truncated, 0.0, 255.0));
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

std::optional<QString> EngineStyleSpec::_path(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString path = fromStd(value.get_ref<const std::string&>()).trimmed();
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// Anything but a map gives a style with all defaults. The fallbacks passed to value_or repeat the
// member defaults in the header, so a change to one needs the same change to the other.
EngineStyleSpec EngineStyleSpec::fromJson(const Json& style) {
    EngineStyleSpec read;
    if (!style.is_object()) return read;
    // Case and outer spaces do not matter here. A missing or unknown mode keeps the default,
    // particles.
    const QString mode = upperTrimmedWord(engineEntry(style, "mode"));
    if (mode == QLatin1String("QUAD_STRIP")) {
        read.contrailMode = ContrailMode::quadStrip;
    } else if (mode == QLatin1String("NONE")) {
        read.contrailMode = ContrailMode::none;
    }
    read.engineColor = _color(engineEntry(style, "engineColor"));
    read.glowAlternateColor = _color(engineEntry(style, "glowAlternateColor"));
    read.glowSizeMult = _toDouble(engineEntry(style, "glowSizeMult")).value_or(1.0);
    read.isSmoke = upperTrimmedWord(engineEntry(style, "type")) == QLatin1String("SMOKE");
    read.glowSprite = _path(engineEntry(style, "glowSprite"));
    read.glowOutline = _path(engineEntry(style, "glowOutline"));
    // Only a JSON true switches this on; the text "true" or the number 1 reads as false.
    const Json& omega = engineEntry(style, "omegaMode");
    read.omegaMode = omega.is_boolean() && omega.get<bool>();
    read.contrailColor = _color(engineEntry(style, "contrailColor"));
    // The two contrail kinds keep duration, width and end scale under different keys, and the mode
    // read above picks the set. A style with mode NONE reads the particle keys as well.
    const bool quadStrip = read.contrailMode == ContrailMode::quadStrip;
    read.contrailDuration =
        _toDouble(engineEntry(style, quadStrip ? "contrailDuration" : "contrailParticleDuration")).value_or(0);
    read.contrailWidthMult =
        _toDouble(engineEntry(style, quadStrip ? "contrailWidthMult" : "contrailParticleSizeMult")).value_or(0);
    read.contrailEndScale =
        _toDouble(engineEntry(style, quadStrip ? "contrailWidthAddedFractionAtEnd" : "contrailParticleFinalSizeMult"))
            .value_or(0.5);
    read.contrailMaxSpeedMult = _toDouble(engineEntry(style, "contrailMaxSpeedMult")).value_or(0);
    read.contrailSpawnDistMult = _toDouble(engineEntry(style, "contrailSpawnDistMult")).value_or(0.7);
    return read;
}

std::optional<ShipEngineSlot> ShipEngineSlot::fromRaw(const Json& raw) {
    if (!raw.is_object()) return std::nullopt;
    const Json& location = engineEntry(raw, "location");
    if (!location.is_array()) return std::nullopt;
    ShipEngineSlot slot;
    // Entries that give no number are left out, so the size check below counts the numbers read,
    // not the entries: a list of two with one unreadable entry drops the slot.
    for (const Json& element : location) {
        if (const auto number = doubleFromGameJson(element)) slot.location.push_back(*number);
    }
    if (slot.location.size() < 2) return std::nullopt;
    slot.angle = doubleFromGameJson(engineEntry(raw, "angle")).value_or(180);
    slot.length = doubleFromGameJson(engineEntry(raw, "length")).value_or(0);
    slot.width = doubleFromGameJson(engineEntry(raw, "width")).value_or(0);
    slot.style = engineWord(engineEntry(raw, "style"));
    slot.styleId = engineWord(engineEntry(raw, "styleId"));
    // Without an inline map styleSpec stays empty instead of holding a default style, so a reader
    // can tell that the slot brought no style of its own.
    if (const Json& inlineStyle = engineEntry(raw, "styleSpec"); inlineStyle.is_object())
        slot.styleSpec = EngineStyleSpec::fromJson(inlineStyle);
    return slot;
}
