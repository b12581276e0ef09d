// Texts of the portraits page and its import.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable portraitsMessages(
    "portraits",
    {
        {"portraits.import.companionMissing", u"Halyx Companion Mod not found. Please install it first from Settings.",
         u"未找到 Halyx 伴侣 Mod，请先在设置中安装。"},
        {"portraits.import.notSquare", u"Image must be square (%1x%2 is not square)",
         u"图片必须为正方形（%1x%2 不是正方形）"},
        {"portraits.import.outOfRange", u"Image must be between 256x256 and 128x128 (got %1x%2)",
         u"图片尺寸必须在 256x256 到 128x128 之间（当前为 %1x%2）"},
        {"portraits.import.unreadable", u"Failed to read image: %1", u"读取图片失败：%1"},
        {"portraits.import.copyFailed", u"Failed to copy: %1", u"复制失败：%1"},
        {"portraits.filter.general", u"General", u"General"},
        {"portraits.filter.mod", u"Mod", u"Mod"},
        {"portraits.filter.gender", u"Gender", u"性别"},
        {"portraits.filter.confirmed", u"Confirmed Portraits", u"已确认头像"},
        {"portraits.filter.confirmedTooltip",
         u"Only show images that are confirmed portraits.\n\nPortraits defined in .faction files have "
         u"genders.\nPortraits from settings.json files do not.",
         u"只显示已确认是头像的图片。\n\n.faction 文件中定义的头像有性别。\nsettings.json 文件中的头像则没有。"},
        {"portraits.filter.onlyReplaced", u"Only Your Changes", u"仅显示你的更改"},
        {"portraits.filter.onlyReplacedTooltip", u"Only show images that have replacements.",
         u"只显示已有替换的图片。"},
        {"portraits.filter.onlyEnabled", u"Only Enabled Mods", u"仅已启用的模组"},
        {"portraits.filter.onlyEnabledTooltip", u"Only show images from enabled mods.", u"只显示已启用 mod 中的图片。"},
        {"portraits.gender.unknown", u"Unknown", u"未知"},
        {"portraits.import.failed", u"Error importing portraits: %1", u"导入头像时出错：%1"},
    });

}  // namespace
