#pragma once

#include "utils/json.h"

#include <QString>

#include <array>

// The pages of the shell, in navigation order. The stored form of a page is its member name;
// the order is the member's index.
enum class HalyxTools {
    dashboard,
    modManager,
    modProfiles,
    vramEstimator,
    brannix,
    portraits,
    weapons,
    ships,
    hullmods,
    factions,
    settings,
    catalog,
    tips,
    sectorMap,
    codex,
};

inline constexpr std::array allHalyxTools{
    HalyxTools::dashboard, HalyxTools::modManager, HalyxTools::modProfiles, HalyxTools::vramEstimator,
    HalyxTools::brannix,   HalyxTools::portraits,  HalyxTools::weapons,     HalyxTools::ships,
    HalyxTools::hullmods,  HalyxTools::factions,   HalyxTools::settings,    HalyxTools::catalog,
    HalyxTools::tips,      HalyxTools::sectorMap,  HalyxTools::codex,
};

// Reads and writes pages by member name. Anything that names no member (another letter
// case, an empty text, a value that is not text) reads as the dashboard.
struct HalyxToolsMapper {
    static QString encode(HalyxTools tool);
    static HalyxTools decode(const QString& value);
    static HalyxTools decode(const Json& value);
};

// "HalyxTools." followed by the member name.
QString toString(HalyxTools tool);

void to_json(Json& json, HalyxTools tool);
void from_json(const Json& json, HalyxTools& tool);
