// Texts of the portraits page and its import.

#include "l10n/message_catalogue.h"

namespace {

// Holds the English and Chinese texts for viewing, replacing and importing portraits, including
// long help texts built from adjacent literals. The compiler joins such pieces with nothing
// between them, so spaces and line breaks must be inside the quotes. In the Chinese
// portraits.tutorial.body one piece ends in % and the next starts with 1; only joined do they form
// %1, so nothing may come between them. Sizes use two placeholders: 200 and 100 in
// portraits.import.notSquare give "200x100 is not square". In portraits.page.countShown the total
// comes first: 120 and 30 give "120 images (30 shown)".
const MessageTable portraitsMessages(
    "portraits",
    {
        {"portraits.import.companionMissing", u"Halyx Companion Mod not found. Please install it first from Settings.",
         u"未找到 Halyx 伴侣 Mod，请先在设置中安装。"},
        {"portraits.import.notSquare", u"Image must be square (%1x%2 is not square)",
         u"图片必须为正方形（%1x%2 不是正方形）"},
        {"portraits.import.outOfRange", u"Image must be between 256x256 and 128x128 (got %1x%2)",
         u"图片尺寸必须在 256x256 到 128x128 之间（当前为 %1x%2）"},
        {"portraits.import.unreadable", u"Failed to read image: %1", u"读取图片失败：%1"},
        {"portraits.import.copyFailed", u"Failed to copy: %1", u"复制失败：%1"},
        {"portraits.filter.general", u"General", u"General"},
        {"portraits.filter.mod", u"Mod", u"Mod"},
        {"portraits.filter.gender", u"Gender", u"性别"},
        {"portraits.filter.confirmed", u"Confirmed Portraits", u"已确认头像"},
        {"portraits.filter.confirmedTooltip",
         u"Only show images that are confirmed portraits.\n\nPortraits defined in .faction files have "
         u"genders.\nPortraits from settings.json files do not.",
         u"只显示已确认是头像的图片。\n\n.faction 文件中定义的头像有性别。\nsettings.json 文件中的头像则没有。"},
        {"portraits.filter.onlyReplaced", u"Only Your Changes", u"仅显示你的更改"},
        {"portraits.filter.onlyReplacedTooltip", u"Only show images that have replacements.",
         u"只显示已有替换的图片。"},
        {"portraits.filter.onlyEnabled", u"Only Enabled Mods", u"仅已启用的模组"},
        {"portraits.filter.onlyEnabledTooltip", u"Only show images from enabled mods.", u"只显示已启用 mod 中的图片。"},
        {"portraits.gender.unknown", u"Unknown", u"未知"},
        {"portraits.page.loading", u"Loading portraits...", u"正在加载头像…"},
        {"portraits.page.loadError", u"Error loading portraits: %1", u"加载头像时出错：%1"},
        {"portraits.page.retry", u"Retry", u"重试"},
        {"portraits.page.viewer", u"Viewer", u"查看"},
        {"portraits.page.replacer", u"Replacer", u"替换"},
        {"portraits.page.modeTooltip",
         u"Portrait Viewer: View and search portraits from your mods.\nPortrait Replacer: Drag and drop portraits "
         u"from the right pane to replace portraits on the left pane.",
         u"头像查看器：查看并搜索各 mod 提供的头像。\n头像替换器：把右侧的头像拖到左侧，即可替换游戏内显示的头像。"},
        {"portraits.page.info",
         u"Displays images that are *likely* to be portraits from the highest version of each mod.\n\nBecause mods "
         u"may use any image as a portrait and load images dynamically in code, this is not an exact science, but "
         u"best guesses.\nPortraits must be:\n- Square\n- Between 128x128 and 256x256\n- An image file",
         u"显示*可能*是头像的图片，取每个 mod 的最高版本。\n\n由于 mod 可能将任意图片用作头像，并在代码中动态加载图片，"
         u"这并非精确科学，只是最佳猜测。\n头像必须满足：\n- 正方形\n- 尺寸在 128x128 到 256x256 之间\n- 是图片文件"},
        {"portraits.page.refresh", u"Refresh", u"刷新"},
        {"portraits.page.tutorial", u"Tutorial", u"教程"},
        {"portraits.page.searchHint", u"Filter...", u"Filter..."},
        {"portraits.page.viewReplacements", u"View Replacements", u"查看替换头像"},
        {"portraits.page.count", u"%1 images", u"%1 张图片"},
        {"portraits.page.countShown", u"%1 images (%2 shown)", u"%1 张图片（显示 %2 张）"},
        {"portraits.page.pool", u"Portrait Pool", u"头像池"},
        {"portraits.page.importTooltip", u"Import custom images to use as portrait replacements",
         u"导入自定义图片用作头像替换"},
        {"portraits.page.showFilters", u"Show filters", u"显示筛选器"},
        {"portraits.page.size", u"Portrait size", u"头像大小"},
        {"portraits.page.companionMissing",
         u"Halyx Companion mod not found!\nPortrait Replacement will not work.\n\nClick to install it.",
         u"未找到 Halyx 伴侣 Mod！\n头像替换将无法工作。\n\n点击安装。"},
        {"portraits.page.companionDisabled",
         u"Halyx Companion mod is not enabled. Portrait replacements will not work.\n\nClick to enable it.",
         u"Halyx 伴侣 Mod 未启用，头像替换将无法工作。\n\n点击启用。"},
        {"portraits.page.companionFailed", u"Error setting up the companion mod: %1", u"设置伴侣 Mod 时出错：%1"},
        {"portraits.tutorial.title", u"Portrait Replacement", u"头像替换"},
        {"portraits.tutorial.heading", u"How To Use", u"使用方法"},
        {"portraits.tutorial.body",
         u"On the left side are the portraits that you will see in-game.\nOn the right side is the %1 - your options "
         u"for replacing images on the left.\n\nGrab portraits from the right side and move them to the left side to "
         u"replace what you see in-game.",
         u"左侧是你在游戏中看到的头像。\n右侧是%"
         u"1——可用于替换左侧头像的图片。\n\n从右侧抓取头像并移到左侧，即可替换游戏内的头像。"},
        {"portraits.tutorial.underTheHood", u"Under the Hood", u"工作原理"},
        {"portraits.tutorial.underTheHoodBody",
         u"A list of portraits to replace is saved as a json file (in the Halyx data folder, which is synced one-way "
         u"to the Companion Mod).\nThe Halyx Companion Mod reads that file when you load your game, then swaps the "
         u"portraits for that game session only.\nIt does not change any mod files - replacement is all done "
         u"in-memory, in-game.",
         u"待替换头像的列表会保存为一个 json 文件（位于 Halyx 数据文件夹中，并单向同步到伴侣 Mod）。\nHalyx 伴侣 Mod "
         u"会在你读取存档时读取该文件，并仅在该次游戏会话内替换头像。\n它不会修改任何 mod "
         u"文件——替换完全在游戏内存中完成。"},
        {"portraits.card.pickReplacement", u"Pick Replacement", u"选择替换头像"},
        {"portraits.card.revert", u"Revert to Original", u"还原为原头像"},
        {"portraits.card.openReplacement", u"Open Replacement", u"打开替换头像"},
        {"portraits.card.openReplacementFolder", u"Open Folder of Replacement", u"打开替换头像所在文件夹"},
        {"portraits.card.openOriginal", u"Open Original", u"打开原头像"},
        {"portraits.card.openOriginalFolder", u"Open Folder Of Original", u"打开原头像所在文件夹"},
        {"portraits.card.openModFolder", u"Open Mod Folder", u"打开模组文件夹"},
        {"portraits.card.fileMissing", u"The file no longer exists.", u"该文件已不存在。"},
        {"portraits.tooltip.replacement", u"Replacement: ", u"替换图："},
        {"portraits.tooltip.vanilla", u"Vanilla", u"原版"},
        {"portraits.tooltip.replacementMod", u"Replacement Mod: ", u"替换 Mod："},
        {"portraits.tooltip.path", u"Path: ", u"路径："},
        {"portraits.tooltip.size", u"Size: ", u"大小："},
        {"portraits.tooltip.dimensions", u"Dimensions: ", u"尺寸："},
        {"portraits.tooltip.original", u"Original: ", u"原图："},
        {"portraits.tooltip.mod", u"Mod: ", u"Mod："},
        {"portraits.tooltip.unknownSize", u"unknown", u"unknown"},
        {"portraits.tooltip.id", u"ID: ", u"ID："},
        {"portraits.tooltip.factions", u"Factions: ", u"阵营："},
        {"portraits.tooltip.gargoyle", u"Gargoyle", u"Gargoyle"},
        {"portraits.tooltip.male", u"Male", u"男性"},
        {"portraits.tooltip.female", u"Female", u"女性"},
        {"portraits.replacements.title", u"Portrait Replacements", u"头像替换"},
        {"portraits.replacements.close", u"Close", u"关闭"},
        {"portraits.replacements.none", u"No portrait replacements found.", u"未找到头像替换。"},
        {"portraits.replacements.originalNotFound", u"Original portrait not found", u"未找到原头像"},
        {"portraits.replacements.originalLabel", u"Original", u"原头像"},
        {"portraits.replacements.originalFileMissing", u"Original file not found", u"找不到原文件"},
        {"portraits.replacements.replacementFileMissing", u"Replacement file not found", u"找不到替换文件"},
        {"portraits.replacements.openOriginal", u"Open original image", u"打开原图"},
        {"portraits.replacements.openReplacement", u"Open replacement image", u"打开替换图"},
        {"portraits.replacements.openFolder", u"Open folder", u"打开文件夹"},
        {"portraits.replacements.remove", u"Remove replacement", u"移除替换"},
        {"portraits.import.failed", u"Error importing portraits: %1", u"导入头像时出错：%1"},
    });

}  // namespace
