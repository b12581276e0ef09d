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
        {"portraits.import.failed", u"Error importing portraits: %1", u"导入头像时出错：%1"},
    });

}  // namespace
