// Texts of the shared dialogs: alerts, the About dialog and deleting mod folders.

#include "l10n/message_catalogue.h"

namespace {

// Contains the wording of the shared dialogs, mostly for deleting mod folders. Title, warning and
// button each have a "One" and a "Many" row, because English changes with the number; the two
// Chinese titles are equal, yet both keys are needed. The button for one mod has its 1 written
// into the text and takes no value, while the other takes the count: 3 gives "Delete 3 Mods". The
// enabled marker begins with a space in English so that it can follow a name directly, whereas the
// Chinese marker relies on its full-width brackets. The failure row takes two values, first what
// could not be deleted, then the reason.
const MessageTable dialogsMessages("dialogs", {
    {"dialogs.close", u"Close", u"关闭"},
    {"dialogs.cancel", u"Cancel", u"取消"},
    {"dialogs.aboutSubtitle", u"A mod manager, launcher and toolkit for Starsector.",
     u"远行星号的模组管理器、启动器与工具箱。"},
    {"dialogs.deleteMod.titleOne", u"Delete Mod", u"删除模组"},
    {"dialogs.deleteMod.titleMany", u"Delete Mods", u"删除模组"},
    {"dialogs.deleteMod.prompt", u"Select the mod folders to delete:", u"选择要删除的模组文件夹："},
    {"dialogs.deleteMod.enabled", u" (enabled)", u"（已启用）"},
    {"dialogs.deleteMod.companionWarning",
     u"Deleting the Companion Mod will also delete any custom images you've imported with the Portrait Replacer!\n\n"
     u"If you've used Halyx to import custom portraits, you'll need to re-import them if you want to use them again.",
     u"删除伴侣模组也会删除你通过肖像替换器导入的所有自定义图片！\n\n"
     u"如果你曾用 Halyx 导入自定义肖像，想继续使用它们就需要重新导入。"},
    {"dialogs.deleteMod.selectAll", u"Select all", u"全选"},
    {"dialogs.deleteMod.deselectAll", u"Deselect all", u"取消全选"},
    {"dialogs.deleteMod.warningOne", u"This will delete the mod folder on disk. This action cannot be undone.",
     u"这将删除磁盘上的模组文件夹。此操作无法撤销。"},
    {"dialogs.deleteMod.warningMany", u"This will delete the mod folders on disk. This action cannot be undone.",
     u"这将删除磁盘上的这些模组文件夹。此操作无法撤销。"},
    {"dialogs.deleteMod.buttonOne", u"Delete 1 Mod", u"删除 1 个模组"},
    {"dialogs.deleteMod.buttonMany", u"Delete %1 Mods", u"删除 %1 个模组"},
    {"dialogs.deleteMod.modsFolderRefused", u"Did you just try to delete your mods folder? No! Bad!",
     u"你是想删除整个 mods 文件夹吗？不行！"},
    {"dialogs.deleteMod.failed", u"Failed to delete %1: %2", u"无法删除 %1：%2"},
    {"dialogs.deleteMod.error", u"An error occurred while deleting the mod folder(s).", u"删除模组文件夹时出错。"},
});

}  // namespace
