// Texts of install links: refusals, look-up errors and the confirmation dialog.

#include "l10n/message_catalogue.h"

namespace {

// Words each stage of installing from a link: why it is refused, why a mod's version file cannot
// be used, and what the user is asked to confirm. The refusal for too many mods takes the link's
// count as %1 and the limit as %2, and states that nothing was installed, so it fits only when the
// whole link is turned down. A download link that is absent and one that is not http or https have
// separate texts, as do a failed HTTP request, which shows its status such as 404, and a file that
// cannot be read. The requirement text supplies the ≥ sign itself, so %1 is the version alone.
const MessageTable linksMessages("links", {
    {"links.blocked.gameRunning", u"Cannot install mods while Starsector is running.", u"远行星号正在运行，无法安装模组。"},
    {"links.blocked.noModsFolder", u"Please configure your Starsector game directory before installing mods via links.",
     u"请先设置远行星号的游戏目录，再通过链接安装模组。"},
    {"links.blocked.tooManyMods", u"This link names %1 mods. One link can install at most %2 mods, so nothing was installed.",
     u"此链接包含 %1 个模组。一个链接最多只能安装 %2 个模组，因此未安装任何模组。"},
    {"links.error.invalidDownloadLink", u"The mod's download link isn't a valid http/https URL.",
     u"该模组的下载链接不是有效的 http/https 地址。"},
    {"links.error.noDownloadLink", u"The mod's version file has no download link and cannot be automatically installed.",
     u"该模组的版本文件没有下载链接，无法自动安装。"},
    {"links.error.fetchStatus", u"Couldn't fetch the mod's version file (HTTP %1).", u"无法获取该模组的版本文件（HTTP %1）。"},
    {"links.error.unreadable", u"Couldn't read the mod's version file.", u"无法读取该模组的版本文件。"},
    {"links.confirm.titleOne", u"Install Mod from Link", u"从链接安装模组"},
    {"links.confirm.titleMany", u"Install Mods from Link", u"从链接安装多个模组"},
    {"links.confirm.dependencies", u"Dependencies (%1)", u"前置（%1）"},
    {"links.confirm.alwaysInstall", u"Always install new mods without confirming", u"以后安装新模组时不再确认"},
    {"links.confirm.install", u"Download & Install (%1)", u"下载并安装（%1）"},
    {"links.confirm.noneSelected", u"No mods selected", u"未选择模组"},
    {"links.confirm.alreadyInstalled", u"Already installed", u"已安装"},
    {"links.confirm.idTooltip", u"Id: %1", u"ID：%1"},
    {"links.confirm.versionTooltip", u"Version %1", u"版本 %1"},
    {"links.confirm.requires", u"Requires ≥ %1", u"需要 ≥ %1"},
    {"links.confirm.versionFile", u"Version file", u"版本文件"},
    {"links.confirm.downloadLink", u"Download link", u"下载链接"},
});

}  // namespace
