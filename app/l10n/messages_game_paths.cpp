// Texts of the game paths panel of the settings page.

#include "l10n/message_catalogue.h"

namespace {

// Provides the path settings' labels, tooltips and picker titles, together with advice for a game
// or mods folder that is not chosen or does not exist. The table is called game_paths while its
// keys start with gamePaths, so the one cannot be derived from the other by adding a dot. The
// advice texts send the user to "Game Folder", which is the label in the first row; renaming that
// label means changing the three advice texts too, in both languages. Only the two advice rows
// about a missing folder take its path as %1. Names such as mods, data, graphics and sounds stay
// untranslated in Chinese because the user has to recognise them on disk.
const MessageTable gamePathsMessages("game_paths", {
    {"gamePaths.gameFolder", u"Game Folder", u"游戏目录"},
    {"gamePaths.advice.noGameFolder",
     u"No game folder is chosen. Pick the Starsector folder under Game Folder on the Settings page.",
     u"尚未选择游戏目录。请在设置页面的“游戏目录”中选择远行星号（Starsector）文件夹。"},
    {"gamePaths.advice.gameFolderMissing",
     u"The game folder %1 does not exist. Pick the Starsector folder under Game Folder on the Settings page.",
     u"游戏目录 %1 不存在。请在设置页面的“游戏目录”中选择远行星号（Starsector）文件夹。"},
    {"gamePaths.advice.modsFolderMissing",
     u"The mods folder %1 does not exist. Pick the Starsector folder (the one that holds the mods folder) under "
     u"Game Folder on the Settings page, or create the mods folder.",
     u"mods 文件夹 %1 不存在。请在设置页面的“游戏目录”中选择远行星号（Starsector）文件夹（即包含 mods 文件夹的那个），"
     u"或创建 mods 文件夹。"},
    {"gamePaths.gameNotFound", u"Starsector not found", u"未找到远行星号"},
    {"gamePaths.apply", u"Apply", u"应用"},
    {"gamePaths.discardChange", u"Discard change", u"放弃更改"},
    {"gamePaths.overrideTooltip", u"If checked, overrides the default path.", u"勾选后，将覆盖默认路径。"},
    {"gamePaths.pathMissing", u"Path does not exist", u"路径不存在"},
    {"gamePaths.launcher", u"Starsector launcher", u"远行星号启动程序"},
    {"gamePaths.launcherTooltip", u"What to launch when you click 'Launch' within Halyx.",
     u"在 Halyx 中点击“启动”时要运行的程序。"},
    {"gamePaths.launcherPicker", u"Select Starsector launcher", u"选择远行星号启动程序"},
    {"gamePaths.mods", u"Mods", u"mods 文件夹"},
    {"gamePaths.modsTooltip", u"Where your mods are located.", u"你的模组所在的位置。"},
    {"gamePaths.modsPicker", u"Select Mods folder", u"选择 mods 文件夹"},
    {"gamePaths.saves", u"Saves", u"存档"},
    {"gamePaths.savesTooltip", u"Where the game's saves are located.", u"游戏存档所在的位置。"},
    {"gamePaths.savesPicker", u"Select Saves folder", u"选择存档文件夹"},
    {"gamePaths.core", u"Core data", u"核心数据"},
    {"gamePaths.coreTooltip",
     u"Where the game's data is located.\nThis is the folder that contains data, graphics, sounds, and jar files.",
     u"游戏数据所在的位置。\n即包含 data、graphics、sounds 文件夹和 jar 文件的文件夹。"},
    {"gamePaths.corePicker", u"Select Core folder", u"选择核心数据文件夹"},
    {"gamePaths.note", u"These paths tell Halyx where to look for data. They do not affect Starsector or how it loads data.",
     u"这些路径只告诉 Halyx 去哪里查找数据，不会影响远行星号本身及其加载数据的方式。"},
});

}  // namespace
