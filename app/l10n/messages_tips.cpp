// The tips page: its toolbar, cards and about dialog.

#include "l10n/message_catalogue.h"

namespace {

// Provides the page's wording in two languages, from toolbar filters to the message for a failed
// write. Several texts rest on one rule about freq: 0 means a tip is hidden, 1 is normal, and
// higher values make it likelier to appear. The hidden mark and the tooltips for showHidden and
// freq must keep agreeing on it. In addedBy, %1 is the mod and %2 its versions, each on its own
// line. In writeFailed the slot follows a line break, which lets a list of files start on a fresh
// line. The long about text is joined from neighbouring literals, so line breaks show only where
// \n is written.
const MessageTable tipsMessages(
    "tips",
    {
        {"tips.title", u"Tips", u"Tips"},
        {"tips.searchHint", u"Filter...", u"Filter……"},
        {"tips.about", u"About Tips Hider", u"关于提示隐藏器"},
        {"tips.aboutTitle", u"Tips Hider", u"提示隐藏器"},
        {"tips.aboutText",
         u"Shows all loading screen tips, which mod adds them, and how often they appear (freq).\nYou may hide a tip "
         u"to "
         u"stop it from showing ingame. Halyx will automatically re-apply your changes if a mod is updated.",
         u"显示所有加载画面提示、添加它们的模组以及它们出现的频率（freq）。\n你可以隐藏某条提示，使其不再在游戏中出现。"
         u"模组更新后，Halyx 会自动重新应用你的更改。"},
        {"tips.noGrouping", u"No Grouping", u"不分组"},
        {"tips.groupByMod", u"Group By Mod", u"按模组分组"},
        {"tips.selectAll", u"Select All", u"全选"},
        {"tips.hideSelected", u"Hide Selected", u"隐藏所选"},
        {"tips.unhideSelected", u"Unhide Selected", u"取消隐藏所选"},
        {"tips.enabledOnly", u"Enabled Mods Only", u"仅已启用模组"},
        {"tips.showHidden", u"Show Hidden", u"显示已隐藏"},
        {"tips.showHiddenTooltip", u"Hidden tips are tips that have a freq of 0, so they don't appear ingame.",
         u"已隐藏的提示是 freq 为 0 的提示，因此不会在游戏中出现。"},
        {"tips.error", u"Error: %1", u"错误：%1"},
        {"tips.none", u"No tips (or mods) found.", u"未找到提示（或模组）。"},
        {"tips.select", u"Select", u"选择"},
        {"tips.hide", u"Hide", u"隐藏"},
        {"tips.unhide", u"Unhide", u"取消隐藏"},
        {"tips.openFolder", u"Open Folder", u"打开文件夹"},
        {"tips.unknownMod", u"(unknown mod name)", u"（未知模组名称）"},
        {"tips.noText", u"(No tip text)", u"（无提示文本）"},
        {"tips.freq", u"Freq: %1", u"频率：%1"},
        {"tips.freqHidden", u"(hidden)", u"（已隐藏）"},
        {"tips.freqTooltip", u"How likely this tip is to be shown. 1 is normal. Higher is more likely. 0 is never.",
         u"此提示出现的可能性。1 为正常，越高越可能出现，0 为从不出现。"},
        {"tips.addedBy", u"Tip added by %1,\nversion(s): %2", u"提示由 %1 添加，\n版本：%2"},
        {"tips.writeFailed", u"Could not change these tips files; they are as they were:\n%1",
         u"无法更改以下提示文件，它们保持原样：\n%1"},
    });

}  // namespace
