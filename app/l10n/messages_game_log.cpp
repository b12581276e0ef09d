// Texts of the dashboard's game-log panel.

#include "l10n/message_catalogue.h"

namespace {

// Gives the log panel its labels and help in English and Chinese. The long tooltip is written as
// adjacent literals that the compiler joins into one string, so a comma between two pieces would
// turn them into separate fields of the row, and the space ending "one of " keeps two words apart.
// Markers shift between the two age rows: the time is %2 after a file name but %1 when there is
// none. Filling the latter with "unknown" gives "last updated unknown" after the bullet.
const MessageTable gameLogMessages("gameLog", {
    {"gameLog.title", u"Starsector Log", u"远行星号日志"},
    {"gameLog.titleTooltip",
     u"Errors are normal. You can ignore them unless Starsector is misbehaving.\n\n"
     u"If there is a crash, look at the bottom of the log for a bunch of lines starting with 'at'. Hopefully, one of "
     u"them will mention the problematic mod's id, name, or prefix.\n"
     u"For example, 'at data.scripts.campaign.II_IGFleetInflater.inflate(II_IGFleetInflater.java:59)' shows 'II_', "
     u"which is Interstellar Imperium.\n\n"
     u"Make sure your mods are up to date and report bugs to the mod makers!",
     u"出现错误是正常的。除非远行星号运行异常，否则可以忽略它们。\n\n"
     u"如果游戏崩溃，请查看日志底部以“at”开头的一串行。其中某一行多半会提到出问题的模组的 ID、名称或前缀。\n"
     u"例如，“at data.scripts.campaign.II_IGFleetInflater.inflate(II_IGFleetInflater.java:59)”中的“II_”"
     u"指的是 Interstellar Imperium（星际帝国）。\n\n"
     u"请确保你的模组是最新版本，并向模组作者反馈问题！"},
    {"gameLog.fileLine", u"%1 •   last updated %2", u"%1 •   最后更新于 %2"},
    // Without a file name: English keeps the page's set wording, bullet and all; Chinese drops it.
    {"gameLog.ageLine", u" •   last updated %1", u"最后更新于 %1"},
    {"gameLog.unknownAge", u"unknown", u"未知"},
    {"gameLog.open", u"Open", u"打开"},
    {"gameLog.reload", u"Reload", u"重新加载"},
    {"gameLog.noLog", u"No log loaded", u"未加载日志"},
    {"gameLog.footer", u"Errors are normal. If the game crashes, check here for fatal errors.",
     u"出现错误是正常的。如果游戏崩溃，请在这里查找致命错误。"},
    {"gameLog.copySelection", u"Copy", u"复制"},
    {"gameLog.selectAll", u"Select all", u"全选"},
});

}  // namespace
