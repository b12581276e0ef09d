// Texts of the hull mods page: its filters and search fields, and the hull mod card.

#include "l10n/message_catalogue.h"

namespace {

// Labels the hull mod filters, explains the search fields and names the card's values, in English
// and Chinese. Some Chinese entries, such as General, Mod and the card's Description, repeat the
// English word, so equal columns do not by themselves mark a row as untranslated. The two spoiler
// tooltips must name the same pair of CODEX tags, since one says they are hidden and the other
// that they are shown; the tags are data values and stay the same in Chinese. Ordnance point cost
// has one card label for each of four hull sizes and a plain one naming no size. The card's tag
// and mod labels carry their own separator: a colon and space in English, a full-width colon alone
// in Chinese.
const MessageTable hullmodsMessages(
    "hullmods",
    {
        {"hullmods.filter.general", u"General", u"General"},
        {"hullmods.filter.mod", u"Mod", u"Mod"},
        {"hullmods.filter.vanilla", u"Vanilla", u"原版"},
        {"hullmods.filter.techManufacturer", u"Tech/Manufacturer", u"技术/制造商"},
        {"hullmods.filter.uiTags", u"UI Tags", u"UI 标签"},
        {"hullmods.filter.showEnabled", u"Only Enabled Mods", u"仅已启用的模组"},
        {"hullmods.filter.showEnabledTooltip", u"Only hullmods from enabled mods.", u"仅显示已启用模组中的舰插。"},
        {"hullmods.filter.showHidden", u"Show Hidden Hullmods", u"显示隐藏舰插"},
        {"hullmods.filter.showHiddenTooltip", u"Show hidden hullmods (built-in, internal).",
         u"显示隐藏舰插（内置、内部使用）。"},
        {"hullmods.filter.spoilers", u"Spoilers", u"剧透内容"},
        {"hullmods.filter.noSpoilers", u"No spoilers", u"无剧透"},
        {"hullmods.filter.showAllSpoilers", u"Show all spoilers", u"显示全部剧透"},
        {"hullmods.filter.noSpoilersTooltip", u"Hides hullmods tagged CODEX_UNLOCKABLE or CODEX_REQUIRE_RELATED.",
         u"隐藏标记为 CODEX_UNLOCKABLE 或 CODEX_REQUIRE_RELATED 的舰插。"},
        {"hullmods.filter.showAllSpoilersTooltip", u"Shows hullmods tagged CODEX_UNLOCKABLE or CODEX_REQUIRE_RELATED.",
         u"显示标记为 CODEX_UNLOCKABLE 或 CODEX_REQUIRE_RELATED 的舰插。"},
        {"hullmods.search.tier", u"Hullmod tier (1, 2, 3)", u"舰插等级（1、2、3）"},
        {"hullmods.search.tech", u"Tech/manufacturer", u"技术/制造商"},
        {"hullmods.search.mod", u"Mod name substring match", u"按 mod 名称子串匹配"},
        {"hullmods.search.tag", u"CSV tag; matches any tag", u"CSV 标签；匹配任一标签"},
        {"hullmods.search.uitag", u"UI tag; matches any UI tag", u"UI 标签；匹配任一 UI 标签"},
        {"hullmods.search.rarity", u"Rarity value", u"稀有度数值"},
        {"hullmods.search.value", u"Base credit value", u"基础信用点价值"},
        {"hullmods.search.costfrigate", u"Ordnance points cost for frigates", u"护卫舰的装备点数消耗"},
        {"hullmods.search.costdest", u"Ordnance points cost for destroyers", u"驱逐舰的装备点数消耗"},
        {"hullmods.search.costcruiser", u"Ordnance points cost for cruisers", u"巡洋舰的装备点数消耗"},
        {"hullmods.search.costcapital", u"Ordnance points cost for capital ships", u"主力舰的装备点数消耗"},
        {"hullmods.card.data", u"Hullmod data", u"舰插数据"},
        {"hullmods.card.costFrigate", u"OP cost (Frigate)", u"OP 消耗（护卫舰）"},
        {"hullmods.card.costDest", u"OP cost (Destroyer)", u"OP 消耗（驱逐舰）"},
        {"hullmods.card.costCruiser", u"OP cost (Cruiser)", u"OP 消耗（巡洋舰）"},
        {"hullmods.card.costCapital", u"OP cost (Capital)", u"OP 消耗（主力舰）"},
        {"hullmods.card.cost", u"OP cost", u"OP 消耗"},
        // Followed at once by the hull mod's display tags.
        {"hullmods.card.tags", u"Tags: ", u"标签："},
        // Followed at once by the mod's name.
        {"hullmods.card.mod", u"Mod: ", u"Mod："},
        {"hullmods.card.description", u"Description", u"Description"},
        {"hullmods.card.sModBonus", u"S-Mod bonus", u"S-Mod 加成"},
    });

}  // namespace
