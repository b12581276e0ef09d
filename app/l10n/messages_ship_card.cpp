// Texts of the ship's codex card and the skin badge.

#include "l10n/message_catalogue.h"

namespace {

// Builds one constant table at namespace scope in which a row holds a key, the English text and
// the Chinese text, in that order. The anonymous namespace keeps the table's name private to this
// source file, and nothing below uses it, so the rows can take effect only through the table's
// construction. C++ fixes no order between the initialisers of different source files, so code
// that runs during static initialisation can't count on these texts. In shieldKind, %1 is the slot
// for the kind: "Front" gives "Front shield". Neighbouring literals join with nothing between
// them, so a split sentence needs its space inside the quotes.
const MessageTable shipCardMessages(
    "shipCard", {
                    {"shipCard.logisticalData", u"Logistical data", u"后勤数据"},
                    {"shipCard.crPerDeployment", u"CR per deployment", u"每次部署战备消耗"},
                    {"shipCard.recoveryPerDay", u"Recovery (/day)", u"恢复（每天）"},
                    {"shipCard.recoverySupplies", u"Recovery (supplies)", u"恢复（补给）"},
                    {"shipCard.deploymentPoints", u"Deployment points", u"部署点"},
                    {"shipCard.peakPerformance", u"Peak performance (sec)", u"峰值性能（秒）"},
                    {"shipCard.hullSize", u"Hull size", u"舰体规格"},
                    {"shipCard.ordnancePoints", u"Ordnance points", u"装配点（OP）"},
                    {"shipCard.maintenanceShort", u"Maintenance (sup/mo)", u"维护（补给/月）"},
                    {"shipCard.maintenanceLong", u"Maintenance (supplies/month)", u"维护（每月补给）"},
                    {"shipCard.cargoCapacity", u"Cargo capacity", u"货舱容量"},
                    {"shipCard.maximumCrew", u"Maximum crew", u"最高船员"},
                    {"shipCard.skeletonCrew", u"Skeleton crew", u"骨干船员"},
                    {"shipCard.fuelCapacity", u"Fuel capacity", u"燃料容量"},
                    {"shipCard.maximumBurn", u"Maximum burn", u"最大燃烧"},
                    {"shipCard.fuelPerLightYear", u"Fuel/ly, jump cost", u"燃料/光年（跳跃消耗）"},
                    {"shipCard.sensorProfile", u"Sensor profile", u"传感器特征"},
                    {"shipCard.sensorStrength", u"Sensor strength", u"传感器强度"},
                    {"shipCard.combatPerformance", u"Combat performance", u"战斗性能"},
                    {"shipCard.hullIntegrity", u"Hull integrity", u"舰体结构"},
                    {"shipCard.armorRating", u"Armor rating", u"装甲值"},
                    {"shipCard.shieldArc", u"Shield arc", u"护盾弧角"},
                    {"shipCard.shieldUpkeep", u"Shield upkeep/sec", u"护盾维持/秒"},
                    {"shipCard.shieldEfficiency", u"Shield flux/damage", u"护盾磁通/伤害"},
                    {"shipCard.cloakActivationCost", u"Cloak activation cost", u"斗篷激活消耗"},
                    {"shipCard.cloakUpkeep", u"Cloak upkeep/sec", u"斗篷维持/秒"},
                    {"shipCard.fluxCapacity", u"Flux capacity", u"磁通容量"},
                    {"shipCard.fluxDissipation", u"Flux dissipation", u"磁通耗散"},
                    {"shipCard.topSpeed", u"Top speed", u"最高速度"},
                    {"shipCard.defense", u"Defense", u"防御"},
                    {"shipCard.special", u"Special", u"特殊"},
                    {"shipCard.phaseCloak", u"Phase cloak", u"相位斗篷"},
                    {"shipCard.shieldKind", u"%1 shield", u"%1护盾"},
                    {"shipCard.noDefense", u"None", u"无"},
                    {"shipCard.system", u"System:", u"系统："},
                    {"shipCard.mounts", u"Mounts:", u"挂载："},
                    {"shipCard.armaments", u"Armaments:", u"武装："},
                    {"shipCard.hullMods", u"Hull Mods:", u"舰插："},
                    {"shipCard.fighterBay", u" Fighter bay", u"舰载机机库"},
                    {"shipCard.skinBadge", u"Skin", u"涂装"},
                    {"shipCard.skinBadgeTooltip",
                     u"This ship comes from a .skin file.\nSkins are variations of standard hulls. For example, the "
                     u"Falcon (P) is a "
                     u"skin of the Falcon.",
                     u"该舰船来自 .skin 文件。\n皮肤是标准舰体的变体。例如 Falcon (P) 就是 Falcon 的皮肤。"},
                });

}  // namespace
