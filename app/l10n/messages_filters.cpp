// Texts of the filters panel, its cards and the smart search bar.

#include "l10n/message_catalogue.h"

namespace {

// Supplies the wording of the filters panel and search bar as rows of key, English text and
// Chinese text. Nothing below names the variable again, so its constructor, run during static
// initialisation, is the only point where the rows can be handed on. No text here has a %1 marker;
// the one fragment is the numeric suffix, which brings its own semicolon: "Base credit value"
// becomes "Base credit value; supports numeric operators". The two logic tooltips are a pair, each
// explaining the mode in force and naming the other as the result of a click. Chinese keeps "any"
// and "all" in English, so rewording them touches several rows.
const MessageTable filtersMessages("filters", {
    // Appended to a numeric search field's description.
    {"filters.search.numericSuffix", u"; supports numeric operators", u"；支持数值比较运算符"},
    {"filters.search.hint", u"Search", u"搜索"},
    {"filters.search.clear", u"Clear search", u"清除搜索"},
    {"filters.search.reference", u"View search field reference", u"查看搜索字段说明"},
    {"filters.search.referenceTitle", u"Search Field Reference", u"搜索字段说明"},
    {"filters.search.close", u"Close", u"关闭"},
    {"filters.search.syntax", u"Syntax:", u"语法："},
    {"filters.search.field", u"field", u"字段"},
    {"filters.search.value", u"value", u"值"},
    {"filters.search.multiWord", u"multi word", u"多个 词"},
    {"filters.search.exclude", u"(exclude)", u"（排除）"},
    // Followed by a space and the pill's label in straight double quotes.
    {"filters.search.remove", u"Remove", u"移除"},
    {"filters.panel.title", u"Filters", u"筛选"},
    {"filters.panel.hide", u"Hide filters", u"隐藏筛选"},
    {"filters.panel.show", u"Show filters", u"显示筛选"},
    {"filters.panel.clearAll", u"Clear All", u"全部清除"},
    {"filters.panel.clearAllTooltip",
     u"Resets filters back to default.\nSome filters are applied by default, such as spoiler warnings.",
     u"将筛选恢复为默认。\n部分筛选默认生效，例如剧透提示。"},
    {"filters.panel.search", u"Filter filters", u"筛选条件搜索"},
    {"filters.panel.advanced", u"Advanced", u"高级"},
    {"filters.panel.advancedTooltip", u"Advanced filters: adds an \"any\" / \"all\" choice to each group.",
     u"高级筛选：为每组添加 \"any\" / \"all\" 选项。"},
    {"filters.range.any", u"Any", u"不限"},
    {"filters.range.reset", u"Reset this range", u"重置此范围"},
    {"filters.persist.on", u"Filter group is being saved", u"此筛选组正在保存"},
    {"filters.persist.off", u"Filter group is not being saved", u"此筛选组未保存"},
    {"filters.chips.includeAll", u"Include all", u"全部包含"},
    {"filters.chips.excludeAll", u"Exclude all", u"全部排除"},
    {"filters.chips.clearAll", u"Clear all filters", u"清除全部筛选"},
    {"filters.chips.searchOnly", u"Only the values the search is showing.\nHold shift to do the whole group.",
     u"仅作用于搜索显示的值。\n按住 Shift 作用于整组。"},
    {"filters.chips.includedList", u"Included:", u"已包含："},
    {"filters.chips.excludedList", u"Excluded:", u"已排除："},
    {"filters.chips.included", u"Included", u"已包含"},
    {"filters.chips.excluded", u"Excluded", u"已排除"},
    {"filters.chips.logicAll", u"All: only shows items that have every value you include.\nClick for \"any\".",
     u"全部（all）：只显示具有所有已包含值的项目。\n点击切换为 \"any\"。"},
    {"filters.chips.logicAny", u"Any: shows items with at least one of the values you include.\nClick for \"all\".",
     u"任一（any）：显示至少具有一个已包含值的项目。\n点击切换为 \"all\"。"},
});

}  // namespace
