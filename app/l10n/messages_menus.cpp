// Texts of the shared menus: the overflow button and the gallery's sample menu.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable menuMessages("menus", {
    // The hint of the three-dots button that opens a page's less frequent actions.
    {"menus.moreOptions", u"More options", u"更多选项"},
    // The widget gallery's sample menu.
    {"menus.sample.open", u"Right-click or long-press here, or press the button", u"在此处右键单击或长按，或按下按钮"},
    {"menus.sample.button", u"Open menu", u"打开菜单"},
    {"menus.sample.header", u"Mod", u"模组"},
    {"menus.sample.openFolder", u"Open folder", u"打开文件夹"},
    {"menus.sample.checkForUpdates", u"Check for updates", u"检查更新"},
    {"menus.sample.showIcons", u"Show icons", u"显示图标"},
    {"menus.sample.showVersions", u"Show versions", u"显示版本"},
    {"menus.sample.locked", u"Locked option", u"已锁定的选项"},
    {"menus.sample.colour", u"Colour", u"颜色"},
    {"menus.sample.red", u"Red", u"红色"},
    {"menus.sample.green", u"Green", u"绿色"},
    {"menus.sample.blue", u"Blue", u"蓝色"},
    {"menus.sample.remove", u"Remove", u"移除"},
    {"menus.sample.sortByName", u"Sort by name", u"按名称排序"},
    {"menus.sample.refresh", u"Refresh", u"刷新"},
    {"menus.sample.popupAnchor", u"View", u"视图"},
});

}  // namespace
