// Texts of the shared small controls' showcase in the widget gallery and of the snack bar's
// examples there.

#include "l10n/message_catalogue.h"

namespace {

// Gives the widget gallery's sample controls their labels in English and Chinese. No row has a
// placeholder, so each text can be shown as it stands. The "show" texts and the "notice" texts
// come in matching pairs for info, warning, error, plain and with action: one names the trigger,
// the other is the message, so a new kind of notice needs a row of both sorts. The data label ends
// in a space in English because a value is meant to follow it, while the Chinese text ends in a
// full-width colon, which brings its own spacing. Trimming the English text would run label and
// value together.
const MessageTable controlsMessages("controls", {
    {"controls.checkboxChecked", u"Checked", u"已勾选"},
    {"controls.checkboxUnchecked", u"Unchecked", u"未勾选"},
    {"controls.checkboxMixed", u"Partly checked (click to cycle)", u"部分勾选（点击切换）"},
    {"controls.disabledButton", u"Disabled button", u"已禁用的按钮"},
    {"controls.dashedShapes", u"Dashed outlines: circle, rounded, rectangle, oval", u"虚线轮廓：圆形、圆角矩形、矩形、椭圆"},
    {"controls.gradientBorder", u"A card framed by the turning rainbow", u"带旋转彩虹边框的卡片"},
    {"controls.highlightedRow", u"Highlighted row", u"高亮显示的行"},
    {"controls.highlightAgain", u"Highlight again", u"再次高亮"},
    {"controls.linkButton", u"Open the forum thread", u"打开论坛帖子"},
    {"controls.radioDark", u"Dark", u"深色"},
    {"controls.radioLight", u"Light", u"浅色"},
    {"controls.codeSample", u"VRAM = width × height × 4 bytes", u"显存 = 宽 × 高 × 4 字节"},
    {"controls.groupTitle", u"Settings group", u"设置分组"},
    {"controls.dataLabel", u"Mods folder: ", u"mods 文件夹："},
    {"controls.chipLabel", u"Utility mod", u"工具模组"},
    {"controls.modeList", u"List", u"列表"},
    {"controls.modeGrid", u"Grid", u"网格"},
    {"controls.dropdownNewest", u"Newest first", u"最新优先"},
    {"controls.dropdownOldest", u"Oldest first", u"最旧优先"},
    {"controls.expansionTitle", u"More options", u"更多选项"},
    {"controls.expansionSubtitle", u"Click to open", u"点击展开"},
    {"controls.showInfo", u"Show info notice", u"显示提示消息"},
    {"controls.showWarn", u"Show warning notice", u"显示警告消息"},
    {"controls.showError", u"Show error notice", u"显示错误消息"},
    {"controls.showPlain", u"Show plain notice", u"显示普通消息"},
    {"controls.showWithAction", u"Show notice with action", u"显示带操作的消息"},
    {"controls.noticeInfo", u"Copied sprite to clipboard.", u"已将贴图复制到剪贴板。"},
    {"controls.noticeWarn", u"Some mods could not be checked for updates.", u"部分模组无法检查更新。"},
    {"controls.noticeError", u"The update script failed.", u"更新脚本运行失败。"},
    {"controls.noticePlain", u"Forum data cache cleared.", u"论坛数据缓存已清除。"},
    {"controls.noticeWithAction", u"Mod disabled.", u"模组已禁用。"},
    {"controls.undo", u"Undo", u"撤销"},
});

}  // namespace
