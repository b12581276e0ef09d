// Texts of installing mods: the scan's failures, progress, and the installation dialogs.

#include "l10n/message_catalogue.h"

namespace {

// Covers an installation from the scan of the source through progress and mod selection to the
// error dialog, in both languages. Counts go into markers: 3 and 5 turn the selection title into
// "Install 3 of 5 mods", and Chinese puts the total in brackets. The progress text " files"
// instead begins with a space, so that 12 joined to it reads "12 files". The installed-version
// note already contains the letter v, so its marker takes the bare number: 1.2 gives "v1.2". Line
// breaks at the ends of the error texts are part of the layout: the log hint ends with a blank
// line, and the intro for several errors ends with a break that the one for a single error lacks.
const MessageTable installMessages("install", {
    {"install.scan.sourceMissing", u"Source does not exist", u"源文件不存在"},
    {"install.scan.notArchive", u"Not a supported archive format", u"不支持的压缩包格式"},
    {"install.scan.noModInfo", u"No mod_info.json found in source", u"源文件中未找到 mod_info.json"},
    {"install.scan.unparsable", u"Could not parse any mod_info.json in source", u"源文件中的 mod_info.json 均无法解析"},
    {"install.scan.notExtracted",
     u"Could not extract \"%1\" from the archive: its name holds characters that cannot be passed on (a line break, "
     u"or letters in an old encoding). Extract the archive by hand and install the extracted folder instead.",
     u"无法从压缩包中解压“%1”：其名称包含无法传递的字符（换行符或旧编码的文字）。请手动解压该压缩包，然后安装解压出的文件夹。"},
    {"install.modsFolderReadOnly",
     u"The mods folder %1 is read-only: nothing can be installed into it. Give your user write permission on the "
     u"mods folder, then try again.",
     u"mods 文件夹 %1 为只读，无法向其中安装任何内容。请为当前用户授予 mods 文件夹的写入权限，然后重试。"},
    {"install.switch.failed",
     u"Installed, but could not switch to the new version %1; the version enabled before is still the enabled one: %2",
     u"已安装，但无法切换到新版本 %1，之前启用的版本仍处于启用状态：%2"},
    {"install.refuse.insideModsFolder",
     u"%1 lies inside the mods folder. Install from a copy outside the mods folder.",
     u"%1 位于 mods 文件夹内。请先将其复制到 mods 文件夹以外，再从副本安装。"},
    {"install.progress.files", u" files", u" 个文件"},
    {"install.progress.finalizing", u"Finalizing...", u"即将完成……"},
    {"install.progress.extracting", u"Extracting...", u"正在解压……"},
    {"install.progress.movingIntoPlace", u"Moving into place...", u"正在移入 mods 文件夹……"},
    {"install.select.title", u"Install %1 of %2 mods", u"安装 %1 个模组（共 %2 个）"},
    {"install.select.titleOneFailed", u"Couldn't install this file", u"无法安装此文件"},
    {"install.select.titleManyFailed", u"Couldn't install these files", u"无法安装这些文件"},
    {"install.select.sameIdAndVersion", u"These mods all have the same id and version, so only one may be selected.",
     u"这些模组的 ID 和版本都相同，因此只能选择其中一个。"},
    {"install.select.willReplace", u"(existing mod will be replaced)", u"（将替换现有模组）"},
    {"install.select.alreadyInstalled", u"(already installed)", u"（已安装）"},
    {"install.select.alreadyInstalledVersion", u"(already installed: v%1)", u"（已安装：v%1）"},
    {"install.select.failedHeadingOne", u"Couldn't be installed:", u"无法安装："},
    {"install.select.failedHeadingMany", u"Couldn't be installed (%1):", u"无法安装（%1）："},
    {"install.select.replaceAll", u"Replace all already-present mods", u"全部替换已安装的模组"},
    {"install.select.replaceAllTooltip",
     u"Toggle whether already-installed mods are replaced by the versions being installed.",
     u"勾选后，将用正在安装的版本替换已安装的模组。"},
    {"install.select.cancel", u"Cancel", u"取消"},
    {"install.select.installButton", u"Install %1 mods", u"安装 %1 个模组"},
    {"install.select.noneSelected", u"No mods selected", u"未选择模组"},
    {"install.error.title", u"Error", u"错误"},
    {"install.error.introOne", u"There was an error while installing.\nPlease install the mod manually.",
     u"安装时出错。\n请手动安装该模组。"},
    {"install.error.introMany", u"There were errors while installing.\nPlease install the mods manually.\n",
     u"安装时出现多个错误。\n请手动安装这些模组。\n"},
    {"install.error.checkLogs", u"Check the Halyx logs for more information.\n\n", u"请查看 Halyx 日志以了解更多信息。\n\n"},
    {"install.error.showModFile", u"Show mod file", u"打开文件所在位置"},
    {"install.error.openModsFolder", u"Open Starsector mods folder", u"打开 mods 文件夹"},
    {"install.error.close", u"Close", u"关闭"},
    {"install.error.diskFull", u"The disk is full: no space is left on the disk that holds %1.",
     u"磁盘已满：%1 所在的磁盘已没有剩余空间。"},
});

}  // namespace
