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
    // A reason said again from its parts: %1 the mod's name, then versions as each text says.
    {"modManager.audit.reason.changed", u"You changed %1 to version %2 from %3.", u"你将 %1 从版本 %3 切换到了版本 %2。"},
    {"modManager.audit.reason.enabled", u"You enabled %1 at version %2.", u"你启用了 %1 的版本 %2。"},
    {"modManager.audit.reason.changedAway", u"Changed %1 to %2, so %3 has to be disabled.",
     u"%1 已切换到版本 %2，因此须禁用版本 %3。"},
    {"modManager.audit.reason.disabled", u"You disabled %1 (%2 was enabled before).", u"你禁用了 %1（之前启用的是版本 %2）。"},
    {"modManager.audit.reason.keptHighest", u"When validating %1, found multiple enabled versions. Only keeping %2 enabled.",
     u"检查 %1 时发现启用了多个版本，只保留版本 %2。"},
    {"modManager.audit.reason.profile", u"%1 Made by activating the profile “%2”.", u"%1此变更由启用配置方案“%2”引起。"},
    // QLocale date-time patterns: full month name, day and year, then the time.
    {"modManager.audit.timeFormat", u"MMMM d, yyyy h:mm:ss AP", u"yyyy年M月d日 HH:mm:ss"},
});

}  // namespace
