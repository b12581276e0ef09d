// Texts of the mods page: its groupings, columns and the drag badge over categories.

#include "l10n/message_catalogue.h"

namespace {

// Pairs keys with English and Chinese texts for grouping, column headings, placeholder cells and
// dragging. Equal English does not make rows interchangeable: modsPage.group.enabledState and
// modsPage.group.enabled both read "Enabled", but the Chinese tells the grouping by state from the
// group of enabled mods. The drag texts split by one or many items and by whether a target is
// named, and %1 changes meaning between them. For one item and the target Utility, moveOneTo takes
// the target as %1 and gives "Move to Utility"; for three, moveManyTo takes the count first and
// gives "Move 3 items to Utility".
const MessageTable modsPageMessages("modsPage", {
    {"modsPage.updatesAvailable", u"Updates Available", u"可用更新"},
    {"modsPage.group.none", u"None", u"无"},
    {"modsPage.group.allMods", u"All Mods", u"全部模组"},
    {"modsPage.group.enabledState", u"Enabled", u"启用状态"},
    {"modsPage.group.enabled", u"Enabled", u"已启用"},
    {"modsPage.group.disabled", u"Disabled", u"已禁用"},
    {"modsPage.group.author", u"Author", u"作者"},
    {"modsPage.group.noAuthor", u"No Author", u"无作者"},
    {"modsPage.group.category", u"Category", u"分类"},
    {"modsPage.group.uncategorized", u"Uncategorized", u"未分类"},
    {"modsPage.group.modType", u"Mod Type", u"模组类型"},
    {"modsPage.group.utility", u"Utility", u"工具"},
    {"modsPage.group.totalConversion", u"Total Conversion", u"全面转换"},
    {"modsPage.group.other", u"Other", u"其他"},
    {"modsPage.group.gameVersion", u"Game Version", u"游戏版本"},
    {"modsPage.group.unknown", u"Unknown", u"未知"},
    {"modsPage.column.favorites", u"Favorite", u"收藏"},
    {"modsPage.column.versionSelect", u"Version Select", u"版本选择"},
    {"modsPage.column.modIcon", u"Mod Icon", u"模组图标"},
    {"modsPage.column.modTypeIcon", u"Mod Type Icon", u"模组类型图标"},
    {"modsPage.column.loadOrder", u"Load #", u"加载顺序"},
    {"modsPage.column.name", u"Name", u"名称"},
    {"modsPage.column.author", u"Author", u"作者"},
    {"modsPage.column.update", u"Update", u"更新"},
    {"modsPage.column.version", u"Version", u"版本"},
    {"modsPage.column.vram", u"VRAM Est.", u"显存估算"},
    {"modsPage.column.category", u"Category", u"分类"},
    {"modsPage.column.gameVersion", u"Game Version", u"游戏版本"},
    {"modsPage.column.firstSeen", u"First Seen", u"首次发现"},
    {"modsPage.column.lastEnabled", u"Last Enabled", u"上次启用"},
    {"modsPage.column.lastUpdated", u"Last Updated", u"上次更新"},
    {"modsPage.cell.noAuthor", u"(no author)", u"（无作者）"},
    {"modsPage.cell.noName", u"(no name)", u"（无名称）"},
    {"modsPage.cell.noGameVersion", u"(no game version)", u"（无游戏版本）"},
    {"modsPage.cell.originalGameVersion", u"Original game version: %1", u"原始游戏版本：%1"},
    {"modsPage.drag.moveOneTo", u"Move to %1", u"移动到 %1"},
    {"modsPage.drag.moveManyTo", u"Move %1 items to %2", u"将 %1 项移动到 %2"},
    {"modsPage.drag.moveOne", u"Move to…", u"移动到……"},
    {"modsPage.drag.moveMany", u"Move %1 items to…", u"将 %1 项移动到……"},
});

}  // namespace
