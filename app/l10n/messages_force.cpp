// Texts of the force-game-version warning, the changelog viewer and the debug info view.

#include "l10n/message_catalogue.h"

namespace {

// Pairs English and Chinese wording for three separate views, so the keys start with force,
// changelog or debugInfo although the table is named only after the first. A marker's meaning
// belongs to its own row: %1 is the target version in the title for one mod, the version the mod
// was made for in the next row, and the mod itself in the question. The "was made for" text starts
// with a space because the mod's name goes before it, and its closing line break, like the two
// ending the intro, separates it from what follows. English debug labels end in a space so a value
// can be joined directly; the full-width Chinese colon needs none.
const MessageTable forceMessages("force", {
    {"force.error.title", u"Error", u"错误"},
    {"force.error.noGameVersion", u"Could not determine current Starsector version.", u"无法确定当前的远行星号版本。"},
    {"force.intro",
     u"Simple mods like portrait packs should be fine. Game updates usually don't break mods, but it depends on the mod and the game version.\n\n",
     u"头像包之类的简单模组应该没有问题。游戏更新通常不会让模组失效，但这取决于模组和游戏版本。\n\n"},
    {"force.one.title", u"Force to %1?", u"强制改为 %1？"},
    {"force.one.madeFor", u" was made for Starsector %1, but you can try running it in %2.\n",
     u" 是为远行星号 %1 制作的，但你可以尝试在 %2 中运行它。\n"},
    {"force.one.question", u"Are you sure you want to modify the '%1' mod_info.json file to run on %2?",
     u"确定要修改“%1”的 mod_info.json 文件，使其在 %2 上运行吗？"},
    {"force.many.title", u"Force %1 mods to %2?", u"将 %1 个模组强制改为 %2？"},
    {"force.many.line", u"- %1 (%2) is meant for Starsector '%3'.", u"- %1（%2）适用于远行星号“%3”。"},
    {"force.many.question", u"Are you sure you want to modify %1 mod_info.json files to run on %2?",
     u"确定要修改 %1 个 mod_info.json 文件，使其在 %2 上运行吗？"},
    {"force.cancel", u"Cancel", u"取消"},
    {"force.force", u"Force", u"强制"},
    {"force.failed", u"Failed to force the game version: %1", u"强制修改游戏版本失败：%1"},
    {"changelog.title", u"Changelog", u"更新日志"},
    {"changelog.refresh", u"Refresh changelog", u"刷新更新日志"},
    {"changelog.error", u"Error: %1", u"错误：%1"},
    {"changelog.timedOut", u"The changelog could not be fetched in time. Check the network connection, then refresh.",
     u"未能及时获取更新日志。请检查网络连接，然后刷新。"},
    {"changelog.close", u"Close", u"关闭"},
    {"debugInfo.id", u"id: ", u"ID："},
    {"debugInfo.version", u"Version: ", u"版本："},
    {"debugInfo.versionChecker", u"Version Checker", u"版本检查器"},
    {"debugInfo.internalId", u"Internal id: ", u"内部 ID："},
    {"debugInfo.modFolder", u"Mod Folder: ", u"模组文件夹："},
    {"debugInfo.icon", u"Icon: ", u"图标："},
    {"debugInfo.modInfo", u"mod_info.json", u"mod_info.json"},
    {"debugInfo.checkerLocal", u"Version Checker - Local", u"版本检查器 - 本地"},
    {"debugInfo.checkerRemote", u"Version Checker - Remote (cached lookup)", u"版本检查器 - 远程（缓存的查询结果）"},
    {"debugInfo.metadata", u"Mod Metadata", u"模组元数据"},
    {"debugInfo.wholeMod", u"Whole mod: ", u"整个模组："},
    {"debugInfo.thisVersion", u"This version: ", u"此版本："},
    {"debugInfo.searchTags", u"Search Tags", u"搜索标签"},
    {"debugInfo.none", u"(none)", u"（无）"},
    {"debugInfo.close", u"Close", u"关闭"},
});

}  // namespace
