// Texts of the dashboard's pieces that other pages share: the version-check readout and the
// muted-updates bell.

#include "l10n/message_catalogue.h"

namespace {

// Words the update-check readout and the muted-update notices, and also the game settings for
// frame rate and Vsync. Rows with %1 leave room for one value, such as a version: with 1.2.0 the
// current-version row reads "Current version: 1.2.0". The manual-download sentence exists twice,
// alone and with a second line inviting a click, so a change of wording belongs in both. The
// failed-check explanation is split into headline, cause and advice on reporting, each usable
// separately. The 60 in the frame-rate reset is fixed text in both languages, so it doesn't follow
// a change to the value that the reset applies. "Changelog" reads the same in both languages.
const MessageTable dashboardMessages("dashboard", {
    {"dashboard.downloadInstallUpdate", u"Download & Install Update", u"下载并安装更新"},
    {"dashboard.openDownloadPage", u"Click to Open Download Page", u"点击打开下载页面"},
    {"dashboard.manualDownloadTooltip", u"This mod requires a manual download.\nClick to open the download page.",
     u"此模组需要手动下载。\n点击打开下载页面。"},
    {"dashboard.manualDownload", u"This mod requires a manual download.", u"此模组需要手动下载。"},
    {"dashboard.source", u"Source: %1", u"来源：%1"},
    {"dashboard.rightClickToExpand", u"Right-click to expand this tooltip.", u"右键单击可展开此提示。"},
    {"dashboard.providedByAuthor", u"Update information is provided by the mod author, not %1.",
     u"更新信息由模组作者提供，而非 %1。"},
    {"dashboard.upToDate", u"You are up to date.", u"已是最新版本。"},
    {"dashboard.currentVersion", u"Current version: %1", u"当前版本：%1"},
    {"dashboard.remoteVersion", u"Remote version: %1", u"远程版本：%1"},
    {"dashboard.versionCheckerUrl", u"Version Checker url:\n%1", u"版本检查器地址：\n%1"},
    {"dashboard.checkError", u"Error checking for updates.", u"检查更新时出错。"},
    {"dashboard.checkErrorCause",
     u"This is usually caused by the mod author or a network error. Please visit the mod page to manually find updates.",
     u"这通常是模组作者的问题或网络错误造成的。请访问模组页面手动查找更新。"},
    {"dashboard.checkErrorReport",
     u"If the in-game Version Checker is working for this specific mod, please report a Halyx bug.",
     u"如果游戏内的版本检查器对这个模组工作正常，请报告 Halyx 的错误。"},
    {"dashboard.message", u"Message", u"消息"},
    {"dashboard.noVersionChecker",
     u"This mod may not support Version Checker.\nPlease visit the mod page to manually find updates.",
     u"此模组可能不支持版本检查器。\n请访问模组页面手动查找更新。"},
    {"dashboard.updatesMuted", u"Updates muted", u"已屏蔽更新提醒"},
    {"dashboard.updateMuted", u"Update %1 is muted. You'll be notified for the next version.",
     u"已屏蔽更新 %1 的提醒。下一个版本发布时会再提醒你。"},
    {"dashboard.gameSettings", u"Game Settings", u"游戏设置"},
    {"dashboard.openSettingsFile", u"Open config.json in your default text editor", u"用默认文本编辑器打开 config.json"},
    {"dashboard.settingsError", u"Error: %1", u"错误：%1"},
    {"dashboard.fpsLimit", u"FPS Limit", u"帧率上限"},
    {"dashboard.fpsRecommended", u"Recommended: Set your max FPS to your monitor's refresh rate or lower.",
     u"建议：将最大帧率设为显示器的刷新率或更低。"},
    {"dashboard.fpsMissing", u"Unable to read FPS Limit from settings.json", u"无法从 settings.json 读取帧率上限"},
    {"dashboard.fpsReset", u"Reset to 60 FPS", u"重置为 60 FPS"},
    {"dashboard.vsyncMissing", u"Unable to read Vsync from settings.json", u"无法从 settings.json 读取垂直同步"},
    {"dashboard.useVsync", u"Use Vsync", u"使用垂直同步"},
    {"dashboard.vsyncTooltip", u"Vsync reduces screen tearing but introduces a tiny input delay.",
     u"垂直同步可减少画面撕裂，但会带来极小的输入延迟。"},
    {"dashboard.changelogTitle", u"Changelog", u"Changelog"},
    {"dashboard.rightClickForMore", u"Right-click for more.", u"右键单击查看更多。"},
});

}  // namespace
