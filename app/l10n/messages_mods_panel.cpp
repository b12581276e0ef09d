// Texts of the mods grid's row controls and side panel: the version control, the data
// warnings, the dependency buttons.

#include "l10n/message_catalogue.h"

namespace {

// Gathers texts for several controls in one table, so its keys start with modDataIssues,
// modVersion, modSummary or missingDependency and not with the table's own name. Placeholder
// meanings belong to the single row, even between neighbours. For a mod Foo installed as 1.5 and
// needed as 2.0, missingDependency.outdated.tooltip takes 1.5 and 2.0, while
// missingDependency.outdated.label takes Foo and 2.0 and gives "Update Foo (2.0 required)". The
// Chinese may swap the order, as missingDependency.install.tooltip does, but must keep the
// numbers. modSummary.wants begins with a space in English because it is made to follow other
// text; the Chinese full-width bracket needs none.
const MessageTable modsPanelMessages("modsPanel", {
    {"modDataIssues.versionMismatch.title", u"This mod's Version Checker says %1 but its mod_info.json says %2",
     u"此模组的版本检查器显示 %1，但其 mod_info.json 显示 %2"},
    {"modDataIssues.versionMismatch.description",
     u"The mod's .version file and its mod_info.json list different versions. This is a mistake by the mod author. "
     u"Halyx uses the Version Checker version (%1) when comparing versions.",
     u"该模组的 .version 文件与 mod_info.json 列出的版本不同，这是模组作者的失误。Halyx 比较版本时使用版本检查器的版本（%1）。"},
    {"modDataIssues.dialogTitle", u"Data issues in %1", u"%1 的数据问题"},
    {"modDataIssues.close", u"Close", u"关闭"},
    {"modDataIssues.hide", u"Hide mod data warnings", u"隐藏模组数据警告"},
    {"modDataIssues.hidden", u"Mod data warnings are hidden. Turn them back on in the Mods page menu.",
     u"模组数据警告已隐藏。可在模组页面的菜单中重新开启。"},

    {"modVersion.noNameOrId", u"(no name or id!)", u"（无名称或 ID！）"},
    {"modVersion.warning.multipleEnabled",
     u"Warning\nYou have two or more enabled mod folders for %1. The game will pick one at 'random'.\n"
     u"Select one version from the dropdown.",
     u"警告\n%1 有两个或更多已启用的模组文件夹，游戏会“随机”选用其中一个。\n请从下拉列表中选择一个版本。"},
    {"modVersion.warning.requires", u"Requires %1", u"缺少前置：%1"},
    {"modVersion.warning.duplicateVersions",
     u"Warning\nYou have two or more of the same version (%1) of this mod in your mods folder. %2 may not handle "
     u"this correctly.\nPlease remove one manually.",
     u"警告\nmods 文件夹中有此模组的两个或更多相同版本（%1），%2 可能无法正确处理。\n请手动删除其中一个。"},
    {"modVersion.tooltip.incompatibleGame", u"This mod requires a different version of the game",
     u"此模组需要其他版本的游戏"},
    {"modVersion.enable", u"Enable", u"启用"},
    {"modVersion.disable", u"Disable", u"禁用"},
    {"modVersion.tooltip.clickToDisable", u"Click to disable", u"点击禁用"},
    {"modVersion.tooltip.upgrade", u"Click to use newer version %1", u"点击改用较新版本 %1"},
    {"modVersion.tooltip.selectDifferent", u"Select a different version", u"选择其他版本"},
    // A switch failed where the user started it; the variants are read again afterwards.
    {"modVersion.switchFailed", u"Couldn't change %1: %2", u"无法更改 %1：%2"},
    {"modSummary.noName", u"(no name)", u"（无名称）"},
    {"modSummary.wants", u" (wants %1)", u"（需要 %1）"},
    {"modSummary.starsector", u"Starsector %1", u"远行星号 %1"},
    {"modSummary.totalConversion", u"Total Conversion", u"全面转换"},
    {"modSummary.utility", u"Utility Mod", u"功能模组"},
    {"modSummary.forumThread", u"Forum Thread", u"论坛帖子"},
    {"modSummary.versions", u"Version(s)", u"版本"},
    {"modSummary.author", u"Author", u"作者"},
    {"modSummary.firstSeen", u"First Seen: ", u"首次发现："},
    {"modSummary.firstSeen.tooltip", u"First seen by Halyx", u"Halyx 首次发现此模组的时间"},
    {"modSummary.lastEnabled", u"Last enabled: ", u"上次启用："},
    {"modSummary.lastEnabled.tooltip", u"Last enabled by Halyx", u"Halyx 上次启用此模组的时间"},
    {"modSummary.description", u"Description", u"简介"},
    {"modSummary.dependencies", u"Dependencies", u"前置模组"},
    {"modSummary.none", u"None", u"无"},
    {"modSummary.dependents", u"Dependents", u"依赖此模组的模组"},
    {"modSummary.noDependents", u"No mods depend on %1", u"没有模组依赖 %1"},
    {"modSummary.disabledDependents", u"Disabled Dependents", u"已禁用的依赖模组"},
    {"modSummary.close", u"Close", u"关闭"},

    {"missingDependency.requires", u"%1 requires %2", u"%1 需要前置 %2"},
    {"missingDependency.enable", u"Enable %1", u"启用 %1"},
    {"missingDependency.outdated.tooltip", u"You have %1. This mod needs %2 or newer.",
     u"你已安装 %1，此模组需要 %2 或更新版本。"},
    {"missingDependency.outdated.label", u"Update %1 (%2 required)", u"更新 %1（需要 %2）"},
    {"missingDependency.clickToDownload", u"Click to download the latest version.", u"点击下载最新版本。"},
    {"missingDependency.searchNewer", u"Search for newer %1", u"搜索较新的 %1"},
    {"missingDependency.clickToOpenPage", u"Click to open the download page.", u"点击打开下载页面。"},
    {"missingDependency.install", u"Install %1", u"安装 %1"},
    {"missingDependency.install.tooltip", u"Download and install %1 with %2", u"使用 %2 下载并安装 %1"},
    {"missingDependency.search", u"Search %1", u"搜索 %1"},
    {"missingDependency.browserFailed", u"Couldn't open browser. Google recommends Chrome for a faster experience!",
     u"无法打开浏览器。Google 推荐使用 Chrome 以获得更快的体验！"},
    {"missingDependency.unsafeAddress", u"This address can't be opened: only web pages (http or https) open.",
     u"无法打开此地址：只能打开网页（http 或 https）。"},
});

}  // namespace
