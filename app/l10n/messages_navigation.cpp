// Labels and tooltips of the pages in the navigation bars.

#include "l10n/message_catalogue.h"

namespace {

// Gives each page a pair of rows under one page key: a label, which may be shortened, and a
// tooltip, which may spell the name out, such as "Dash" and "Dashboard". Some pages use the same
// words for both, yet keep two rows so that either can be reworded alone. The page part of a key
// is an identifier and need not match the wording: navigation.brannix carries "Logs" and "Log
// Viewer". Changing a displayed text therefore leaves the key alone, and a new page takes both
// rows to keep the pairing. No text here has a placeholder.
const MessageTable navigationMessages("navigation", {
    {"navigation.dashboard.label", u"Dash", u"仪表盘"},
    {"navigation.dashboard.tooltip", u"Dashboard", u"仪表盘"},
    {"navigation.modManager.label", u"Mods", u"模组"},
    {"navigation.modManager.tooltip", u"Mod Manager", u"模组管理器"},
    {"navigation.modProfiles.label", u"Profiles", u"配置"},
    {"navigation.modProfiles.tooltip", u"Mod Profiles", u"模组配置"},
    {"navigation.vramEstimator.label", u"VRAM Estimator", u"显存估算器"},
    {"navigation.vramEstimator.tooltip", u"VRAM Estimator", u"显存估算器"},
    {"navigation.brannix.label", u"Logs", u"日志"},
    {"navigation.brannix.tooltip", u"Log Viewer", u"日志查看器"},
    {"navigation.portraits.label", u"Portraits", u"头像"},
    {"navigation.portraits.tooltip", u"Portrait Viewer & Replacer", u"头像查看与替换器"},
    {"navigation.weapons.label", u"Weapons", u"武器"},
    {"navigation.weapons.tooltip", u"Weapon Viewer", u"武器查看器"},
    {"navigation.ships.label", u"Ships", u"舰船"},
    {"navigation.ships.tooltip", u"Ship Viewer", u"舰船查看器"},
    {"navigation.hullmods.label", u"Hullmods", u"船插"},
    {"navigation.hullmods.tooltip", u"Hullmod Viewer", u"船插查看器"},
    {"navigation.factions.label", u"Factions", u"势力"},
    {"navigation.factions.tooltip", u"Faction Viewer", u"势力查看器"},
    {"navigation.settings.label", u"Settings", u"设置"},
    {"navigation.settings.tooltip", u"Settings", u"设置"},
    {"navigation.catalog.label", u"Catalog", u"目录"},
    {"navigation.catalog.tooltip", u"Mod Catalog", u"模组目录"},
    {"navigation.tips.label", u"Tips", u"提示"},
    {"navigation.tips.tooltip", u"Tips Manager", u"提示管理器"},
    {"navigation.sectorMap.label", u"Sector", u"星域"},
    {"navigation.sectorMap.tooltip", u"Sector Map", u"星域地图"},
    {"navigation.codex.label", u"Codex", u"图鉴"},
    {"navigation.codex.tooltip", u"Codex", u"图鉴"},
});

}  // namespace
