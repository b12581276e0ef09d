#pragma once

#include "utils/enum_table.h"
#include "utils/json.h"

#include <QString>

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

HALYX_ENUM_TABLE(HalyxTools, dashboard, false,  //
                 {HalyxTools::dashboard, "dashboard", "dashboard"},
                 {HalyxTools::modManager, "modManager", "modManager"},
                 {HalyxTools::modProfiles, "modProfiles", "modProfiles"},
                 {HalyxTools::vramEstimator, "vramEstimator", "vramEstimator"},
                 {HalyxTools::brannix, "brannix", "brannix"}, {HalyxTools::portraits, "portraits", "portraits"},
                 {HalyxTools::weapons, "weapons", "weapons"}, {HalyxTools::ships, "ships", "ships"},
                 {HalyxTools::hullmods, "hullmods", "hullmods"}, {HalyxTools::factions, "factions", "factions"},
                 {HalyxTools::settings, "settings", "settings"}, {HalyxTools::catalog, "catalog", "catalog"},
                 {HalyxTools::tips, "tips", "tips"}, {HalyxTools::sectorMap, "sectorMap", "sectorMap"},
                 {HalyxTools::codex, "codex", "codex"});

inline constexpr auto allHalyxTools = enumMembers<HalyxTools>();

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
