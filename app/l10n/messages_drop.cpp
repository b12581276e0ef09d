// Texts of dropping files, folders and links onto the window.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable dropMessages("drop", {
    {"drop.gameRunning", u"Game is running. Close to install mods.", u"游戏正在运行。请先关闭游戏再安装模组。"},
    {"drop.addToStarsector", u"Add to Starsector", u"添加到远行星号"},
    {"drop.dropToDownload", u"Drop to download", u"松开以下载"},
    {"drop.calculating", u"Calculating...", u"计算中……"},
    {"drop.error", u"Error: ", u"错误："},
});

}  // namespace
