#include "halyx/halyx_tools.h"

#include <utility>

namespace {

// The one table of stored names, in declaration order.
constexpr std::array<std::pair<HalyxTools, const char*>, allHalyxTools.size()> toolNames{{
    {HalyxTools::dashboard, "dashboard"},
    {HalyxTools::modManager, "modManager"},
    {HalyxTools::modProfiles, "modProfiles"},
    {HalyxTools::vramEstimator, "vramEstimator"},
    {HalyxTools::brannix, "brannix"},
    {HalyxTools::portraits, "portraits"},
    {HalyxTools::weapons, "weapons"},
    {HalyxTools::ships, "ships"},
    {HalyxTools::hullmods, "hullmods"},
    {HalyxTools::factions, "factions"},
    {HalyxTools::settings, "settings"},
    {HalyxTools::catalog, "catalog"},
    {HalyxTools::tips, "tips"},
    {HalyxTools::sectorMap, "sectorMap"},
    {HalyxTools::codex, "codex"},
}};

constexpr HalyxTools fallbackTool = HalyxTools::dashboard;

}  // namespace

QString HalyxToolsMapper::encode(HalyxTools tool) {
    for (const auto& [member, name] : toolNames) {
        if (member == tool) return QString::fromLatin1(name);
    }
    return QString::fromLatin1(toolNames.front().second);
}

HalyxTools HalyxToolsMapper::decode(const QString& value) {
    for (const auto& [member, name] : toolNames) {
        if (value == QLatin1String(name)) return member;
    }
    return fallbackTool;
}

HalyxTools HalyxToolsMapper::decode(const Json& value) {
    if (!value.is_string()) return fallbackTool;
    return decode(QString::fromStdString(value.get<std::string>()));
}

QString toString(HalyxTools tool) { return QStringLiteral("HalyxTools.") + HalyxToolsMapper::encode(tool); }

void to_json(Json& json, HalyxTools tool) { json = HalyxToolsMapper::encode(tool).toStdString(); }

void from_json(const Json& json, HalyxTools& tool) { tool = HalyxToolsMapper::decode(json); }
