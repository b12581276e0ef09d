// Texts of the factions: who added and changed a faction, the filters and search fields of the
// factions page.

#include "l10n/message_catalogue.h"

namespace {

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
    });

}  // namespace
