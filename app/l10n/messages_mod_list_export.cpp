// Notices of the mod list exports.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable modListExportMessages("modListExport", {
    {"modListExport.copied", u"Copied mod list to clipboard.", u"已将模组列表复制到剪贴板。"},
    {"modListExport.copiedShared", u"Copied mod list to clipboard. Import via Mod Profiles page.",
     u"已将模组列表复制到剪贴板。可在“模组配置方案”页面导入。"},
});

}  // namespace
