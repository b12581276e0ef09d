// Texts of the shared mod controls: download and add buttons, write guards, mod pictures,
// the export dialog and the data file menu.

#include "l10n/message_catalogue.h"

namespace {

// Supplies texts for mod buttons and warnings, the CSV export dialog and the labels telling which
// mod's data is used, through three tables with their own key prefixes. The separate unnamed
// namespace blocks are one and the same namespace within a source file, so the three variables
// need different names, and they are constructed from top to bottom. The short add tip holds only
// the drag and drop hint, while the other repeats "Add new mod(s)" first and so makes sense
// without a label. The write warnings name enabled_mods.json and vmparams literally in both
// languages, because the user must find those files.
const MessageTable modControlsMessages("modControls", {
    {"modControls.starting", u"Starting…", u"正在开始……"},
    {"modControls.downloading", u"Downloading…", u"正在下载……"},
    {"modControls.installing", u"Installing…", u"正在安装……"},
    {"modControls.refreshTooltip", u"Refresh mods and recheck versions", u"刷新模组并重新检查版本"},
    {"modControls.gameRunning", u"Game is running", u"游戏正在运行"},
    {"modControls.addTipLabelled", u"Tip: drag'n'drop to install mods!", u"提示：拖放文件即可安装模组！"},
    {"modControls.addTip", u"Add new mod(s)\n\nTip: drag'n'drop to install mods!",
     u"添加新模组\n\n提示：拖放文件即可安装模组！"},
    {"modControls.addPickerTitle", u"Add new mod(s)", u"添加新模组"},
    {"modControls.cannotWriteMods",
     u"Cannot modify mods folder.\nGive your user write permission on the mods folder and make sure that mods/enabled_mods.json exists and can be modified.",
     u"无法修改 mods 文件夹。\n请为当前用户授予 mods 文件夹的写入权限，并确认 mods/enabled_mods.json 存在且可以修改。"},
    {"modControls.cannotWriteGame",
     u"Cannot modify game folder and/or vmparams.\nGive your user write permission on the game folder and its vmparams files.",
     u"无法修改游戏文件夹和/或 vmparams。\n请为当前用户授予游戏文件夹及其 vmparams 文件的写入权限。"},
    {"modControls.totalConversion",
     u"Total Conversion mods should not be run with other mods unless explicitly stated to be compatible.",
     u"除非明确说明兼容，否则全面转换模组不应与其他模组同时运行。"},
    {"modControls.utility", u"This mod declares that it may be added to or removed from a save at will.",
     u"此模组声明可以随时添加到存档或从存档中移除。"},
    {"modControls.brokenImage", u"Image not found. This is a banana.", u"找不到图片。这是一根香蕉。"},
});

}  // namespace

namespace {

// The kind rows are words to be put into the other texts: "ship" as %1 turns the title into
// "Export ship Data". English needs singular and plural rows and spaces round the marker, while
// Chinese uses one word for both and joins it directly, so a new kind needs both rows even if
// their Chinese is equal. The CSV files row has the form of a Qt file dialog filter, where the
// part in brackets is the pattern to match. That is why its Chinese text keeps plain brackets
// round *.csv, unlike the full-width ones used elsewhere; only the words before them may be
// translated.
const MessageTable exportMessages("csvExport", {
    {"csvExport.kind.mod", u"mod", u"模组"},
    {"csvExport.kind.mods", u"mods", u"模组"},
    {"csvExport.kind.ship", u"ship", u"舰船"},
    {"csvExport.kind.ships", u"ships", u"舰船"},
    {"csvExport.kind.weapon", u"weapon", u"武器"},
    {"csvExport.kind.weapons", u"weapons", u"武器"},
    {"csvExport.kind.hullmod", u"hullmod", u"船插"},
    {"csvExport.kind.hullmods", u"hullmods", u"船插"},
    {"csvExport.title", u"Export %1 Data", u"导出%1数据"},
    {"csvExport.saveTitle", u"Save %1 CSV", u"保存%1 CSV"},
    {"csvExport.allData", u"All Data", u"全部数据"},
    {"csvExport.allDataDescription", u"All loaded %1 data and fields.", u"已加载的全部%1数据和字段。"},
    {"csvExport.gridData", u"Grid Data", u"表格数据"},
    {"csvExport.gridDataDescription", u"Only the %1 data and fields visible in the grid.", u"仅表格中可见的%1数据和字段。"},
    {"csvExport.copy", u"Copy to Clipboard", u"复制到剪贴板"},
    {"csvExport.save", u"Save to File", u"保存到文件"},
    {"csvExport.close", u"Close", u"关闭"},
    {"csvExport.copied", u"Copied to clipboard!", u"已复制到剪贴板！"},
    {"csvExport.saved", u"Saved: %1", u"已保存：%1"},
    {"csvExport.saveFailed", u"Could not save %1: %2", u"无法保存 %1：%2"},
    {"csvExport.csvFiles", u"CSV files (*.csv)", u"CSV 文件 (*.csv)"},
    {"csvExport.saveDialogUnavailable", u"Save dialog unavailable. Example file at: %1", u"无法打开保存对话框。示例文件位于：%1"},
});

}  // namespace

namespace {

// These short labels tell which mod's values win when several change the same thing. The count of
// other mods has two English rows, as 1 must read "(+1 other mod)" and 2 "(+2 other mods)"; the
// Chinese is the same in both. The note on affected files starts with a space in English so it can
// follow other text, and the Chinese relies on its full-width bracket for the gap. In the text
// about whose stats are used, %1 is directly followed by 's, so it takes a bare name, and %2 takes
// what was overridden. The Chinese for "(base)" is the word the hull mod filters use for Vanilla.
const MessageTable modSourcesMessages("modSources", {
    {"modSources.inUse", u"in use", u"正在使用"},
    {"modSources.overridden", u"overridden", u"已被覆盖"},
    {"modSources.usedForMostValues", u"used for most values", u"大部分数值来自此处"},
    {"modSources.alsoApplied", u"also applied", u"同样生效"},
    {"modSources.statsAffectedBy", u" (stats affected by %1 files)", u"（数据受 %1 个文件影响）"},
    {"modSources.mod", u"Mod", u"模组"},
    {"modSources.stats", u"Stats", u"数据"},
    {"modSources.ignored", u"(+%1 ignored)", u"（另有 %1 个被忽略）"},
    {"modSources.onlyStatsUsed", u"Only %1's stats are used.\nOverridden (no effect): %2",
     u"仅使用 %1 的数据。\n已被覆盖（无效）：%2"},
    {"modSources.otherMod", u"(+%1 other mod)", u"（另有 %1 个模组）"},
    {"modSources.otherMods", u"(+%1 other mods)", u"（另有 %1 个模组）"},
    {"modSources.whatEachModChanges", u"%1: what each mod changes", u"%1：各模组的改动"},
    {"modSources.usedForMost", u"(used for most)", u"（大部分数值来自此处）"},
    {"modSources.base", u"(base)", u"（原版）"},
});

}  // namespace
