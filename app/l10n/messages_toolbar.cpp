// Texts of the top bars, their buttons, the activity button and the assistant button.

#include "l10n/message_catalogue.h"

namespace {

// Holds rows under three key prefixes, "toolbar.", "activity." and "chatbot.", so a key's prefix
// need not equal the table's name. In the rulesHotReload text %1 is the present state and %2 the
// opposite action: while it is on, the Chinese reads 已启用 and then 点击以禁用. Since 已 stands in the
// sentence, a state word with its own 已 would double it, which is why detectionDisabled has a
// separate wording. The debugRow text joins label and value, as in "Period: 5 s". One and several
// installed mods have separate keys because English needs a plural, though the Chinese texts are
// equal.
const MessageTable toolbarMessages("toolbar", {
    {"toolbar.openGameFolder", u"Open Starsector folder", u"打开游戏目录"},
    {"toolbar.openLogFolder", u"Open Halyx log file folder", u"打开 Halyx 日志文件夹"},
    {"toolbar.reportBug", u"Report a bug", u"反馈问题"},
    {"toolbar.reportBugDisabled",
     u"You must enable 'Allow Crash Reporting' in Settings to report bugs.\nThis icon may be hidden on the Settings page.",
     u"需在设置中启用“允许崩溃报告”才能反馈问题。\n此图标可在设置页面中隐藏。"},
    {"toolbar.bugReportConfirmTitle", u"Are you sure?", u"确定要继续吗？"},
    {"toolbar.bugReportConfirmText",
     u"Continuing will send a bug report. You will be able to enter additional details about the issue on the next page.",
     u"继续后将发送一份问题反馈。你可以在下一页补充问题的详细信息。"},
    {"toolbar.bugReportConfirm", u"I want to report a Halyx bug", u"我要反馈 Halyx 的问题"},
    {"toolbar.cancel", u"Cancel", u"取消"},
    {"toolbar.close", u"Close", u"关闭"},
    {"toolbar.switchToSidebar", u"Switch to sidebar layout", u"切换到侧边栏布局"},
    {"toolbar.switchToTopToolbar", u"Switch to top toolbar layout", u"切换到顶部工具栏布局"},
    {"toolbar.hideLayoutToggle", u"Hide layout toggle", u"隐藏布局切换按钮"},
    {"toolbar.settings", u"Settings", u"设置"},
    {"toolbar.about", u"About", u"关于"},
    {"toolbar.changelog", u"Halyx Changelog", u"Halyx 更新日志"},
    {"toolbar.donate", u"Show donation popup", u"显示捐赠窗口"},
    {"toolbar.hideDonateButton", u"Hide donation button", u"隐藏捐赠按钮"},
    {"toolbar.donations", u"Donations", u"捐赠"},
    {"toolbar.donateText",
     u"Halyx, like Zuli before it, is a hobby that I do because I enjoy it, and because I enjoy giving to Starsector."
     u"\nThey're the result of many hundreds of hours of coding, and I hope they have been useful (and even enjoyable) for you."
     u"\n\nIf you feel like donating, thank you. If you can't donate but wish you were rich enough to just give money away, thank you anyway :)"
     u"\nTake care of yourself,\n- Oxle",
     u"Halyx 和之前的 Zuli 一样，是我出于爱好而做的，因为我乐在其中，也乐于为远行星号贡献一份力量。"
     u"\n它们凝聚了我数百个小时的编程心血，希望它们对你有用（甚至让你感到愉快）。"
     u"\n\n如果你愿意捐赠，谢谢你。如果你无法捐赠，但希望自己富有到可以随手送钱，也同样谢谢你 :)"
     u"\n保重！\n- Oxle"},
    {"toolbar.rulesHotReload",
     u"When enabled, modifying a mod's rules.csv will\nreload in-game rules as long as dev mode is enabled.\n\n"
     u"\n\nrules.csv hot reload is %1.\n\nClick to %2.",
     u"启用后，只要开启了开发者模式，修改模组的 rules.csv\n就会重新加载游戏内的规则。\n\n"
     u"\n\nrules.csv 热重载已%1。\n\n点击以%2。"},
    // Only for the hot-reload state above: the Chinese completes "热重载已%1", so it has no 已 of its own.
    {"toolbar.rulesHotReload.name", u"rules.csv hot reload", u"rules.csv 热重载"},
    {"toolbar.rulesHotReload.stateEnabled", u"Enabled", u"启用"},
    {"toolbar.rulesHotReload.stateDisabled", u"Disabled", u"禁用"},
    {"toolbar.enable", u"Enable", u"启用"},
    {"toolbar.disable", u"Disable", u"禁用"},
    {"toolbar.debugInfo", u"Debug Info", u"调试信息"},
    // One line of the debug readout: a label and its value.
    {"toolbar.debugRow", u"%1: %2", u"%1：%2"},
    {"toolbar.gameDetection", u"Game Detection", u"游戏检测"},
    {"toolbar.detectionDisabled", u"Disabled", u"已禁用"},
    {"toolbar.notYetDetecting", u"Not yet detecting", u"尚未开始检测"},
    {"toolbar.starsector", u"Starsector", u"远行星号"},
    {"toolbar.running", u"Running", u"运行中"},
    {"toolbar.notRunning", u"Not running", u"未运行"},
    {"toolbar.matchedBy", u"Matched by", u"匹配方式"},
    {"toolbar.none", u"None", u"无"},
    {"toolbar.detectors", u"Detectors", u"检测器"},
    {"toolbar.checkDuration", u"Check Duration", u"检测耗时"},
    {"toolbar.period", u"Period", u"检测间隔"},
    {"toolbar.errors", u"Errors", u"错误"},
    {"toolbar.runningAsAdmin",
     u"Running as Administrator.\nDrag'n'drop will not work due to Windows security limits.",
     u"正在以管理员身份运行。\n由于 Windows 的安全限制，拖放将无法使用。"},
    {"toolbar.shieldWarning", u"Warning", u"警告"},
    {"toolbar.shieldElevatedHeading", u"Unable to find or modify file(s).", u"无法找到或修改文件。"},
    {"toolbar.shieldElevatedText", u"\nEnsure that they exist and are not read-only.\n",
     u"\n请确认文件存在且不是只读的。\n"},
    {"toolbar.shieldCheckPermissions", u"Check Permissions", u"检查权限"},
    {"toolbar.shieldPermissionsHeading", u"Halyx cannot write to these file(s).", u"Halyx 无法写入这些文件。"},
    {"toolbar.shieldPermissionsText",
     u"\nGive your user write permission on the file(s) and the folder that holds them.\n",
     u"\n请为当前用户授予这些文件及其所在文件夹的写入权限。\n"},
    {"toolbar.shieldFileLine", u"✘ Unable to edit %1.\n    (%2).", u"✘ 无法编辑 %1。\n    （%2）"},
    {"toolbar.vmparamsFile", u"vmparams file", u"vmparams 文件"},
    {"toolbar.rearrangeIcons", u"Rearrange icons", u"调整图标顺序"},
    {"toolbar.exitRearrangeMode", u"Exit rearrange mode", u"退出排序模式"},
    {"toolbar.resetNavOrder", u"Reset to default order", u"恢复默认顺序"},
    {"toolbar.resetNavOrderTitle", u"Reset nav order?", u"重置导航顺序？"},
    {"toolbar.resetNavOrderText", u"This restores the default order of the navigation icons.",
     u"这将恢复导航图标的默认顺序。"},
    {"toolbar.reset", u"Reset", u"重置"},
    {"toolbar.tabRearrangeModeOn", u"Tab rearrange mode is on", u"标签排序模式已开启"},
    {"activity.title", u"Installation Activity", u"安装任务"},
    {"activity.dismiss", u"Dismiss notification", u"关闭通知"},
    {"activity.downloading", u"Downloading...", u"正在下载……"},
    {"activity.installing", u"Installing...", u"正在安装……"},
    {"activity.modInstalled", u"Mod installed", u"模组已安装"},
    {"activity.modsInstalled", u"Mods installed", u"模组已安装"},
    {"activity.enableAll", u"Enable All", u"全部启用"},
    {"activity.enableAllTooltip", u"Enable all newly installed mods", u"启用所有新安装的模组"},
    {"activity.hidePopup", u"Hide this popup", u"隐藏此弹窗"},
    {"activity.cancel", u"Cancel", u"取消"},
    {"activity.moreEntries", u"and %1 more", u"还有 %1 项"},
    {"chatbot.tooltip", u"Chat with Dezuz Aded", u"与 Dezuz Aded 聊天"},
    {"chatbot.placeholder", u"Dezuz Aded is not available yet.", u"Dezuz Aded 尚不可用。"},
});

}  // namespace
