// Texts of mod management.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable modManagerMessages("modManager", {
    {"modManager.dependency.found", u"(found %1)", u"（已找到 %1）"},
    {"modManager.dependency.foundLower", u"(found: %1)", u"（已找到：%1）"},
    {"modManager.dependency.wrongVersion", u"(wrong version: %1)", u"（版本错误：%1）"},
    {"modManager.dependency.disabled", u"(disabled: %1)", u"（已禁用：%1）"},
    {"modManager.dependency.missing", u"(missing)", u"（缺失）"},
});

}  // namespace
