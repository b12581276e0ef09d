// Texts of dropping files, folders and links onto the window.

#include "l10n/message_catalogue.h"

namespace {

// Supplies what the window says while something is dropped on it, in English and Chinese. The
// error row is only a prefix without a placeholder, so the details have to be appended, and its
// English form ends in the space that separates them.
const MessageTable dropMessages("drop", {
    {"drop.gameRunning", u"Game is running. Close to install mods.", u"游戏正在运行。请先关闭游戏再安装模组。"},
    {"drop.addToStarsector", u"Add to Starsector", u"添加到远行星号"},
    {"drop.dropToDownload", u"Drop to download", u"松开以下载"},
    {"drop.calculating", u"Calculating...", u"计算中……"},
    {"drop.error", u"Error: ", u"错误："},
    {"drop.readOnly.title", u"Cannot modify mods folder", u"无法修改 mods 文件夹"},
    {"drop.readOnly.text", u"Give your user write permission on the mods folder, then try again.",
     u"请为当前用户授予 mods 文件夹的写入权限，然后重试。"},
});

}  // namespace
