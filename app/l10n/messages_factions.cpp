// Texts of the factions: who added and changed a faction, the filters and search fields of the
// factions page.

#include "l10n/message_catalogue.h"

namespace {

// Words the faction sources, filters, search fields, spawn shares and cards in both languages.
// Values are matched by number, not position: the slice text names the faction last in English but
// before the share in Chinese. Share texts contain no percent sign, so the value must bring it:
// 40% and 3 mods give "40% of the chance" and "The rest comes from 3 mods". With a single mod, the
// other tooltip has the 1 written in and takes only the share. Card statistics pair a short label
// with a "Full" one, which fills the doctrine tooltip: Warships and 3 give "Warships: 3/5".
const MessageTable factionsMessages(
    "factions",
    {
        // Followed at once by the source's name.
        {"factions.addedBy", u"Added by: ", u"添加者："},
        {"factions.modifiedBy", u"Modified by: ", u"修改者："},
        {"factions.notAddedByEnabledMod", u"Not added by any enabled mod. It may belong to a disabled mod.",
         u"没有已启用的模组添加此阵营。它可能属于某个已禁用的模组。"},
        {"factions.filter.visibility", u"Visibility", u"可见性"},
        {"factions.filter.hideHidden", u"Hide hidden factions", u"隐藏隐藏阵营"},
        {"factions.filter.hideHiddenTooltip", u"Hide factions with showInIntelTab: false (Remnants, Omega, etc.)",
         u"隐藏 showInIntelTab: false 的阵营（残余、Omega 等）"},
        {"factions.filter.hideModOnly", u"Hide mod-only factions", u"隐藏仅模组阵营"},
        {"factions.filter.source", u"Source", u"来源"},
        {"factions.filter.unknownSource", u"Unknown", u"未知"},
        {"factions.search.id", u"Faction ID", u"阵营 ID"},
        {"factions.search.name", u"Faction display name", u"阵营显示名称"},
        {"factions.search.source", u"Source mod or vanilla", u"来源 mod 或原版"},
        {"factions.search.ships", u"Number of known ships", u"已知舰船数量"},
        {"factions.search.weapons", u"Number of known weapons", u"已知武器数量"},
        {"factions.search.fighters", u"Number of known fighters", u"已知舰载机数量"},
        {"factions.search.hidden", u"Whether faction is hidden from intel tab (true/false)",
         u"阵营是否在情报标签页中隐藏（true/false）"},
        {"factions.search.aggression", u"Doctrine aggression level", u"学说攻击性等级"},
        {"factions.search.warships", u"Doctrine warship weight", u"学说军舰权重"},
        {"factions.search.carriers", u"Doctrine carrier weight", u"学说航母权重"},
        {"factions.search.phase", u"Doctrine phase ship weight", u"学说相位舰船权重"},
        {"factions.search.fleetsize", u"Doctrine fleet size (number of ships)", u"学说舰队规模（舰船数量）"},
        {"factions.search.shipsize", u"Doctrine ship size preference", u"学说舰船大小偏好"},
        {"factions.search.officerquality", u"Doctrine officer quality", u"学说军官质量"},
        {"factions.search.shipquality", u"Doctrine ship quality", u"学说舰船质量"},
        {"factions.spawn.frigate", u"Frigate", u"护卫舰"},
        {"factions.spawn.destroyer", u"Destroyer", u"驱逐舰"},
        {"factions.spawn.cruiser", u"Cruiser", u"巡洋舰"},
        {"factions.spawn.capital", u"Capital", u"主力舰"},
        {"factions.spawn.fighter", u"Fighter", u"舰载机"},
        {"factions.spawn.unknown", u"Unknown", u"未知"},
        {"factions.share.vanilla", u"Vanilla", u"原版"},
        // %1 the source, %2 its share, %3 the faction.
        {"factions.share.slice", u"%1: %2 of %3's spawn weight", u"%1：占 %3 出场权重的 %2"},
        {"factions.share.unattributed", u"Still reading mods. This part isn't sorted yet.",
         u"仍在读取模组。这部分尚未完成归类。"},
        {"factions.share.noWarships", u"This faction has no warships to spawn.", u"该阵营没有可出场的战舰。"},
        {"factions.share.stillReading", u"Still reading the mods. The split will show once that finishes.",
         u"仍在读取模组。读取完成后将显示比例。"},
        {"factions.share.tooltipOneMod",
         u"When the game builds a fleet for this faction, %1 of the chance to pick each ship comes from the base "
         u"game. The rest comes from 1 mod.\n\nThis is a share of spawn chance, not a share of ships.",
         u"游戏为该阵营组建舰队时，每艘舰船的选取概率有 %1 来自原版游戏，其余来自 1 "
         u"个模组。\n\n这是出场概率的占比，而非舰船数量的占比。"},
        {"factions.share.tooltipMods",
         u"When the game builds a fleet for this faction, %1 of the chance to pick each ship comes from the base "
         u"game. The rest comes from %2 mods.\n\nThis is a share of spawn chance, not a share of ships.",
         u"游戏为该阵营组建舰队时，每艘舰船的选取概率有 %1 来自原版游戏，其余来自 %2 "
         u"个模组。\n\n这是出场概率的占比，而非舰船数量的占比。"},
        {"factions.share.label", u"Vanilla: %1", u"原版：%1"},
        {"factions.share.labelNone", u"Vanilla: —", u"原版：—"},
        {"factions.card.war", u"War", u"战"},
        {"factions.card.warFull", u"Warships", u"战舰"},
        {"factions.card.carr", u"Carr", u"航母"},
        {"factions.card.carrFull", u"Carriers", u"航母"},
        {"factions.card.phse", u"Phse", u"相位"},
        {"factions.card.phseFull", u"Phase Ships", u"相位舰船"},
        {"factions.card.offq", u"OffQ", u"军素"},
        {"factions.card.offqFull", u"Officer Quality", u"军官素质"},
        {"factions.card.shpq", u"ShpQ", u"舰质"},
        {"factions.card.shpqFull", u"Ship Quality", u"舰船质量"},
        {"factions.card.fleet", u"Fleet", u"舰队"},
        {"factions.card.fleetFull", u"Fleet Size", u"舰队规模"},
        {"factions.card.shpn", u"Shp#", u"舰数"},
        {"factions.card.shpnFull", u"Ship Size", u"舰船体积"},
        {"factions.card.aggr", u"Aggr", u"侵"},
        {"factions.card.aggrFull", u"Aggression", u"侵略性"},
        // %1 the stat's full name, %2 its value.
        {"factions.card.doctrineTooltip", u"%1: %2/5\nNote: May be changed by mods.",
         u"%1：%2/5\n注意：可能会被模组修改。"},
        // %1 ships, %2 weapons, %3 hull mods.
        {"factions.card.stats", u"Ships: %1   Wpns: %2   Mods: %3", u"舰船：%1   武器：%2   舰插：%3"},
        {"factions.card.fleetWeights", u"Fleet Wgts:", u"舰队权重："},
        {"factions.card.fleetWeightsTooltip", u"How much of the fleet weight is contributed by vanilla/mods",
         u"舰队权重中原版/各模组的贡献比例"},
        {"factions.card.calculating", u"Calculating fleet weights…", u"正在计算舰队权重…"},
        {"factions.card.patchOnly", u"Patch only", u"仅补丁"},
        {"factions.card.oneMod", u" mod", u" 个模组"},
        {"factions.card.mods", u" mods", u" 个模组"},
    });

}  // namespace
