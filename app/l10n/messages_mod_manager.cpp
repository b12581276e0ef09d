// Texts of mod management.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable modManagerMessages("modManager", {
    {"modManager.dependency.found", u"(found %1)", u"（已找到 %1）"},
    {"modManager.dependency.foundLower", u"(found: %1)", u"（版本偏低：%1）"},
    {"modManager.dependency.wrongVersion", u"(wrong version: %1)", u"（版本不符：%1）"},
    {"modManager.dependency.disabled", u"(disabled: %1)", u"（已禁用：%1）"},
    {"modManager.dependency.missing", u"(missing)", u"（未安装）"},
    // The game's enabled_mods.json cannot be read: the change is refused, the file left alone.
    {"modManager.enabledModsUnreadable.enable", u"Cannot enable %1: %2 cannot be read. The file was left as it is.",
     u"无法启用 %1：无法读取 %2，该文件未作改动。"},
    {"modManager.enabledModsUnreadable.disable", u"Cannot disable %1: %2 cannot be read. The file was left as it is.",
     u"无法禁用 %1：无法读取 %2，该文件未作改动。"},
    {"modManager.audit.title", u"Mod Audit Log", u"模组变更记录"},
    {"modManager.audit.enabled", u"Enabled", u"已启用"},
    {"modManager.audit.disabled", u"Disabled", u"已禁用"},
    {"modManager.audit.deleted", u"Deleted", u"已删除"},
    {"modManager.audit.reason", u"Reason: %1", u"原因：%1"},
    // QLocale date-time patterns: full month name, day and year, then the time.
    {"modManager.audit.timeFormat", u"MMMM d, yyyy h:mm:ss AP", u"yyyy年M月d日 HH:mm:ss"},
});

}  // namespace
