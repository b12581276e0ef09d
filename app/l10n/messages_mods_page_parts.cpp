// Texts of the mods page's composed parts: the toolbar row, the row cells and the summary
// tooltip of a mod's name.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable modsPagePartsMessages("modsPageParts", {
    {"modsPageParts.addMods", u"Add Mod(s)", u"添加模组"},
    {"modsPageParts.openSidePanel", u"Open side panel", u"打开侧边栏"},
    {"modsPageParts.moreOptions", u"More options", u"更多选项"},
    {"modsPageParts.searchHint", u"Search mods", u"搜索模组"},
    {"modsPageParts.recheck", u"Recheck", u"重新检查"},
    {"modsPageParts.estimateVram", u"Estimate VRAM usage", u"估算显存占用"},
    {"modsPageParts.vramSize", u"%1 MB", u"%1 MB"},
    {"modsPageParts.changelogClick", u"Click horn to see full changelog", u"点击喇叭查看完整更新日志"},
});

}  // namespace
