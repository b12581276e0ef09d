// Texts of the catalog's data-sources dialog.

#include "l10n/message_catalogue.h"

namespace {

// The wording of the data-sources dialog is registered here when the static object is constructed:
// the source choices, load states, per-source titles, cache details and button hints. Some rows
// are complete texts, others are patterns that take a number, a unit or a time. Ids are matched
// whole, so catalogSources.notCached, which takes a TTL, and catalogSources.status.notCached, a
// bare state, are separate messages. If another table defined one of these ids, the row registered
// first would win, and C++ does not fix that order between source files.
const MessageTable catalogSourcesMessages(
    "catalogSources",
    {
        {"catalogSources.title", u"Catalog Data Sources", u"模组库数据来源"},
        {"catalogSources.sourceCaption", u"Catalog data source", u"模组库数据源"},
        {"catalogSources.choice.auto", u"Automatic (follow language)", u"自动（跟随语言）"},
        {"catalogSources.choice.oxle", u"Starsector forum (English)", u"远行星号论坛（英文）"},
        {"catalogSources.choice.fossic", u"Fossic forum (Chinese)", u"Fossic 论坛（中文）"},
        {"catalogSources.status.notCached", u"Not cached", u"未缓存"},
        {"catalogSources.status.loading", u"Loading…", u"加载中……"},
        {"catalogSources.status.loaded", u"Loaded", u"已加载"},
        {"catalogSources.status.error", u"Error", u"错误"},
        {"catalogSources.modRepo.title", u"Oxle's Mod Repo", u"Oxle 的模组库"},
        {"catalogSources.modRepo.subtitle", u"forum index, subforums, and discord", u"论坛索引、子版块和 Discord"},
        {"catalogSources.fossic.title", u"Fossic Mod Index", u"Fossic 模组索引"},
        {"catalogSources.fossic.subtitle",
         u"%1 mod index — original, translated, and reposted mods, with forum attachment downloads",
         u"%1 模组索引——原创、汉化和转载的模组，附论坛附件下载"},
        {"catalogSources.forum.title", u"Drelm's Forum Bundle", u"Drelm 的论坛数据包"},
        {"catalogSources.forum.subtitle", u"forum index, subforums, individual posts and stats",
         u"论坛索引、子版块、各帖子及统计"},
        {"catalogSources.unitMods", u"mods", u"个模组"},
        {"catalogSources.unitThreads", u"threads", u"个帖子"},
        {"catalogSources.count", u"%1 %2", u"%1 %2"},
        {"catalogSources.noCount", u"— %1", u"— %1"},
        {"catalogSources.notCached", u"Not cached (TTL %1)", u"未缓存（TTL %1）"},
        {"catalogSources.cached", u"Cached %1 ago (TTL %2)", u"%1前缓存（TTL %2）"},
        {"catalogSources.sourceRow", u"Source", u"来源"},
        {"catalogSources.pathRow", u"Path", u"路径"},
        {"catalogSources.copyUrl", u"Copy URL", u"复制地址"},
        {"catalogSources.openFile", u"Open File", u"打开文件"},
        {"catalogSources.website", u"Website", u"网站"},
        {"catalogSources.refresh", u"Refresh now", u"立即刷新"},
        {"catalogSources.refreshTip", u"Fetch fresh data, bypassing the cache", u"跳过缓存，获取最新数据"},
        {"catalogSources.refreshBusyTip", u"Refresh disabled while loading", u"加载中，暂不能刷新"},
        {"catalogSources.clear", u"Clear cache", u"清除缓存"},
        {"catalogSources.clearTip", u"Delete the cached files from disk", u"从磁盘删除缓存文件"},
        {"catalogSources.clearNothingTip", u"Nothing cached to clear", u"没有可清除的缓存"},
        {"catalogSources.openCacheFolder", u"Open cache folder", u"打开缓存文件夹"},
        {"catalogSources.openCacheFolderTip", u"Open the cache folder in your file explorer",
         u"在文件管理器中打开缓存文件夹"},
        {"catalogSources.close", u"Close", u"关闭"},
    });

}  // namespace
