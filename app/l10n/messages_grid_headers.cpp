// Texts of the data grid's header row, its layout menu and the group header rows.

#include "l10n/message_catalogue.h"

namespace {

// Words the column header's tooltip, the layout menu and the choice of group header style in both
// languages. The freeze and unfreeze rows name the action a click performs, not the column's
// present state, so the two must not be swapped. None of the texts takes a marker, so each can be
// shown exactly as written.
const MessageTable gridHeadersMessages("gridHeaders", {
    {"gridHeaders.header.tooltip", u"Click to sort. Drag the edges to resize.\nRight-click for grouping and column options.",
     u"点击排序，拖动边缘调整列宽。\n右键点击可设置分组和列选项。"},
    {"gridHeaders.menu.freeze", u"Freeze this column", u"冻结此列"},
    {"gridHeaders.menu.unfreeze", u"Unfreeze this column", u"取消冻结此列"},
    {"gridHeaders.menu.groupBy", u"Group By", u"分组依据"},
    {"gridHeaders.menu.thenBy", u"Then By", u"次级分组"},
    {"gridHeaders.menu.none", u"None", u"无"},
    {"gridHeaders.menu.resetLayout", u"Reset grid layout", u"重置表格布局"},
    {"gridHeaders.menu.hideShowColumns", u"Hide/Show Columns", u"隐藏/显示列"},
    {"gridHeaders.menu.showAll", u"Show All", u"全部显示"},
    {"gridHeaders.menu.hideAll", u"Hide All", u"全部隐藏"},
    {"gridHeaders.groupHeader.headerStyle", u"Header Style", u"分组标题样式"},
    {"gridHeaders.groupHeader.tallCard", u"Tall Card", u"高卡片"},
    {"gridHeaders.groupHeader.shortCard", u"Short Card", u"矮卡片"},
    {"gridHeaders.groupHeader.line", u"Line", u"线条"},
});

}  // namespace
