// Texts of the mods page's search.

#include "l10n/message_catalogue.h"

namespace {

const MessageTable modsSearchMessages("modsSearch", {
    // The help texts of the search fields, shown beside "key:" in the search bar.
    {"modsSearch.field.name", u"Mod name", u"模组名称"},
    {"modsSearch.field.id", u"Mod ID", u"模组 ID"},
    {"modsSearch.field.author", u"Author name (includes aliases)", u"作者名（含别名）"},
    {"modsSearch.field.version", u"Mod version", u"模组版本"},
    {"modsSearch.field.gameVersion", u"Game version compatibility", u"兼容的游戏版本"},
    {"modsSearch.field.dependency", u"Name or ID of a mod it requires", u"所需前置模组的名称或 ID"},
    {"modsSearch.field.enabled", u"Whether the mod is enabled (true/false)", u"模组是否已启用（true/false）"},
    // The chip group of the mods' authors in the filters panel.
    {"modsSearch.filter.author", u"Author", u"作者"},
});

}  // namespace
