// Texts of the activity panel, its tiles and the toasts of the activity area.

#include "l10n/message_catalogue.h"

namespace {

// The dots in an id are plain characters to the lookup, which compares whole strings:
// "activityPanel.aprilFools" alone finds no row, and text() would return it unchanged. Equal texts
// under different ids, such as the two "Enable" rows, are independent and can be reworded
// separately. A second row with an id already used here would not replace the first; it would only
// be listed in duplicates(). activityPanel.updateNotStarted sets "%1" in brackets in mid-sentence,
// so what goes there reads best without a closing full stop. activityPanel.downloadedFrom has
// neither a placeholder nor a trailing space, so whatever follows it needs its own separator.
const MessageTable activityMessages("activityPanel", {
    {"activityPanel.today", u"Today", u"今天"},
    {"activityPanel.yesterday", u"Yesterday", u"昨天"},
    {"activityPanel.updateTitle", u"New Halyx version", u"Halyx 新版本"},
    {"activityPanel.updateAvailable", u"%1 is now available!", u"%1 现已发布！"},
    {"activityPanel.viewChangelog", u"View Changelog", u"查看更新日志"},
    {"activityPanel.update", u"Update", u"更新"},
    {"activityPanel.updated", u"Halyx was updated to %1!", u"Halyx 已更新至 %1！"},
    {"activityPanel.updateNotStarted", u"The new version could not be started (%1), so Halyx was put back as it was.",
     u"无法启动新版本（%1），Halyx 已恢复原样。"},
    {"activityPanel.close", u"Close", u"关闭"},
    {"activityPanel.empty", u"No activity yet", u"暂无任务"},
    {"activityPanel.inProgress", u"In Progress", u"进行中"},
    {"activityPanel.pin", u"Pin (side panel)", u"固定（侧边面板）"},
    {"activityPanel.unpin", u"Unpin (overlay)", u"取消固定（浮动面板）"},
    {"activityPanel.clearAll", u"Clear All", u"全部清除"},
    {"activityPanel.clearAllTooltip", u"Permanently clears history", u"永久清除历史记录"},
    {"activityPanel.clearAllTitle", u"Clear All Activity?", u"清除全部任务记录？"},
    {"activityPanel.clearAllText",
     u"This permanently clears the installation activity history. This action cannot be undone.",
     u"这将永久清除安装任务的历史记录。此操作无法撤销。"},
    {"activityPanel.openFolder", u"Open mod folder", u"打开模组文件夹"},
    {"activityPanel.clear", u"Clear", u"清除"},
    {"activityPanel.enable", u"Enable", u"启用"},
    {"activityPanel.enableTooltip", u"Enable this mod", u"启用此模组"},
    {"activityPanel.downloadedFrom", u"Downloaded from", u"下载自"},
    {"activityPanel.installedFromArchive", u"Installed from archive", u"从压缩包安装"},
    {"activityPanel.scanning", u"Scanning...", u"正在扫描……"},
    {"activityPanel.companionTitle", u"Update Halyx Companion Mod", u"更新 Halyx 伴随模组"},
    {"activityPanel.aprilFools.offer", u"New! Dezuz Aded is now available in Halyx.", u"新功能！Halyx 现已加入 Dezuz Aded。"},
    {"activityPanel.aprilFools.enable", u"Enable", u"启用"},
    {"activityPanel.aprilFools.noThanks", u"No thanks", u"不用了"},
    {"activityPanel.aprilFools.admission",
     u"Ok, it's actually an April Fool's joke. It's completely offline and harmless, promise.",
     u"好吧，这其实是个愚人节玩笑。它完全离线、无害，我保证。"},
    {"activityPanel.aprilFools.stillNo", u"Still no", u"还是不要"},
    {"activityPanel.aprilFools.okFine", u"Ok fine", u"好吧"},
});

}  // namespace
