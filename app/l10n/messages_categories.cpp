// Texts of the mod categories: the built-in categories' names.

#include "l10n/message_catalogue.h"

namespace {

// Supplies the names of the built-in mod categories, one row per category with its key, the
// English text and the Chinese text. The object has internal linkage and nothing below names it,
// so the texts reach the rest of the program only through what its constructor does with them.
// Every key starts with the table's own name, then "builtin", and the rows hold plain names
// without placeholders.
const MessageTable categoriesMessages("categories", {
    {"categories.builtin.library", u"Library", u"前置库"},
    {"categories.builtin.utility", u"Utility", u"工具"},
    {"categories.builtin.qol", u"Quality of Life", u"体验优化"},
    {"categories.builtin.megamod", u"Megamod", u"大型模组"},
    {"categories.builtin.faction", u"Faction", u"势力"},
    {"categories.builtin.shipPack", u"Ship Pack", u"舰船包"},
    {"categories.builtin.weaponFighterPack", u"Weapon/Fighter Pack", u"武器/战机包"},
    {"categories.builtin.graphics", u"Graphics", u"画面"},
    {"categories.builtin.colonies", u"Colonies", u"殖民地"},
    {"categories.builtin.questsBars", u"Quests & Bars", u"任务与酒吧"},
    {"categories.builtin.exploration", u"Exploration", u"探索"},
    {"categories.builtin.officers", u"Officers", u"军官"},
    {"categories.builtin.skillsAbilities", u"Skills & Abilities", u"技能与能力"},
    {"categories.builtin.audio", u"Audio", u"音频"},
    {"categories.builtin.portraitPack", u"Portrait Pack", u"头像包"},
    {"categories.builtin.flagPack", u"Flag Pack", u"旗帜包"},
    {"categories.builtin.totalConversion", u"Total Conversion", u"全面转换"},
    {"categories.builtin.miscCampaign", u"Misc. Campaign Mod", u"其他战役模组"},
});

}  // namespace
