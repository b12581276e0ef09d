// Texts of the category views: the management popup, the create dialog, the icon picker, the
// category cell and its menus.

#include "l10n/message_catalogue.h"

namespace {

// Holds the wording for naming, colouring, choosing, creating and deleting categories, with each
// row giving a key, the English text and the Chinese text. A numbered placeholder stands for a
// value known only at run time and has to appear in both languages, though not at the same spot:
// for a category called Audio, the icon picker's title reads "Icon for Audio" in English but
// begins with the name in Chinese. The rename and delete titles bring their own quotation marks,
// straight in English and curved in Chinese, so the name goes in without quotes. The picker's
// "Custom" also reads the same in both languages.
const MessageTable categoryViewsMessages("categoryViews", {
    {"categoryViews.none", u"None", u"无"},
    {"categoryViews.rename", u"Rename", u"重命名"},
    {"categoryViews.delete", u"Delete", u"删除"},
    // The same text in both languages, as the icon font's and the buttons' own names.
    {"categoryViews.close", u"Close", u"Close"},
    {"categoryViews.confirm", u"Confirm", u"Confirm"},
    {"categoryViews.material", u"Material", u"Material"},
    {"categoryViews.categoryName", u"Category name", u"分类名称"},
    {"categoryViews.renameTitle", u"Rename \"%1\"", u"重命名“%1”"},
    {"categoryViews.iconPicker.title", u"Icon for %1", u"%1 的图标"},
    {"categoryViews.iconPicker.searchHint", u"Search icons...", u"搜索图标……"},
    {"categoryViews.iconPicker.custom", u"Custom", u"Custom"},
    {"categoryViews.iconPicker.noIcons", u"No icons found", u"未找到图标"},
    {"categoryViews.iconPicker.noMaterialIcons", u"No material icons found", u"未找到 Material 图标"},
    {"categoryViews.iconPicker.noIcon", u"No Icon", u"无图标"},
    {"categoryViews.create.title", u"Add Category", u"添加分类"},
    {"categoryViews.create.color", u"Color:", u"颜色："},
    {"categoryViews.create.icon", u"Icon:", u"图标："},
    {"categoryViews.create.clear", u"Clear", u"清除"},
    {"categoryViews.create.create", u"Create", u"创建"},
    {"categoryViews.create.pickColor", u"Pick a color", u"选择颜色"},
    {"categoryViews.menu.setPrimary", u"Set Primary Category", u"设为主分类"},
    {"categoryViews.menu.manage", u"Manage: %1", u"管理：%1"},
    {"categoryViews.menu.selectPrimary", u"(please select a primary category)", u"（请选择主分类）"},
    {"categoryViews.menu.addCategory", u"Add Category...", u"添加分类…"},
    {"categoryViews.menu.manageCategories", u"Manage Categories...", u"管理分类…"},
    {"categoryViews.menu.chooseCategories", u"Choose Categories", u"选择分类"},
    {"categoryViews.menu.modsSelected", u"%1 mods selected", u"已选择 %1 个模组"},
    {"categoryViews.menu.categoryColor", u"Category Color", u"分类颜色"},
    {"categoryViews.menu.categoryIcon", u"Category Icon", u"分类图标"},
    {"categoryViews.menu.allIcons", u"All icons…", u"全部图标…"},
    {"categoryViews.popup.title", u"Manage Categories", u"管理分类"},
    {"categoryViews.popup.changeColor", u"Change color", u"更改颜色"},
    {"categoryViews.popup.changeIcon", u"Change icon", u"更改图标"},
    {"categoryViews.popup.addCategoryHint", u"Add category...", u"添加分类……"},
    {"categoryViews.popup.createCategory", u"Create category", u"创建分类"},
    {"categoryViews.popup.done", u"Done", u"完成"},
    {"categoryViews.popup.deleteTitle", u"Delete \"%1\"?", u"删除“%1”？"},
    {"categoryViews.popup.deleteContent", u"This category is assigned to %1 mod(s). They will become uncategorized.",
     u"此分类已分配给 %1 个模组，删除后它们将变为未分类。"},
});

}  // namespace
