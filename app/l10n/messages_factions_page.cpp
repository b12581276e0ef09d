// Texts of the factions page, its grid, the spawn-weights view and the faction profile dialog
// with its fleet section.

#include "l10n/message_catalogue.h"

namespace {

// Supplies the factions page, its spawn-weight view and the profile dialog with texts in both
// languages. The skipped-entries note starts with a space in English so it can follow the footer
// sentence; the source suffix does likewise after an entry. Fleet headings have two forms, and the
// longer adds the visible number: Known Ships, 40 and 12 give "Known Ships: 40 (12 shown)". The
// percent sign in "Vanilla %" is literal, as no digit follows it. Several column headings stay
// English in the Chinese entries. The doctrine tooltip and the no-warships sentence repeat texts
// of the "factions" table, so matching wording needs both edited.
const MessageTable factionsPageMessages(
    "factionsPage",
    {
        {"factionsPage.title", u"Factions", u"Factions"},
        {"factionsPage.onlyEnabledMods", u"Only Enabled Mods", u"仅已启用的模组"},
        {"factionsPage.onlyEnabledModsTooltip",
         u"Show faction data from enabled mods only.\nShips, weapons, and spawn weights added by disabled mods are "
         u"hidden.",
         u"仅显示已启用模组提供的阵营数据。\n已禁用模组添加的舰船、武器和出场权重将被隐藏。"},
        {"factionsPage.searchFactions", u"Search factions...", u"搜索阵营……"},
        {"factionsPage.searchShips", u"Search ships...", u"搜索舰船……"},
        {"factionsPage.noFactions", u"No factions found.", u"未找到阵营。"},
        {"factionsPage.ascending", u"Ascending", u"升序"},
        {"factionsPage.descending", u"Descending", u"降序"},
        {"factionsPage.modeCards", u"Cards", u"卡片"},
        {"factionsPage.modeGrid", u"Grid", u"表格"},
        {"factionsPage.modeSpawnWeights", u"Spawn weights", u"出场权重"},
        {"factionsPage.groupNone", u"None", u"None"},
        {"factionsPage.allFactions", u"All Factions", u"全部阵营"},
        {"factionsPage.groupAddedBy", u"Added by", u"添加者"},
        {"factionsPage.unknown", u"Unknown", u"未知"},
        {"factionsPage.patchOnly", u"Patch only", u"仅补丁"},
        {"factionsPage.columnName", u"Name", u"Name"},
        {"factionsPage.columnColor", u"Color", u"Color"},
        {"factionsPage.columnWarships", u"Warships", u"Warships"},
        {"factionsPage.columnCarriers", u"Carriers", u"Carriers"},
        {"factionsPage.columnPhase", u"Phase", u"Phase"},
        {"factionsPage.columnAggression", u"Aggression", u"Aggression"},
        {"factionsPage.columnShipQuality", u"Ship Quality", u"Ship Quality"},
        {"factionsPage.columnOfficerQuality", u"Officer Quality", u"Officer Quality"},
        {"factionsPage.columnShips", u"Ships", u"Ships"},
        {"factionsPage.columnWeapons", u"Weapons", u"Weapons"},
        {"factionsPage.columnVanillaSpawn", u"Vanilla %", u"原版占比"},
        {"factionsPage.columnAddedBy", u"Added by", u"添加者"},
        {"factionsPage.openFactionFile", u"Open .faction file", u"打开 .faction 文件"},
        {"factionsPage.openFactionFolder", u"Open faction folder", u"打开阵营文件夹"},
        {"factionsPage.fileMissing", u"This file no longer exists.", u"此文件已不存在。"},
        // The spawn-weights view.
        {"factionsPage.spawn.calculating", u"Calculating spawn weights…", u"正在计算出场权重…"},
        {"factionsPage.spawn.faction", u"Faction", u"阵营"},
        {"factionsPage.spawn.role", u"Role", u"定位"},
        // %1 the requested role, %2 the role shown.
        {"factionsPage.spawn.fallbackNote", u"Nothing spawns in \"%1\" here, so the game uses \"%2\" instead.",
         u"此定位（%1）下没有可出场的舰船，因此游戏改用「%2」。"},
        {"factionsPage.spawn.emptyRole", u"Nothing to spawn in \"%1\" for this faction.",
         u"该阵营在「%1」定位下没有可出场的舰船。"},
        {"factionsPage.spawn.emptyRoleFallback",
         u"Nothing to spawn in \"%1\" for this faction, so the game picks from \"%2\" instead.",
         u"该阵营在「%1」定位下没有可出场的舰船，因此游戏改从「%2」中选取。"},
        {"factionsPage.spawn.footer", u"These numbers are close but not exact. Hover for details.",
         u"这些数字接近但不完全准确。悬停查看详情。"},
        {"factionsPage.spawn.skipped", u" %1 entries were left out because their ship is not installed.",
         u"%1 条记录因对应舰船未安装而被忽略。"},
        {"factionsPage.spawn.footerTooltip",
         u"These numbers miss a few things:\n• ships that mods add in code\n• the game trimming ships that cost too "
         u"many fleet points\n• combat freighters being mixed in\n• mods that fully replace a file instead of adding "
         u"to it",
         u"这些数字忽略了以下几点：\n• 模组通过代码添加的舰船\n• 游戏削减舰队点数消耗过高的舰船\n• 混入的武装货船\n• "
         u"完全替换而非追加文件的模组"},
        {"factionsPage.spawn.noShips", u"No ships match your search.", u"没有符合搜索条件的舰船。"},
        {"factionsPage.spawn.priorityLegend",
         u"Priority ship. The faction favors these, so they spawn more than their weight alone suggests.",
         u"优先舰船。阵营偏爱这些舰船，因此其出场率高于权重所显示的水平。"},
        {"factionsPage.spawn.ship", u"Ship", u"舰船"},
        {"factionsPage.spawn.size", u"Size", u"体积"},
        {"factionsPage.spawn.weight", u"Weight", u"权重"},
        {"factionsPage.spawn.weightTooltip",
         u"The number the game files give this ship.\nHigher means it gets picked more often.",
         u"游戏文件中该舰船的权重数值。\n数值越高越容易被选中。"},
        {"factionsPage.spawn.share", u"Share", u"占比"},
        {"factionsPage.spawn.shareTooltip", u"This ship's slice of the total weight for this role.",
         u"该舰船在此定位总权重中所占的比例。"},
        {"factionsPage.spawn.setBy", u"Set by", u"设定来源"},
        {"factionsPage.spawn.setByTooltip", u"The mod (or the base game) whose file set this weight.",
         u"设定此权重的模组（或原版游戏）文件。"},
        {"factionsPage.spawn.priorityTooltip",
         u"Priority ship: this faction favors it, so it spawns more often than its weight alone suggests.",
         u"优先舰船：该阵营偏爱此舰船，因此其出场率高于权重所显示的水平。"},
        // %1 the file.
        {"factionsPage.spawn.openFile", u"Open the file that set this weight\n%1", u"打开设定此权重的文件\n%1"},
        // The profile dialog.
        {"factionsPage.profile.shipPrefix", u"Ship prefix: %1", u"舰船前缀：%1"},
        {"factionsPage.profile.factionColor", u"Faction color", u"阵营颜色"},
        // Follows an entry when the faction has several files; %1 the source.
        {"factionsPage.profile.sourceSuffix", u" (%1)", u"（%1）"},
        {"factionsPage.profile.doctrine", u"Doctrine", u"学说"},
        {"factionsPage.profile.warships", u"Warships", u"战舰"},
        {"factionsPage.profile.officerQuality", u"Officer Quality", u"军官素质"},
        {"factionsPage.profile.shipSize", u"Ship Size", u"舰船体积"},
        {"factionsPage.profile.carriers", u"Carriers", u"航母"},
        {"factionsPage.profile.shipQuality", u"Ship Quality", u"舰船质量"},
        {"factionsPage.profile.aggression", u"Aggression", u"侵略性"},
        {"factionsPage.profile.phase", u"Phase", u"相位"},
        {"factionsPage.profile.fleetSize", u"Fleet Size", u"舰队规模"},
        // %1 the label, %2 the value.
        {"factionsPage.profile.doctrineTooltip", u"%1: %2/5\nNote: May be changed by mods.",
         u"%1：%2/5\n注意：可能会被模组修改。"},
        {"factionsPage.profile.fleet", u"Fleet", u"舰队"},
        {"factionsPage.profile.spawnWeights", u"Spawn weights", u"出场权重"},
        {"factionsPage.profile.noWarships", u"This faction has no warships to spawn.", u"该阵营没有可出场的战舰。"},
        {"factionsPage.profile.more", u"+%1 more", u"还有 %1 个"},
        {"factionsPage.profile.seeAllShips", u"See all ships", u"查看全部舰船"},
        {"factionsPage.profile.portraits", u"Portraits", u"肖像"},
        // %1 male, %2 female.
        {"factionsPage.profile.portraitCounts", u"%1 male, %2 female", u"男性 %1 个，女性 %2 个"},
        {"factionsPage.profile.behavior", u"Behavior", u"行为"},
        // %1 the flag, %2 its value.
        {"factionsPage.profile.flagValue", u"%1: %2", u"%1：%2"},
        {"factionsPage.profile.illegalCommodities", u"Illegal commodities: %1", u"违禁品：%1"},
        {"factionsPage.profile.sources", u"Mods that add/modify this faction", u"添加/修改此阵营的模组"},
        // The fleet section.
        {"factionsPage.fleet.shipSpoilers", u"Ship spoilers", u"舰船剧透"},
        {"factionsPage.fleet.weaponSpoilers", u"Weapon spoilers", u"武器剧透"},
        {"factionsPage.fleet.noSpoilers", u"No spoilers", u"无剧透"},
        {"factionsPage.fleet.slightSpoilers", u"Slight spoilers", u"轻度剧透"},
        {"factionsPage.fleet.allSpoilers", u"All spoilers", u"全部剧透"},
        {"factionsPage.fleet.knownShips", u"Known Ships", u"已知舰船"},
        {"factionsPage.fleet.knownWeapons", u"Known Weapons", u"已知武器"},
        {"factionsPage.fleet.knownFighters", u"Known Fighters", u"已知舰载机"},
        {"factionsPage.fleet.knownHullmods", u"Known Hullmods", u"已知舰插"},
        // %1 the title, %2 the count.
        {"factionsPage.fleet.count", u"%1: %2", u"%1：%2"},
        // %1 the title, %2 the count, %3 how many show.
        {"factionsPage.fleet.countShown", u"%1: %2 (%3 shown)", u"%1：%2（显示 %3 个）"},
        {"factionsPage.fleet.close", u"Close", u"关闭"},
    });

}  // namespace
