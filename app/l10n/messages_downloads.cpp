// Texts of the download engine, the download list and the download toast.

#include "l10n/message_catalogue.h"

namespace {

// Collects the texts for a download's states, its failures and its toast, each in English and
// Chinese. Several failure rows take more than one value, and the numbers fix their meaning: the
// cut-off message wants the amount received as %1 and the full size as %2, so 3 MB and 10 MB read
// "after 3 MB of 10 MB", and swapping them would state the reverse. The stall message has its unit
// in the text, so its value must be a bare number of seconds. The message for several attempts
// takes the count first and the cause second. Installation failures take the name, the address and
// the details, with a blank line before the details.
const MessageTable downloadsMessages("downloads", {
    {"downloads.status.queued", u"Queued", u"排队中"},
    {"downloads.status.retrievingFileInfo", u"Retrieving File Info", u"正在获取文件信息"},
    {"downloads.status.downloading", u"Downloading", u"正在下载"},
    {"downloads.status.completed", u"Completed", u"已完成"},
    {"downloads.status.failed", u"Failed", u"失败"},
    {"downloads.status.paused", u"Paused", u"已暂停"},
    {"downloads.status.canceled", u"Canceled", u"已取消"},
    {"downloads.error.webPage",
     u"This link points to a web page or folder, not a mod file.\n\nIf it's a Google Drive or Dropbox share, link "
     u"directly to the mod's .zip or .7z file rather than to a folder.",
     u"此链接指向的是网页或文件夹，而不是模组文件。\n\n如果是 Google Drive 或 Dropbox 分享链接，请直接链接到模组的 .zip 或 .7z "
     u"文件，而不是文件夹。"},
    {"downloads.error.failedStatus", u"Failed to download file: %1 %2", u"下载文件失败：%1 %2"},
    {"downloads.error.tooManyRedirects", u"Too many redirects: %1", u"重定向次数过多：%1"},
    {"downloads.error.folderMissing", u"The download folder does not exist: %1", u"下载文件夹不存在：%1"},
    {"downloads.error.outsideFolder", u"The file name %1 does not stay inside the download folder.",
     u"文件名 %1 超出了下载文件夹。"},
    {"downloads.error.notWebAddress", u"Only http and https addresses can be downloaded: %1",
     u"只能下载 http 和 https 地址：%1"},
    {"downloads.error.noFileName", u"The address names no file: %1", u"该地址未包含文件名：%1"},
    // Why a transfer failed, for the download's card and its history entry.
    {"downloads.error.redirectLoop", u"The address redirects in a loop (stopped after %1 redirects): %2",
     u"该地址陷入重定向循环（已在 %1 次重定向后停止）：%2"},
    {"downloads.error.stalled", u"The download stalled: no data arrived for %1 s.", u"下载停滞：%1 秒内没有收到任何数据。"},
    {"downloads.error.bodyCutOff", u"The download broke off: the server closed the connection after %1 of %2.",
     u"下载中断：服务器在发送 %1（共 %2）后关闭了连接。"},
    {"downloads.error.diskFull", u"The disk is full: no space left for the download in %1.",
     u"磁盘已满：%1 中没有空间保存下载的文件。"},
    {"downloads.error.attemptsFailed", u"The download failed after %1 attempts: %2", u"下载失败（已尝试 %1 次）：%2"},
    {"downloads.error.installFailed", u"Failed to install %1.\nDownload URL: %2\n\n%3", u"安装 %1 失败。\n下载地址：%2\n\n%3"},
    {"downloads.webLinkDownload", u"Web link download", u"网页链接下载"},
    // The download toast.
    {"downloads.toast.installing", u"Installing...", u"正在安装……"},
    {"downloads.toast.installationFailed", u"Installation failed", u"安装失败"},
    {"downloads.toast.previouslyEnabled", u"Previously enabled: %1", u"之前启用的版本：%1"},
    {"downloads.toast.archiveSize", u"Downloaded archive size", u"已下载的压缩包大小"},
    {"downloads.toast.installedSize", u"Installed size on disk", u"安装后占用的磁盘空间"},
    {"downloads.toast.open", u"Open", u"打开"},
    {"downloads.toast.enable", u"Enable", u"启用"},
    {"downloads.toast.close", u"Close", u"关闭"},
});

}  // namespace
