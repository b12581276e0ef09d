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
    });

}  // namespace
